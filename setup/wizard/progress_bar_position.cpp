#include "setup/wizard/progress_bar_position.h"

#include <algorithm>

uint16_t ProgressBarPosition(int32_t min, int32_t max, int32_t position) {
  if (max <= min) return 0;
  const int64_t clamped = std::clamp(position, min, max);
  return uint16_t((clamped - min) * 65535 / (int64_t(max) - min));
}
