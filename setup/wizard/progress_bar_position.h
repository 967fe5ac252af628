// Where the wizard's progress bars stand: a smooth bar whose own range is
// 0..65535, showing Position within Min..Max.
#pragma once

#include <cstdint>

// Position is clamped to Min..Max first. The arithmetic is 64-bit, so that
// ranges past 32767 do not overflow, and an empty or reversed range (a setup
// with nothing to install) stands at 0 instead of dividing by zero.
uint16_t ProgressBarPosition(int32_t min, int32_t max, int32_t position);
