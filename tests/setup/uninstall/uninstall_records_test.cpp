// Record data coding and the record table: string lists byte for byte at every
// prefix size, safe decoding of damaged lists, the table's contents and the
// words the dump shows for ExtraData and header flags.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "setup/uninstall/uninstall_records.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(StringList, EncodesTheDocumentedExample) {
  const std::vector<std::string> strings = {"ab", ""};
  EXPECT_EQ(EncodeStringList(strings), bytes({0x02, 0x61, 0x62, 0x00, 0xFF}));
  EXPECT_EQ(EncodeStringList({}), bytes({0xFF}));
}

TEST(StringList, PicksThePrefixByLength) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {0, bytes({0x00})},
      {252, bytes({0xFC})},
      {253, bytes({0xFD, 0xFD, 0x00})},
      {65535, bytes({0xFD, 0xFF, 0xFF})},
      {65536, bytes({0xFE, 0x00, 0x00, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<std::string> strings = {std::string(c.length, 'x')};
    const std::string encoded = EncodeStringList(strings);
    ASSERT_EQ(encoded.size(), c.prefix.size() + c.length + 1);
    EXPECT_EQ(encoded.substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(encoded.back(), '\xFF');
    EXPECT_TRUE(IsWellFormedStringList(encoded));
    EXPECT_EQ(DecodeStringList(encoded), strings);
  }
}

TEST(StringList, RoundTripsBytesThatLookLikePrefixes) {
  const std::vector<std::string> strings = {bytes({0xFF, 0x00, 0xFE}), "", bytes({0xFD}), std::string(300, '\xFF')};
  const std::string encoded = EncodeStringList(strings);
  EXPECT_EQ(DecodeStringList(encoded), strings);
  EXPECT_EQ(DecodeStringList(encoded, 2), std::vector<std::string>(strings.begin(), strings.begin() + 2));
  EXPECT_TRUE(DecodeStringList(encoded, 0).empty());
}

TEST(StringList, DamagedListsDecodeSafelyAndAreNotWellFormed) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> decoded;  // what the lenient decoder still gives
  };
  const Case cases[] = {
      {"empty data", "", {}},
      {"no terminator", bytes({0x01, 'a'}), {"a"}},
      {"length past the end", bytes({0x05, 'a', 0xFF}), {}},
      {"short 16-bit length", bytes({0xFD, 0x01}), {}},
      {"16-bit length past the end", bytes({0x01, 'a', 0xFD, 0x10, 0x00, 'b', 0xFF}), {"a"}},
      {"short 32-bit length", bytes({0xFE, 0x01, 0x00, 0x00}), {}},
      {"negative 32-bit length", bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), {}},
      {"bytes after the terminator", bytes({0x01, 'a', 0xFF, 0x00}), {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(IsWellFormedStringList(c.data));
    EXPECT_EQ(DecodeStringList(c.data), c.decoded);
  }
  // A 16-bit length below 253 is not what the encoder writes but is a list.
  EXPECT_TRUE(IsWellFormedStringList(bytes({0xFD, 0x01, 0x00, 'a', 0xFF})));
}

TEST(RecordTable, ListsEveryTypeOnceWithItsStrings) {
  struct Expected {
    uint16_t typ;
    const char* name;
    size_t strings;
  };
  const Expected expected[] = {
      {1, "utUserDefined", 1},         {16, "utInstallStarted", 4},      {17, "utInstallEnded", 1},
      {32, "utCompiledCode", 6},       {128, "utRunProgram", 4},         {129, "utDeleteTree", 1},
      {130, "utDeleteInstalledFile", 4}, {132, "utIniDeleteKey", 3},     {133, "utIniRemoveSection", 2},
      {134, "utRegDeleteTree", 1},     {135, "utRegBlankValue", 2},      {136, "utRegDeleteEmptyKey", 1},
      {137, "utRegRemoveValue", 2},    {138, "utSharedCountRelease", 1}, {139, "utAssocChanged", 1},
      {140, "utAppMutexCheck", 1},
  };
  std::set<uint16_t> seen;
  for (const TUninstallRecordKind& kind : UninstallRecordKinds()) EXPECT_TRUE(seen.insert(kind.typ).second);
  EXPECT_EQ(seen.size(), std::size(expected) + 1);  // and type 131
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const TUninstallRecordKind* kind = FindUninstallRecordKind(e.typ);
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->name, e.name);
    EXPECT_EQ(kind->strings.size(), e.strings);
    EXPECT_FALSE(kind->anyStrings);
  }
  ASSERT_NE(FindUninstallRecordKind(131), nullptr);
  EXPECT_TRUE(FindUninstallRecordKind(131)->anyStrings);
  EXPECT_EQ(FindUninstallRecordKind(2), nullptr);
  EXPECT_EQ(FindUninstallRecordKind(141), nullptr);
  EXPECT_EQ(FindUninstallRecordKind(utInstallStarted)->strings[3].kind, TUninstallStringKind::SystemTime);
  EXPECT_EQ(FindUninstallRecordKind(utCompiledCode)->strings[1].kind, TUninstallStringKind::LeadBytes);
}

