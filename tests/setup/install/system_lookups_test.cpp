// The lookups as views of the facets: registry strings as the constants take
// them from the fake system, and INI values from the real INI facet
// (GetPrivateProfileString on Windows, the plain-text reader natively):
// sections and keys without regard to case, present but empty values, and
// missing files, sections and keys.
#include "setup/install/system_lookups.h"

#include <gtest/gtest.h>

#include "setup/foundation/real_system_api.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/test_paths.h"

namespace {
TEST(SystemLookups, RegistryStringsAreTakenUnexpandedAndWithoutTrailingZeros) {
  FakeSystemApi system;
  const char* key = "Software\\Maker";
  struct Case {
    const char* what;
    uint32_t type;
    std::string data;
    bool found;
    std::string value;
  };
  const Case cases[] = {
      {"a string", kRegSz, std::string("text\0", 5), true, "text"},
      {"an expandable string", kRegExpandSz, std::string("%TEMP%\\x\0", 9), true, "%TEMP%\\x"},
      {"no terminating zero", kRegSz, "abc", true, "abc"},
      {"several zeros", kRegSz, std::string("abc\0\0\0", 6), true, "abc"},
      {"a zero inside stays", kRegSz, std::string("a\0b\0", 4), true, std::string("a\0b", 3)},
      {"empty data", kRegSz, "", true, ""},
      {"a number", kRegDword, std::string("\7\0\0\0", 4), false, ""},
      {"a list of strings", kRegMultiSz, std::string("a\0b\0\0", 5), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system.setRawValue(TRegView::View32, kHKeyCurrentUser, key, "V", c.type, c.data);
    SystemLookups lookups(system.api());
    std::string value = "untouched";
    EXPECT_EQ(lookups.ReadRegistryString(TRegView::View32, kHKeyCurrentUser, key, "V", value), c.found);
    EXPECT_EQ(value, c.found ? c.value : "untouched");
    EXPECT_EQ(system.OpenKeys(), 0u);
  }
}

TEST(SystemLookups, RegistryStringsComeFromTheViewAskedAndMissOtherwise) {
  FakeSystemApi system;
  system.setValue(TRegView::View64, kHKeyLocalMachine, "Software\\Maker", "Path", "C:\\Maker64");
  SystemLookups lookups(system.api());
  std::string value;
  EXPECT_TRUE(lookups.ReadRegistryString(TRegView::View64, kHKeyLocalMachine, "software\\MAKER", "path", value));
  EXPECT_EQ(value, "C:\\Maker64");
  EXPECT_FALSE(lookups.ReadRegistryString(TRegView::View32, kHKeyLocalMachine, "Software\\Maker", "Path", value));
  EXPECT_FALSE(lookups.ReadRegistryString(TRegView::View64, kHKeyLocalMachine, "Software\\Maker", "Other", value));
  EXPECT_FALSE(lookups.ReadRegistryString(TRegView::View64, kHKeyLocalMachine, "Software\\None", "Path", value));
  // A key that cannot be opened or a value that cannot be read is no value;
  // the key opened is closed again.
  for (uint64_t call : {1, 2}) {
    SCOPED_TRACE(call);
    system.FailCall(FakeFacet::Registry, call, kErrorAccessDenied);
    value = "untouched";
    EXPECT_FALSE(lookups.ReadRegistryString(TRegView::View64, kHKeyLocalMachine, "Software\\Maker", "Path", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(system.FaultsInjected(), 1u);
    EXPECT_EQ(system.OpenKeys(), 0u);
  }
}

TEST(SystemLookups, ReadsIniValues) {
  ScratchDir dir;
  const std::string file = dir.file("values.ini");
  WriteWholeFile(file, "[Options]\r\nColor = blue\r\nEmpty=\r\nQuoted=\"two words\"\r\n\r\n[Other]\r\nColor=red\r\n");
  SystemLookups lookups(RealSystemApi());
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
    EXPECT_EQ(lookups.ReadIniString(file, c.section, c.key, value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
  std::string value;
  EXPECT_FALSE(lookups.ReadIniString(dir.file("none.ini"), "Options", "Color", value));
}
}  // namespace
