// Shortcut entries through the real shell link: a shortcut and a folder
// shortcut are exactly the files they are made of, pointing where the entry
// says, and the rollback gives back the snapshot of before.
#include "setup/install/install_shortcuts.h"

#include <objbase.h>

#include <fstream>

#include "tests/setup/install/install_entries_winfixture.h"

namespace {

using O = TSetupShortcutOption;

// Runs CreateShortcutEntries on a real folder tree and checks the result by comparing snapshots of
// it. The constructor makes the app folder and app.exe first, so the snapshot taken at the start
// of the test already holds them and they never count as differences. After the entries are made,
// the links are read back through ReadShortcut; the rollback comes last, because it removes what
// those checks read. COM stays open for the fixture's lifetime.
class RealShortcutEntriesTest : public RealInstallEntriesTest {
 protected:
  RealShortcutEntriesTest() : com_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
    CreateDirectoryA(values.AppDir.c_str(), nullptr);
    std::ofstream(values.AppDir + "\\app.exe") << "MZ";
  }
  ~RealShortcutEntriesTest() override {
    // S_FALSE, COM already open on this thread, also counts as success and needs its own
    // CoUninitialize; a failed CoInitializeEx must not be paired with one.
    if (SUCCEEDED(com_)) CoUninitialize();
  }
  TSnapshot snapshot() {
    TSnapshot s;
    SnapshotTree("tree", dir.path(), s);
    return s;
  }

 private:
  HRESULT com_;
};

TEST_F(RealShortcutEntriesTest, ALinkAndAFolderShortcutAndTheRollback) {
  const TSnapshot before = snapshot();
  TSetupShortcutEntry link;
  // Menu does not exist yet, so the entry has to make it, and the rollback has to remove it again.
  link.IconName = dir.path() + "\\Menu\\My App";
  link.Filename = "{app}\\app.exe";
  link.Parameters = "/go";
  link.WorkingDir = "{app}";
  link.ShowCmd = SW_SHOWNORMAL;
  TSetupShortcutEntry folder;
  folder.IconName = dir.path() + "\\Menu\\Docs";
  folder.Filename = "{app}";
  folder.ShowCmd = SW_SHOWNORMAL;
  folder.Options = {O::FolderShortcut};
  data.Shortcuts = {link, folder};
  CreateShortcutEntries(context());
  ASSERT_EQ(ui.errorsShown, std::vector<std::string>{});
  EXPECT_EQ(Differences(before, snapshot()), (std::vector<std::string>{
                                                 "left tree\\Menu",
                                                 "left tree\\Menu\\Docs",
                                                 "left tree\\Menu\\Docs\\Desktop.ini",
                                                 "left tree\\Menu\\Docs\\target.lnk",
                                                 "left tree\\Menu\\My App.lnk",
                                             }));
  const TShortcut made = ReadShortcut(dir.path() + "\\Menu\\My App.lnk");
  EXPECT_TRUE(SameTextAscii(made.target, values.AppDir + "\\app.exe")) << made.target;
  EXPECT_EQ(made.arguments, "/go");
  EXPECT_TRUE(SameTextAscii(made.workingFolder, values.AppDir)) << made.workingFolder;
  EXPECT_TRUE(SameTextAscii(ReadShortcut(dir.path() + "\\Menu\\Docs\\target.lnk").target, values.AppDir));
  const DWORD iniAttributes = GetFileAttributesA((dir.path() + "\\Menu\\Docs\\Desktop.ini").c_str());
  // Masking with both bits and comparing with both demands that each is set; a plain non-zero test
  // would pass with only one.
  EXPECT_EQ(iniAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  // The shell honours a Desktop.ini only in a folder marked system or read-only.
  EXPECT_NE(GetFileAttributesA((dir.path() + "\\Menu\\Docs").c_str()) & FILE_ATTRIBUTE_SYSTEM, 0u);
  char clsid[64] = {};
  GetPrivateProfileStringA(".ShellClassInfo", "CLSID2", "", clsid, sizeof clsid,
                           (dir.path() + "\\Menu\\Docs\\Desktop.ini").c_str());
  EXPECT_STREQ(clsid, "{0AFACED1-E828-11D1-9187-B532F1E9575D}");

  rollBack();
  EXPECT_EQ(Differences(before, snapshot()), std::vector<std::string>{});
}

}  // namespace
