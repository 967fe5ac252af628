// Registry entries on the fake system: every value kind in both views, the
// records and what a rollback keeps, the error boxes, and a fault sweep.
#include "setup/install/install_registry.h"

#include <gtest/gtest.h>

#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_entry_builders.h"
#include "tests/setup/install/install_entries_fixture.h"

namespace {

using O = TSetupRegistryOption;
using T = TSetupRegistryValueType;
constexpr uint32_t HKLM = kHKeyLocalMachine;
constexpr uint32_t HKCU = kHKeyCurrentUser;
const std::string kNul(1, '\0');

class InstallRegistryTest : public InstallEntriesTest {
 protected:
  std::optional<FakeSystemApi::Value> value(TRegView view, uint32_t root, const std::string& key,
                                            const std::string& name) {
    const auto k = system.keys.find(FakeSystemApi::RegName(view, root, key));
    if (k == system.keys.end()) return std::nullopt;
    const auto v = k->second.values.find(name);
    if (v == k->second.values.end()) return std::nullopt;
    return v->second;
  }
};

struct ValueCase {
  const char* what;
  T type;
  std::string data;
  uint32_t wantType;
  std::string wantData;
};

TEST_F(InstallRegistryTest, WritesEveryValueKind) {
  const ValueCase cases[] = {
      {"string", T::String, "{app}\\x", kRegSz, "C:\\App\\x" + kNul},
      {"expandable string", T::ExpandString, "%PATH%", kRegExpandSz, "%PATH%" + kNul},
      {"DWORD in decimal", T::DWord, "1234", kRegDword, std::string("\xD2\x04\x00\x00", 4)},
      {"DWORD over all 32 bits", T::DWord, "4294967295", kRegDword, std::string("\xFF\xFF\xFF\xFF", 4)},
      {"DWORD in hexadecimal", T::DWord, "$80000001", kRegDword, std::string("\x01\x00\x00\x80", 4)},
      {"negative DWORD", T::DWord, "-2", kRegDword, std::string("\xFE\xFF\xFF\xFF", 4)},
      {"raw bytes as stored", T::Binary, std::string("\x00\x01{app}", 7), kRegBinary, std::string("\x00\x01{app}", 7)},
      {"multi-string", T::MultiString, "a{break}b", kRegMultiSz, "a" + kNul + "b" + kNul + kNul},
      {"multi-string ending in a break", T::MultiString, "a{break}", kRegMultiSz, "a" + kNul + kNul},
      {"empty multi-string", T::MultiString, "", kRegMultiSz, kNul + kNul},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    freshContext();
    data.RegistryEntries = {RegistryEntry(HKLM, "Software\\Zelk", "V", c.type, c.data)};
    WriteRegistryEntries(context());
    const auto v = value(TRegView::View32, HKLM, "Software\\Zelk", "V");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, c.wantType);
    EXPECT_EQ(v->data, c.wantData);
  }
}

TEST_F(InstallRegistryTest, DwordDataThatIsNoNumberIsAWriteErrorNeverZero) {
  for (const char* bad : {"12x", "", "4294967296", "$", "$123456789", "0x10", " 1", "-2147483649"}) {
    SCOPED_TRACE(bad);
    freshContext();
    data.RegistryEntries = {RegistryEntry(HKLM, "Software\\Zelk", "Count", T::DWord, bad)};
    Boxes().answers = {MsgBox::kIdIgnore};
    WriteRegistryEntries(context());
    EXPECT_FALSE(value(TRegView::View32, HKLM, "Software\\Zelk", "Count"));
    ASSERT_EQ(Boxes().texts.size(), 1u);
    EXPECT_EQ(Boxes().texts[0].rfind("The registry key could not be written to:\r\nHKEY_LOCAL_MACHINE\\Software\\Zelk\r\n"
                                      "\r\nRegSetValueEx failed; code 13.",
                                      0),
              0u)
        << Boxes().texts[0];
  }
  EXPECT_EQ(ParseRegistryDword("-2147483648"), 0x80000000u);
  EXPECT_EQ(ParseRegistryDword("$ffffffff"), 0xFFFFFFFFu);
}

