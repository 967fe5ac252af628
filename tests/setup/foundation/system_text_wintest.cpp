// The lead bytes of the system's ANSI code page, read from its code page
// ranges, against the system's own test of each byte.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/foundation/system_text.h"

namespace {

TEST(SystemLeadBytes, AgreeWithTheSystemForEveryByte) {
  const TLeadBytes& leadBytes = SystemLeadBytes();
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(IsLeadByte(leadBytes, uint8_t(c)), IsDBCSLeadByte(BYTE(c)) != FALSE);
  }
}

}  // namespace