TEST(RecordTable, DescribesExtraDataInWords) {
  using E = TUninstallExtraKind;
  struct Case {
    E kind;
    uint32_t value;
    const char* text;
  };
  const Case cases[] = {
      {E::Zero, 0, "0x00000000"},
      {E::Zero, 5, "0x00000005 (expected 0)"},
      {E::EngineVersion, 0x05010600, "0x05010600 (5.1.6.0)"},
      {E::RunFlags, 0, "0x00000000 (WaitUntilTerminated)"},
      {E::RunFlags, 0x85, "0x00000085 (NoWait ShellExec ShellExecRespectWait)"},
      {E::RunFlags, 0x162, "0x00000162 (WaitUntilIdle SkipIfMissing ShowHidden NoRedirection)"},
      {E::DeleteFlags, 0x2D, "0x0000002D (UninstallOnly DeleteFiles Recurse NoRedirection)"},
      {E::FileFlags, 0x1408, "0x00001408 (SharedFile SharedCount64 +0x00001000)"},
      {E::IniSectionFlags, 1, "0x00000001 (OnlyIfEmpty)"},
      {E::SharedCountFlags, 1, "0x00000001 (View64)"},
      {E::RegistryRoot, 0x80000002, "0x80000002 (HKEY_LOCAL_MACHINE)"},
      {E::RegistryRoot, 0x81000001, "0x81000001 (HKEY_CURRENT_USER 64-bit)"},
      {E::RegistryRoot, 0x80000009, "0x80000009 (root 0x80000009)"},
      {E::Ignored, 0x12345678, "0x12345678"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DescribeExtraData(c.kind, static_cast<int32_t>(c.value)), c.text);
  }
  EXPECT_EQ(DescribeUninstallLogFlags(0x25), "0x00000025 (InstalledByAdmin CurrentFormat InstalledOn64BitWindows)");
  EXPECT_EQ(DescribeUninstallLogFlags(0xC0), "0x000000C0 (+0x000000C0)");
}

// The restart flag follows the option that asks the uninstaller to restart.
TEST(RecordTable, InstallFlagsComeFromTheirOptions) {
  EXPECT_EQ(UninstallLogFlagsForInstall(false, false, false, false), UninstallLogFlag::CurrentFormat);
  EXPECT_EQ(UninstallLogFlagsForInstall(true, false, false, false), 0x05);
  EXPECT_EQ(UninstallLogFlagsForInstall(false, true, false, false), 0x24);
  EXPECT_EQ(UninstallLogFlagsForInstall(false, false, true, false), 0x0C);
  EXPECT_EQ(UninstallLogFlagsForInstall(false, false, false, true), 0x14);
  EXPECT_EQ(UninstallLogFlagsForInstall(true, true, true, true), 0x3D);
}

}  // namespace
