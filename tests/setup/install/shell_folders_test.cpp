// The shell folder constants: every name with its CSIDL, user row first.
#include "setup/install/shell_folders.h"

#include <gtest/gtest.h>

namespace {
TEST(ShellFolders, EveryNameHasItsFolder) {
  struct Case {
    const char* name;
    bool common;
    int csidl;
  };
  const Case cases[] = {
      {"userdesktop", false, 0x10},    {"userstartmenu", false, 0x0B}, {"userprograms", false, 0x02},
      {"userstartup", false, 0x07},    {"sendto", false, 0x09},        {"fonts", false, 0x14},
      {"userappdata", false, 0x1A},    {"userdocs", false, 0x05},      {"usertemplates", false, 0x15},
      {"userfavorites", false, 0x06},  {"localappdata", false, 0x1C},  {"commondesktop", true, 0x19},
      {"commonstartmenu", true, 0x16}, {"commonprograms", true, 0x17}, {"commonstartup", true, 0x18},
      {"commonappdata", true, 0x23},   {"commondocs", true, 0x2E},     {"commontemplates", true, 0x2D},
      {"commonfavorites", true, 0x1F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = FindShellFolderConstant(c.name);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->common, c.common);
    EXPECT_EQ(ShellFolderCSIDL(found->common, found->id), c.csidl);
  }
  for (const char* other : {"UserDocs", "docs", "commonsendto", ""}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(FindShellFolderConstant(other).has_value());
  }
}
}  // namespace
