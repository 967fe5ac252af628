// The clock facet's SYSTEMTIME: its stored bytes, and the real clock's answer
// against its own log time.
#include <gtest/gtest.h>

#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_clock.h"

TEST(SystemTime, StoresEachFieldLittleEndianInStructureOrder) {
  const TSystemTime time{2026, 12, 3, 30, 17, 45, 9, 0x1F4};
  const std::array<uint8_t, 16> expected{0xEA, 0x07, 12, 0, 3, 0, 30, 0, 17, 0, 45, 0, 9, 0, 0xF4, 0x01};
  EXPECT_EQ(SystemTimeBytes(time), expected);
}

TEST(SystemTime, TheRealClockAgreesWithItsLogTime) {
  SystemClock& clock = RealSystemClock();
  // Read both twice over until no second boundary falls between them.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const LogTime before = clock.LocalTime();
    const TSystemTime now = clock.LocalSystemTime();
    const LogTime after = clock.LocalTime();
    if (before.second != after.second) continue;
    EXPECT_EQ(now.year, before.year);
    EXPECT_EQ(now.month, before.month);
    EXPECT_EQ(now.day, before.day);
    EXPECT_EQ(now.hour, before.hour);
    EXPECT_EQ(now.minute, before.minute);
    EXPECT_EQ(now.second, before.second);
    EXPECT_LT(now.milliseconds, 1000);
    EXPECT_LT(now.dayOfWeek, 7);
    return;
  }
  FAIL() << "the clock never held still for a second";
}
