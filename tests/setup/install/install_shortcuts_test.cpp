// Shortcut entries on the fake system: the link and what it points at, its
// folder, folder shortcuts, the records, the shell's notifications, the
// choice of no Start menu folder, and an error that only skips its entry.
#include "setup/install/install_shortcuts.h"

#include <gtest/gtest.h>

#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_entries_fixture.h"

namespace {

using O = TSetupShortcutOption;

TSetupShortcutEntry Shortcut(const std::string& name, const std::string& target, TSetFlags<O, 1> options = {}) {
  TSetupShortcutEntry e;
  e.IconName = name;
  e.Filename = target;
  e.ShowCmd = kShowNormal;
  e.Options = options;
  return e;
}

class InstallShortcutsTest : public InstallEntriesTest {
 protected:
  InstallShortcutsTest() {
    system.addDir("C:\\App");
    system.addFile("C:\\App\\app.exe");
    system.addDir("C:\\Menu");
  }
};

TEST_F(InstallShortcutsTest, CreatesTheLinkWithEveryExpandedFieldAndRecordsIt) {
  TSetupShortcutEntry entry = Shortcut("C:\\Menu\\Group\\My App", "{app}\\app.exe");
  entry.Parameters = "/x {app}";
  entry.WorkingDir = "{app}";
  entry.Comment = "Starts {app}";
  entry.IconFilename = "{app}\\app.ico";
  entry.IconIndex = 2;
  entry.ShowCmd = kShowMaximized;
  entry.HotKey = 0x0641;
  data.Shortcuts = {entry};
  system.addDir("C:\\Menu\\Group");
  system.addFile("C:\\Menu\\Group\\My App.pif", "old");
  CreateShortcutEntries(context());

  const TShortcutSpec want{"C:\\App\\app.exe", "/x C:\\App",  "C:\\App", "Starts C:\\App", "C:\\App\\app.ico", 2,
                           kShowMaximized,     uint16_t(0x0641)};
  ASSERT_EQ(system.shortcuts.count(FakeSystemApi::Norm("C:\\Menu\\Group\\My App.lnk")), 1u);
  EXPECT_EQ(system.shortcuts[FakeSystemApi::Norm("C:\\Menu\\Group\\My App.lnk")], want);
  EXPECT_FALSE(system.exists("C:\\Menu\\Group\\My App.pif"));
  EXPECT_EQ(records(), (std::vector<std::string>{"130 20 C:\\Menu\\Group\\My App.lnk   ",
                                                 "130 20 C:\\Menu\\Group\\My App.pif   "}));
  EXPECT_TRUE(logged("-- Icon entry --"));
  EXPECT_TRUE(logged("Filename: C:\\Menu\\Group\\My App.lnk"));
  EXPECT_EQ(system.callsStartingWith("notify-"),
            (std::vector<std::string>{"notify-created c:\\menu\\group\\my app.lnk", "notify-changed c:\\menu\\group"}));
  EXPECT_TRUE(context().shortcutCreated);
  EXPECT_EQ(context().progress.Value(), 1000u);
}

TEST_F(InstallShortcutsTest, AShortcutThatWasThereComesBackInARollbackAndGoesAtTheCommit) {
  system.addFile("C:\\Menu\\App.lnk", "theirs");
  system.addFile("C:\\Menu\\App.pif", "their pif");
  const FakeSystemApi::Snapshot before = system.snapshot();
  data.Shortcuts = {Shortcut("C:\\Menu\\App", "{app}\\app.exe")};
  CreateShortcutEntries(context());
  EXPECT_EQ(system.nodes[FakeSystemApi::Norm("C:\\Menu\\App.lnk")].contents, "shortcut to C:\\App\\app.exe");
  EXPECT_FALSE(system.exists("C:\\Menu\\App.pif"));
  rollBack();
  EXPECT_EQ(system.snapshot(), before) << system.describe();

  freshContext();
  data.Shortcuts[0].Options = {O::UninsNeverUninstall};  // no records: the rollback memory alone
  CreateShortcutEntries(context());
  rollBack();
  EXPECT_EQ(system.snapshot(), before) << system.describe();

  freshContext();
  CreateShortcutEntries(context());
  context().rollback.Commit();
  std::vector<std::string> menu;
  for (const auto& [name, node] : system.nodes) {
    if (name.rfind("c:\\menu\\", 0) == 0) menu.push_back(name);
  }
  EXPECT_EQ(menu, std::vector<std::string>{"c:\\menu\\app.lnk"});
}

TEST_F(InstallShortcutsTest, OptionsDecideWhetherAndWhere) {
  system.setValue(TRegView::View32, kHKeyLocalMachine,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\zelk.exe", "", "C:\\Real\\zelk.exe");
  data.Shortcuts = {
      Shortcut("C:\\Menu\\Kept", "{app}\\app.exe", {O::UninsNeverUninstall}),
      Shortcut("C:\\Menu\\Missing", "{app}\\missing.exe", {O::CreateOnlyIfFileExists}),
      Shortcut("C:\\Menu\\Paths", "zelk.exe", {O::UseAppPaths}),
      Shortcut("C:\\Menu\\NoPaths", "other.exe", {O::UseAppPaths}),
  };
  CreateShortcutEntries(context());
  EXPECT_TRUE(system.shortcuts.count(FakeSystemApi::Norm("C:\\Menu\\Kept.lnk")));
  EXPECT_FALSE(system.shortcuts.count(FakeSystemApi::Norm("C:\\Menu\\Missing.lnk")));
  EXPECT_EQ(system.shortcuts[FakeSystemApi::Norm("C:\\Menu\\Paths.lnk")].target, "C:\\Real\\zelk.exe");
  EXPECT_EQ(system.shortcuts[FakeSystemApi::Norm("C:\\Menu\\NoPaths.lnk")].target, "other.exe");
  EXPECT_EQ(records(), (std::vector<std::string>{"130 20 C:\\Menu\\Paths.lnk   ", "130 20 C:\\Menu\\Paths.pif   ",
                                                 "130 20 C:\\Menu\\NoPaths.lnk   ",
                                                 "130 20 C:\\Menu\\NoPaths.pif   "}));
  EXPECT_EQ(context().progress.Value(), 4000u);  // every entry counts, made or not
}

TEST_F(InstallShortcutsTest, WithoutAStartMenuFolderOnlyTaskBoundShortcutsAreMade) {
  selectedTasks = {"desktopicon"};
  data.Shortcuts = {Shortcut("C:\\Menu\\Group\\App", "{app}\\app.exe"),
                    Shortcut("C:\\Desktop\\App", "{app}\\app.exe")};
  data.Shortcuts[1].Tasks = "desktopicon";
  context().choices.NoShortcuts = true;
  CreateShortcutEntries(context());
  EXPECT_FALSE(system.exists("C:\\Menu\\Group"));
  EXPECT_TRUE(system.shortcuts.count(FakeSystemApi::Norm("C:\\Desktop\\App.lnk")));
  EXPECT_EQ(services.calls, std::vector<std::string>{"entry 2 1"});
  EXPECT_EQ(context().progress.Value(), 2000u);
}

TEST_F(InstallShortcutsTest, AFolderShortcutIsAFolderWithTheLinkAndDesktopIni) {
  data.Shortcuts = {Shortcut("C:\\Menu\\Docs", "{app}", {O::FolderShortcut})};
  CreateShortcutEntries(context());
  ASSERT_TRUE(system.exists("C:\\Menu\\Docs"));
  EXPECT_EQ(system.nodes[FakeSystemApi::Norm("C:\\Menu\\Docs")].attributes,
            kFileAttributeDirectory | kFileAttributeSystem);
  EXPECT_EQ(system.shortcuts[FakeSystemApi::Norm("C:\\Menu\\Docs\\target.lnk")].target, "C:\\App");
  const FakeSystemApi::IniSection& info = system.ini[FakeSystemApi::IniName("C:\\Menu\\Docs\\Desktop.ini")][".ShellClassInfo"];
  EXPECT_EQ(info.at("CLSID2"), "{0AFACED1-E828-11D1-9187-B532F1E9575D}");
  EXPECT_EQ(info.at("Flags"), "2");
  EXPECT_EQ(records(), (std::vector<std::string>{"129 12 C:\\Menu\\Docs", "130 0 C:\\Menu\\Docs\\target.lnk   ",
                                                 "130 120 C:\\Menu\\Docs\\Desktop.ini   "}));
  EXPECT_EQ(system.callsStartingWith("notify-"),
            (std::vector<std::string>{"notify-mkdir c:\\menu\\docs", "notify-changed c:\\menu"}));
}

TEST_F(InstallShortcutsTest, AnMsDosProgramGetsAPifWithItsCloseOnExitFlag) {
  system.addFile("C:\\App\\tool.com");
  system.dosPrograms.insert(FakeSystemApi::Norm("C:\\App\\tool.com"));
  data.Shortcuts = {Shortcut("C:\\Menu\\Keep", "{app}\\tool.com"), Shortcut("C:\\Menu\\Close", "{app}\\tool.com"),
                    Shortcut("C:\\Menu\\Open", "{app}\\tool.com")};
  data.Shortcuts[1].CloseOnExit = TSetupCloseOnExit::Yes;
  data.Shortcuts[2].CloseOnExit = TSetupCloseOnExit::No;
  CreateShortcutEntries(context());
  const auto flags = [&](const char* pif) { return uint8_t(system.nodes[FakeSystemApi::Norm(pif)].contents.at(0x63)); };
  EXPECT_EQ(flags("C:\\Menu\\Keep.pif"), 0x00);
  EXPECT_EQ(flags("C:\\Menu\\Close.pif"), 0x10);
  EXPECT_EQ(flags("C:\\Menu\\Open.pif"), 0x00);
  EXPECT_FALSE(system.exists("C:\\Menu\\Open.lnk"));
  EXPECT_EQ(records()[4], "130 20 C:\\Menu\\Open.lnk   ");
  EXPECT_EQ(records()[5], "130 20 C:\\Menu\\Open.pif   ");

  system.pifContents.assign(0x171, '\xFF');
  CreateShortcutEntries(context());
  EXPECT_EQ(flags("C:\\Menu\\Keep.pif"), 0xFF);
  EXPECT_EQ(flags("C:\\Menu\\Close.pif"), 0xFF);
  EXPECT_EQ(flags("C:\\Menu\\Open.pif"), 0xEF);
  EXPECT_EQ(system.callsStartingWith("notify-created"), (std::vector<std::string>{
                                                             "notify-created c:\\menu\\keep.pif",
                                                             "notify-created c:\\menu\\close.pif",
                                                             "notify-created c:\\menu\\open.pif",
                                                             "notify-created c:\\menu\\keep.pif",
                                                             "notify-created c:\\menu\\close.pif",
                                                             "notify-created c:\\menu\\open.pif",
                                                         }));
}

TEST_F(InstallShortcutsTest, AFolderShortcutThatFailsHalfWayLeavesNothingUnrecorded) {
  const FakeSystemApi::Snapshot before = system.snapshot();
  data.Shortcuts = {Shortcut("C:\\Menu\\Docs", "{app}", {O::FolderShortcut})};
  for (uint64_t failing = 1; failing <= 2; ++failing) {
    SCOPED_TRACE(failing == 1 ? "the first Desktop.ini write" : "the second Desktop.ini write");
    freshContext();
    ui.errorsShown.clear();
    system.FailCall(FakeFacet::Ini, failing, kErrorAccessDenied);
    CreateShortcutEntries(context());
    system.ClearFault();
    EXPECT_EQ(ui.errorsShown.size(), 1u);
    EXPECT_TRUE(system.exists("C:\\Menu\\Docs\\target.lnk"));
    rollBack();
    EXPECT_EQ(system.snapshot(), before) << system.describe();
  }
}

TEST_F(InstallShortcutsTest, AFailureAtAnyCallLeavesNothingAfterTheRollback) {
  system.addFile("C:\\Menu\\App.lnk", "theirs");
  const FakeSystemApi::Snapshot before = system.snapshot();
  data.Shortcuts = {Shortcut("C:\\Menu\\App", "{app}\\app.exe"),
                    Shortcut("C:\\Menu\\Group\\Docs", "{app}", {O::FolderShortcut})};
  const uint64_t failures = RunFaultSweep(
      FakeSystemFaults([this]() -> FakeSystemApi& { return system; }, kErrorAccessDenied),
      FaultSweep{
          [&] {
            freshContext();
            system.nodes = before.nodes;
            system.ini = before.ini;
            system.shortcuts = before.shortcuts;
          },
          [&] { CreateShortcutEntries(context()); },
          [&](const FaultAttempt&) {
            rollBack();
            EXPECT_EQ(system.snapshot(), before) << system.describe();
          },
          [&] {
            EXPECT_TRUE(system.ini.count(FakeSystemApi::IniName("C:\\Menu\\Group\\Docs\\Desktop.ini")));
            rollBack();
            EXPECT_EQ(system.snapshot(), before) << system.describe();
          },
      });
  EXPECT_GT(failures, 10u);
}

TEST_F(InstallShortcutsTest, AnErrorIsShownAndTheNextEntryFollows) {
  data.Shortcuts = {Shortcut("C:\\Menu\\First", "{app}\\app.exe"), Shortcut("C:\\Menu\\Second", "{app}\\app.exe")};
  data.Shortcuts[0].AfterInstall = "After";
  FakeScript script;
  script.functions = {"After"};
  context().conditions.Script = &script;
  system.FailCall(FakeFacet::Shell, 1, kErrorAccessDenied);
  CreateShortcutEntries(context());
  ASSERT_EQ(ui.errorsShown.size(), 1u);
  EXPECT_EQ(ui.errorsShown[0], Utf16ToUtf8(FunctionFailedMessage("IPersistFile::Save", 5)));
  EXPECT_FALSE(system.shortcuts.count(FakeSystemApi::Norm("C:\\Menu\\First.lnk")));
  EXPECT_TRUE(system.shortcuts.count(FakeSystemApi::Norm("C:\\Menu\\Second.lnk")));
  EXPECT_EQ(script.calledNames(), std::vector<std::string>{"After"});

  ui.cancelAtMessageLoop = 1;
  EXPECT_THROW(CreateShortcutEntries(context()), EAbort);
}

}  // namespace
