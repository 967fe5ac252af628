// Drive parts and trailing backslashes of Windows paths.
#include "setup/install/path_parts.h"

#include <gtest/gtest.h>

namespace {
TEST(PathParts, DrivesRootsAndBackslashes) {
  const TLeadBytes none{};
  struct Case {
    const char* path;
    const char* drive;
    const char* withoutBackslash;
  };
  const Case cases[] = {
      {"C:\\dir\\file", "C:", "C:\\dir\\file"},
      {"C:\\dir\\\\", "C:", "C:\\dir"},
      {"C:\\", "C:", "C:\\"},
      {"C:", "C:", "C:"},
      {"\\\\server\\share\\dir", "\\\\server\\share", "\\\\server\\share\\dir"},
      {"\\\\server\\share\\", "\\\\server\\share", "\\\\server\\share"},
      {"//server/share/x", "//server/share", "//server/share/x"},
      {"\\dir\\", "", "\\dir"},
      {"\\", "", "\\"},
      {"relative\\", "", "relative"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathExtractDrive(c.path, none), c.drive);
    EXPECT_EQ(RemoveBackslashUnlessRoot(c.path, none), c.withoutBackslash);
  }
  EXPECT_EQ(AddBackslash("C:\\dir", none), "C:\\dir\\");
  EXPECT_EQ(AddBackslash("C:\\dir\\", none), "C:\\dir\\");
  EXPECT_EQ(AddBackslash("", none), "");
}

TEST(PathParts, TrailBytesAreNoBackslashes) {
  TLeadBytes dbcs{};
  dbcs[0x95 >> 3] |= uint8_t(1 << (0x95 & 7));
  EXPECT_FALSE(PathEndsWithBackslash("C:\\\x95\\", dbcs));
  EXPECT_TRUE(PathEndsWithBackslash("C:\\\x95\\\\", dbcs));
  EXPECT_EQ(RemoveBackslashUnlessRoot("C:\\\x95\\", dbcs), "C:\\\x95\\");
  EXPECT_EQ(AddBackslash("C:\\\x95\\", dbcs), "C:\\\x95\\\\");
  EXPECT_FALSE(PathEndsWithBackslash("\x95", dbcs));
}
}  // namespace
