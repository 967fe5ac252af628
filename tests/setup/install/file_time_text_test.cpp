/*
 * Checks FileTimeLogText against a table of 64-bit counts, from zero up to values with the top bit
 * set.
 */
#include "setup/install/file_time_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTimeLogText, WritesTheCalendarTimeWithMilliseconds) {
  // The fraction is cut, not rounded: the largest valid count ends in .4775807 seconds and gives
  // .477.
  const struct {
    uint64_t time;
    const char* text;
  } cases[] = {
      {0, "1601-01-01 00:00:00.000"},
      {0x1da9f84267f5730, "2024-05-06 07:08:09.123"},
      {0x1d5ef5c59cdd8f0, "2020-02-29 23:59:59.999"},  // a leap day
      {0x1db5cc2fb794080, "2025-01-02 03:04:05.000"},
      {0x7FFFFFFFFFFFFFFF, "30828-09-14 02:48:05.477"},
      {0x8000000000000000, "(invalid)"},
      {~uint64_t(0), "(invalid)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTimeLogText(c.time), c.text) << std::hex << c.time;
}

}  // namespace
