// Unsigned numbers from text, for switch values and tool arguments: digits of
// the base only, no sign, no blanks, nothing above the maximum.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<uint64_t> ParseDigits(std::string_view digits, unsigned base, uint64_t max);