TEST_F(InstallRegistryTest, MultiStringOlddataKeepsTheOldStringsAndDropsALeadingBreakOverNone) {
  struct Case {
    const char* what;
    std::optional<std::string> old;
    std::string want;
  } cases[] = {
      {"old strings kept", "a" + kNul + "b" + kNul + kNul, "a" + kNul + "b" + kNul + "X" + kNul + kNul},
      {"no old value", std::nullopt, "X" + kNul + kNul},
      {"an empty old value", kNul + kNul, "X" + kNul + kNul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshContext();
    system.keys.clear();
    if (c.old) system.setRawValue(TRegView::View32, HKCU, "Software\\Zelk", "Paths", kRegMultiSz, *c.old);
    data.RegistryEntries = {RegistryEntry(HKCU, "Software\\Zelk", "Paths", T::MultiString, "{olddata}{break}X")};
    WriteRegistryEntries(context());
    EXPECT_EQ(value(TRegView::View32, HKCU, "Software\\Zelk", "Paths")->data, c.want);
  }
}

TEST_F(InstallRegistryTest, StringOlddataAndPreservedType) {
  system.setRawValue(TRegView::View32, HKCU, "Env", "Path", kRegExpandSz, "%A%" + kNul);
  data.RegistryEntries = {RegistryEntry(HKCU, "Env", "Path", T::String, "{olddata};C:\\App", {O::PreserveStringType})};
  WriteRegistryEntries(context());
  const auto v = value(TRegView::View32, HKCU, "Env", "Path");
  EXPECT_EQ(v->type, kRegExpandSz);
  EXPECT_EQ(v->data, "%A%;C:\\App" + kNul);

  freshContext();
  data.RegistryEntries = {RegistryEntry(HKCU, "Env", "Path", T::String, "plain")};
  WriteRegistryEntries(context());
  EXPECT_EQ(value(TRegView::View32, HKCU, "Env", "Path")->type, kRegSz);
}

TEST_F(InstallRegistryTest, ViewsFollowTheInstallModeAndTheForceOptions) {
  values.IsWin64 = true;
  values.Is64BitInstallMode = true;
  data.RegistryEntries = {RegistryEntry(HKLM, "Software\\Mode", "V", T::String, "64"),
                          RegistryEntry(HKLM, "Software\\Forced32", "V", T::String, "32", {O::Force32Bit}),
                          RegistryEntry(HKLM, "Software\\Forced64", "V", T::String, "64",
                                        {O::Force64Bit, O::UninsDeleteKey})};
  WriteRegistryEntries(context());
  EXPECT_TRUE(value(TRegView::View64, HKLM, "Software\\Mode", "V"));
  EXPECT_TRUE(value(TRegView::View32, HKLM, "Software\\Forced32", "V"));
  EXPECT_FALSE(value(TRegView::View64, HKLM, "Software\\Forced32", "V"));
  EXPECT_TRUE(value(TRegView::View64, HKLM, "Software\\Forced64", "V"));
  EXPECT_EQ(records(), std::vector<std::string>{"134 81000002 Software\\Forced64"});

  freshContext();
  values.IsWin64 = false;
  values.Is64BitInstallMode = false;
  data.RegistryEntries = {RegistryEntry(HKLM, "Software\\Forced64", "V", T::String, "64", {O::Force64Bit})};
  EXPECT_EQ(SetupErrorText([&] { WriteRegistryEntries(context()); }),
            Internal("Cannot access 64-bit registry keys on this version of Windows"));
}

TEST_F(InstallRegistryTest, OptionsAndTheirRecords) {
  system.setValue(TRegView::View32, HKCU, "Old", "Kept", "before");
  system.setValue(TRegView::View32, HKCU, "Old", "Gone", "before");
  system.setValue(TRegView::View32, HKCU, "Tree\\Sub", "X", "before");
  data.RegistryEntries = {
      RegistryEntry(HKCU, "Old", "Kept", T::String, "new", {O::CreateValueIfMissing, O::UninsDeleteValue}),
      RegistryEntry(HKCU, "Old", "Gone", T::None, "", {O::DeleteValue}),
      RegistryEntry(HKCU, "Tree", "", T::None, "", {O::DeleteKey}),
      RegistryEntry(HKCU, "Missing", "V", T::String, "x", {O::DontCreateKey, O::UninsDeleteKeyIfEmpty}),
      RegistryEntry(HKCU, "New\\Key", "V", T::String, "x",
                    {O::UninsDeleteKey, O::UninsDeleteKeyIfEmpty, O::UninsClearValue}),
      RegistryEntry(HKCU, "\\", "", T::None, "", {O::UninsDeleteKey}),
  };
  WriteRegistryEntries(context());
  EXPECT_EQ(value(TRegView::View32, HKCU, "Old", "Kept")->data, "before" + kNul);
  EXPECT_FALSE(value(TRegView::View32, HKCU, "Old", "Gone"));
  EXPECT_FALSE(system.keyExists(TRegView::View32, HKCU, "Tree"));
  EXPECT_FALSE(system.keyExists(TRegView::View32, HKCU, "Missing"));
  EXPECT_TRUE(value(TRegView::View32, HKCU, "New\\Key", "V"));
  EXPECT_EQ(records(), (std::vector<std::string>{"137 80000001 Old Kept", "136 80000001 Missing",
                                                 "134 80000001 New\\Key", "136 80000001 New\\Key",
                                                 "135 80000001 New\\Key V"}));
  EXPECT_TRUE(Boxes().texts.empty());
  EXPECT_EQ(ui.calls, std::vector<std::string>{});
  EXPECT_EQ(context().progress.Value(), 1000u);
}

TEST_F(InstallRegistryTest, FailuresAskAndNoErrorIsQuiet) {
  system.unopenableKeys.insert(FakeSystemApi::RegName(TRegView::View32, HKLM, "Software\\Denied"));
  data.RegistryEntries = {RegistryEntry(HKLM, "Software\\Denied", "V", T::String, "x"),
                          RegistryEntry(HKLM, "Software\\Denied", "W", T::String, "x", {O::NoError})};
  Boxes().answers = {MsgBox::kIdRetry, MsgBox::kIdIgnore};
  WriteRegistryEntries(context());
  ASSERT_EQ(Boxes().texts.size(), 2u);
  EXPECT_EQ(Boxes().texts[0], Boxes().texts[1]);
  const std::string want = "The registry key could not be created:\r\nHKEY_LOCAL_MACHINE\\Software\\Denied\r\n\r\n" +
                           Utf16ToUtf8(FunctionFailedMessage("RegCreateKeyEx", 5)) + "\r\n\r\n" +
                           "Click Retry to try again, Ignore to skip this entry, or Abort to cancel the installation.";
  EXPECT_EQ(Boxes().texts[0], want);

  freshContext();
  Boxes().answers = {MsgBox::kIdAbort};
  EXPECT_THROW(WriteRegistryEntries(context()), EAbort);
}

TEST_F(InstallRegistryTest, PermissionsTheDebuggerAndTheEntryCalls) {
  data.Permissions = {{std::string(20, '\0')}};
  data.RegistryEntries = {RegistryEntry(HKLM, "Software\\Skip", "V", T::String, "x"),
                          RegistryEntry(HKLM, "Software\\Perm", "V", T::String, "x")};
  data.RegistryEntries[0].Languages = "german";
  data.RegistryEntries[1].PermissionsEntry = 0;
  data.RegistryEntries[1].BeforeInstall = "Before";
  data.RegistryEntries[1].AfterInstall = "After";
  data.StoredIndices.RegistryEntries = {4, 7};
  FakeScript script;
  script.functions = {"Before", "After"};
  values.LanguageName = "english";
  context().conditions.ActiveLanguageName = "english";
  context().conditions.Script = &script;
  services.permissionsFail = true;
  WriteRegistryEntries(context());
  EXPECT_EQ(services.calls, (std::vector<std::string>{"entry 4 7", "permission key 80000002:32:software\\perm 1",
                                                      "permission key 80000002:32:software\\perm 1"}));
  EXPECT_EQ(script.calledNames(), (std::vector<std::string>{"Before", "After"}));
  EXPECT_TRUE(logged("Setting permissions on registry key: HKEY_LOCAL_MACHINE\\Software\\Perm"));
  EXPECT_TRUE(logged("Failed to set permissions on registry key."));
  EXPECT_FALSE(system.keyExists(TRegView::View32, HKLM, "Software\\Skip"));
}

TEST_F(InstallRegistryTest, RollbackBringsBackWhatExistedAndRemovesWhatWasNew) {
  system.setValue(TRegView::View32, HKCU, "Software\\Zelk", "Old", "before");
  system.setValue(TRegView::View32, HKCU, "Software\\Zelk", "Other", "untouched");
  system.setRawValue(TRegView::View32, HKCU, "Software\\Zelk", "List", kRegMultiSz, "a" + kNul + kNul);
  const FakeSystemApi::Snapshot before = system.snapshot();
  data.RegistryEntries = {
      RegistryEntry(HKCU, "Software\\Zelk", "Old", T::DWord, "5",
            {O::UninsDeleteKey, O::UninsDeleteKeyIfEmpty, O::UninsDeleteValue, O::UninsClearValue}),
      RegistryEntry(HKCU, "Software\\Zelk", "List", T::MultiString, "{olddata}{break}b", {O::UninsDeleteValue}),
      RegistryEntry(HKCU, "Software\\Zelk", "Other", T::None, "", {O::DeleteValue}),
      RegistryEntry(HKCU, "Software\\New\\Deep", "V", T::String, "x"),  // no records at all
      RegistryEntry(HKCU, "Software\\Zelk\\Sub", "V", T::String, "x", {O::UninsDeleteKey}),
  };
  WriteRegistryEntries(context());
  EXPECT_NE(system.snapshot(), before);
  EXPECT_EQ(skippedRecords(), (std::vector<std::string>{
                                  "134 80000001 Software\\Zelk", "136 80000001 Software\\Zelk",
                                  "137 80000001 Software\\Zelk Old", "135 80000001 Software\\Zelk Old",
                                  "137 80000001 Software\\Zelk List"}));
  rollBack();
  EXPECT_EQ(system.snapshot(), before) << system.describe();
}

TEST_F(InstallRegistryTest, RollbackBringsBackAKeyTreeTheEntryDeleted) {
  system.setValue(TRegView::View32, HKCU, "Software\\Zelk", "Top", "1");
  system.setRawValue(TRegView::View32, HKCU, "Software\\Zelk\\Sub", "Bytes", kRegBinary, std::string("\0\1", 2));
  system.setValue(TRegView::View32, HKCU, "Software\\Zelk\\Sub\\Deeper", "", "default");
  system.addKey(TRegView::View32, HKCU, "Software\\Zelk\\Empty");
  const FakeSystemApi::Snapshot before = system.snapshot();
  data.RegistryEntries = {
      RegistryEntry(HKCU, "Software\\Zelk", "Fresh", T::String, "new", {O::DeleteKey, O::UninsDeleteKey}),
      RegistryEntry(HKCU, "Software\\Zelk", "", T::None, "", {O::DeleteKey}),
  };
  WriteRegistryEntries(context());
  EXPECT_FALSE(system.keyExists(TRegView::View32, HKCU, "Software\\Zelk"));
  rollBack();
  EXPECT_EQ(system.snapshot(), before) << system.describe();
}

TEST_F(InstallRegistryTest, AFailureAtAnyCallLeavesTheOldStateAfterTheRollbackOrTheNewOne) {
  system.setValue(TRegView::View32, HKLM, "Software\\Zelk", "Version", "1.0");
  const FakeSystemApi::Snapshot old = system.snapshot();
  data.RegistryEntries = {
      RegistryEntry(HKLM, "Software\\Zelk", "Version", T::String, "2.0", {O::UninsDeleteValue}),
      RegistryEntry(HKLM, "Software\\Zelk\\Options", "Paths", T::MultiString, "{olddata}{break}C:\\App",
                    {O::UninsDeleteKey}),
  };
  std::optional<FakeSystemApi::Snapshot> fresh;
  WriteRegistryEntries(context());
  fresh = system.snapshot();
  rollBack();
  ASSERT_EQ(system.snapshot(), old);

  bool raised = false;
  const uint64_t failures = RunFaultSweep(
      FakeSystemFaults([this]() -> FakeSystemApi& { return system; }, kErrorAccessDenied, FakeFacet::Registry),
      FaultSweep{
          [&] {
            freshContext();
            system.keys = old.keys;
          },
          [&] { WriteRegistryEntries(context()); },
          [&](const FaultAttempt& attempt) {
            if (attempt.thrown) {
              raised = true;
              rollBack();
              EXPECT_EQ(system.snapshot(), old) << system.describe();
            } else {
              EXPECT_TRUE(system.snapshot() == *fresh || system.snapshot() == old) << system.describe();
            }
            EXPECT_EQ(system.OpenKeys(), 0u);
          },
          [&] { EXPECT_EQ(system.snapshot(), *fresh); },
      });
  EXPECT_GT(failures, 5u);
  EXPECT_TRUE(raised);
}

}  // namespace
