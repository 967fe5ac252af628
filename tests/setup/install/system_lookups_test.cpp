// The platform's INI lookup (GetPrivateProfileString on Windows, the stand-in
// natively): sections and keys without regard to case, present but empty
// values, and missing files, sections and keys.
#include "setup/install/system_lookups.h"

#include <gtest/gtest.h>

#include "tests/common/test_paths.h"

namespace {
TEST(SystemLookups, ReadsIniValues) {
  ScratchDir dir;
  const std::string file = dir.file("values.ini");
  WriteWholeFile(file, "[Options]\r\nColor = blue\r\nEmpty=\r\nQuoted=\"two words\"\r\n\r\n[Other]\r\nColor=red\r\n");
  struct Case {
    const char* section;
    const char* key;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"Options", "Color", true, "blue"},       {"options", "COLOR", true, "blue"}, {"Options", "Empty", true, ""},
      {"Options", "Quoted", true, "two words"}, {"Other", "Color", true, "red"},    {"Options", "Missing", false, ""},
      {"Missing", "Color", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    std::string value = "untouched";
    EXPECT_EQ(PlatformLookups().ReadIniString(file, c.section, c.key, value), c.found);
    if (c.found) EXPECT_EQ(value, c.value);
  }
  std::string value;
  EXPECT_FALSE(PlatformLookups().ReadIniString(dir.file("none.ini"), "Options", "Color", value));
}
}  // namespace
