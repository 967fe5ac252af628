#include "setup/wizard/progress_bar_position.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ProgressBarPosition, ScalesIntoTheBarsRangeClampedAndWithoutOverflowOrDivisionByZero) {
  struct Case {
    int32_t min, max, position;
    uint16_t sent;
  };
  const Case cases[] = {
      {0, 100, 0, 0},
      {0, 100, 50, 32767},
      {0, 100, 100, 65535},
      {0, 100, 150, 65535},            // past the end: clamped
      {0, 100, -5, 0},                 // before the start
      {10, 20, 15, 32767},
      {0, 0, 0, 0},                    // nothing to install
      {5, 5, 7, 0},
      {100, 0, 50, 0},                 // reversed range
      {0, 1000000, 999999, 65534},     // a product past 32 bits
      {0, INT32_MAX, INT32_MAX, 65535},
      {INT32_MIN, INT32_MAX, 0, 32767},
      {-100, 100, 0, 32767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressBarPosition(c.min, c.max, c.position), c.sent) << c.min << ".." << c.max << " @" << c.position;
  }
}

}  // namespace
