// Registry entries on the real registry, in both views: the changes are
// exactly the entries' values, and the rollback gives back the snapshot of
// before, the value that existed included.
#include "setup/install/install_registry.h"

#include "tests/setup/install/install_entries_winfixture.h"
#include "tests/setup/install/install_entry_builders.h"

namespace {

using O = TSetupRegistryOption;
using T = TSetupRegistryValueType;

void SetString(REGSAM view, const std::string& key, const char* name, const std::string& text) {
  HKEY opened;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &opened,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(opened);
}

void DeleteTree(REGSAM view, const std::string& key) {
  HKEY opened;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS) return;
  RegDeleteTreeA(opened, nullptr);
  RegCloseKey(opened);
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
}

class RealRegistryEntriesTest : public RealInstallEntriesTest {
 protected:
  RealRegistryEntriesTest() : key("Software\\" + Unique("ZelkEntriesTest")) {}
  ~RealRegistryEntriesTest() override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) DeleteTree(view, key);
  }
  TSnapshot snapshot() {
    TSnapshot s;
    SnapshotKey("32", HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, s);
    if (IsWin64()) SnapshotKey("64", HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, s);
    return s;
  }
  const std::string key;
};

TEST_F(RealRegistryEntriesTest, WritesEachKindInItsViewAndTheRollbackRestoresTheSnapshot) {
  if (!IsWin64()) GTEST_SKIP() << "needs both registry views";
  SetString(KEY_WOW64_32KEY, key, "Old", "before");
  const TSnapshot before = snapshot();
  data.RegistryEntries = {
      RegistryEntry(kHKeyLocalMachine, key, "Old", T::String, "{olddata} and after",
                    {O::Force32Bit, O::UninsDeleteValue}),
      RegistryEntry(kHKeyLocalMachine, key + "\\Sub", "Count", T::DWord, "$FFFFFFFE",
                    {O::Force32Bit, O::UninsDeleteKey}),
      RegistryEntry(kHKeyLocalMachine, key, "Paths", T::MultiString, "{olddata}{break}C:\\App",
                    {O::Force64Bit, O::UninsDeleteKey}),
      RegistryEntry(kHKeyLocalMachine, key, "Path", T::ExpandString, "%ProgramFiles%", {O::Force64Bit}),
      RegistryEntry(kHKeyLocalMachine, key, "Bytes", T::Binary, std::string("\x01\x00\xFF", 3), {O::Force64Bit}),
  };
  WriteRegistryEntries(context());
  EXPECT_EQ(Differences(before, snapshot()),
            (std::vector<std::string>{
                "changed 32\\" + key + "=Old: value REG_SZ \"before\\x00\" -> value REG_SZ \"before and after\\x00\"",
                "left 32\\" + key + "\\Sub",
                "left 32\\" + key + "\\Sub=Count",
                "left 64\\" + key,
                "left 64\\" + key + "=Bytes",
                "left 64\\" + key + "=Path",
                "left 64\\" + key + "=Paths",
            }));
  TSnapshot after = snapshot();
  EXPECT_EQ(after["32\\" + key + "\\Sub=Count"], "value REG_DWORD \"\\xFE\\xFF\\xFF\\xFF\"");
  EXPECT_EQ(after["64\\" + key + "=Paths"], "value REG_MULTI_SZ \"C:\\\\App\\x00\\x00\"");
  EXPECT_EQ(after["64\\" + key + "=Path"], "value REG_EXPAND_SZ \"%ProgramFiles%\\x00\"");
  EXPECT_EQ(after["64\\" + key + "=Bytes"], "value REG_BINARY \"\\x01\\x00\\xFF\"");

  rollBack();
  EXPECT_EQ(Differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(RealRegistryEntriesTest, AKeyTreeDeletedByAnEntryComesBackInTheRollback) {
  SetString(KEY_WOW64_32KEY, key, "Top", "1");
  SetString(KEY_WOW64_32KEY, key + "\\Sub", "", "default");
  SetString(KEY_WOW64_32KEY, key + "\\Sub\\Deeper", "Name", "value");
  const TSnapshot before = snapshot();
  data.RegistryEntries = {RegistryEntry(kHKeyLocalMachine, key, "Fresh", T::String, "new",
                                        {O::Force32Bit, O::DeleteKey, O::UninsDeleteKey})};
  WriteRegistryEntries(context());
  EXPECT_EQ(Differences(before, snapshot()), (std::vector<std::string>{
                                                 "lost 32\\" + key + "=Top",
                                                 "lost 32\\" + key + "\\Sub",
                                                 "lost 32\\" + key + "\\Sub=",
                                                 "lost 32\\" + key + "\\Sub\\Deeper",
                                                 "lost 32\\" + key + "\\Sub\\Deeper=Name",
                                                 "left 32\\" + key + "=Fresh",
                                             }));
  rollBack();
  EXPECT_EQ(Differences(before, snapshot()), std::vector<std::string>{});
}

}  // namespace
