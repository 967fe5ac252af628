// The installation step on the real system: a setup with every kind of entry
// (both registry views, a shortcut, an INI entry, a file replaced at the next
// restart) makes exactly the changes it describes, and a setup that fails
// after all of them leaves the system as it was, but for what the setup
// deleted before installing. Only this test's
// own folder, keys and AppId are looked at, so it runs beside other tests.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/foundation/logged_message_box.h"
#include "setup/install/install_step.h"
#include "setup/uninstall/undo_win32.h"
#include "tests/common/held_file.h"
#include "tests/common/saved_pending_renames_win32.h"
#include "tests/setup/install/install_fakes.h"
#include "tests/setup/install/real_install_rig_win32.h"

namespace {

// Abort at a retry box, no at a question, OK otherwise.
int StoppingBox(const std::u16string&, const std::u16string&, uint32_t type) {
  switch (type & 0xF) {
    case MsgBox::kAbortRetryIgnore: return MsgBox::kIdAbort;
    case MsgBox::kRetryCancel: return MsgBox::kIdCancel;
    case MsgBox::kYesNo: return MsgBox::kIdNo;
    default: return MsgBox::kIdOk;
  }
}

class RealInstallStep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadEnglishMessages(); }

  // The shell's links need COM, which the program's entry starts.
  RealInstallStep() : com_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)), source(rig.dir.path() + "\\Source") {
    SetMessageBoxShower(&StoppingBox);
    CreateDirectoryA(source.c_str(), nullptr);
    CreateDirectoryA((rig.dir.path() + "\\Old").c_str(), nullptr);
    WriteWholeFile(source + "\\readme.txt", "read me");
    WriteWholeFile(source + "\\lib.dll", "new library");
    WriteWholeFile(source + "\\setup.exe", std::string(256, 'S'));
    WriteWholeFile(rig.dir.path() + "\\Old\\stale.tmp", "stale");
    TConstantValues& v = rig.constants.Values();
    v.SetupProgramPath = source + "\\setup.exe";
    v.SourceDir = source;
    rig.context.setupProgramPath = v.SetupProgramPath;
    describeSetup();
  }
  ~RealInstallStep() override {
    SetMessageBoxShower(nullptr);
    if (SUCCEEDED(com_)) CoUninitialize();
  }

  void describeSetup() {
    TSetupData& data = rig.data;
    TSetupDeleteEntry installDelete;
    installDelete.Name = rig.dir.path() + "\\Old\\stale.tmp";
    data.InstallDeleteEntries.push_back(installDelete);
    TSetupDeleteEntry uninstallDelete;
    uninstallDelete.Name = "{app}\\*.log";
    data.UninstallDeleteEntries.push_back(uninstallDelete);

    TSetupDirEntry folder;
    folder.DirName = "{app}\\data";
    data.Dirs.push_back(folder);

    TSetupFileEntry readme;
    readme.SourceFilename = source + "\\readme.txt";
    readme.DestName = "{app}\\readme.txt";
    readme.ExternalSize = 7;
  readme.Options.Include(TSetupFileOption::CustomDestName);
    data.Files.push_back(readme);
    TSetupFileEntry library;
    library.SourceFilename = source + "\\lib.dll";
    library.DestName = "{app}\\lib.dll";
    library.ExternalSize = 11;
  library.Options.Include(TSetupFileOption::CustomDestName);
    library.Options.Include(TSetupFileOption::RestartReplace);
    library.Options.Include(TSetupFileOption::IgnoreVersion);
    data.Files.push_back(library);
    rig.addFileData({"payload from the setup's own data"});
    TSetupFileEntry payload;
    payload.LocationEntry = 0;
    payload.DestName = "{app}\\data\\payload.bin";
    payload.Options.Include(TSetupFileOption::CustomDestName);
    data.Files.push_back(payload);
    TSetupFileEntry uninstaller;
    uninstaller.FileType = TSetupFileType::UninstExe;
    uninstaller.DestName = "{uninstallexe}";
    uninstaller.ExternalSize = 256;
    data.Files.push_back(uninstaller);

    TSetupShortcutEntry shortcut;
    shortcut.IconName = "{app}\\Read me";
    shortcut.Filename = "{app}\\readme.txt";
    shortcut.Parameters = "/show";
    data.Shortcuts.push_back(shortcut);

    TSetupIniEntry ini;
    ini.Filename = "{app}\\settings.ini";
    ini.Section = "Options";
    ini.Entry = "Colour";
    ini.Value = "blue";
    ini.Options.Include(TSetupIniOption::HasValue);
    ini.Options.Include(TSetupIniOption::UninsDeleteEntry);
    data.IniEntries.push_back(ini);

    TSetupRegistryEntry path;
    path.RootKey = kHKeyCurrentUser;
    path.Subkey = rig.ownKey;
    path.ValueName = "Path";
    path.ValueData = "{app}";
    path.ValueType = TSetupRegistryValueType::String;
    path.Options.Include(TSetupRegistryOption::UninsDeleteKey);
    data.RegistryEntries.push_back(path);
    if (IsWin64()) {
      TSetupRegistryEntry wide = path;
      wide.RootKey = kHKeyLocalMachine;
      wide.ValueName = "Bits";
      wide.ValueData = "64";
      wide.ValueType = TSetupRegistryValueType::DWord;
      wide.Options.Include(TSetupRegistryOption::Force64Bit);
      data.RegistryEntries.push_back(wide);
    }

    TSetupRunEntry uninstallRun;
    uninstallRun.Filename = "{app}\\cleanup.exe";
    uninstallRun.Options.Include(TSetupRunOption::SkipIfMissing);
    data.UninstallRunEntries.push_back(uninstallRun);
  }

  TInstallStepResult run() { return RunInstallStep(rig.context, RealUndoServices()); }

  const HRESULT com_;
  RealInstallRig rig;
  const std::string source;
};

TEST_F(RealInstallStep, MakesExactlyTheChangesTheSetupDescribes) {
  TSavedPendingRenames pending;
  const std::string& app = rig.app;
  CreateDirectoryA(app.c_str(), nullptr);
  WriteWholeFile(app + "\\lib.dll", "old library");
  const TSnapshot before = rig.snapshot();
  TInstallStepResult result;
  {
    THeldFile held(app + "\\lib.dll");
    result = run();
  }
  ASSERT_TRUE(result.Succeeded) << (rig.ui.errorsShown.empty() ? "" : rig.ui.errorsShown[0]);
  for (const std::string& e : rig.ui.errorsShown) ADD_FAILURE() << e;
  const TSnapshot after = rig.snapshot();
  std::vector<std::string> diff = Differences(before, after);

  // The replacement waits under a name of its own until the restart.
  std::string waiting;
  for (const std::string& line : diff) {
    if (line.rfind("left dir\\App\\", 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, ".tmp") == 0)
      waiting = line.substr(5);
  }
  ASSERT_FALSE(waiting.empty());
  const std::string uninstallKey = std::string(rig.uninstallLabel()) + "\\" + rig.uninstallKey;
  std::vector<std::string> besidesTheUninstallValues;
  for (const std::string& line : diff) {
    if (line != "left " + waiting && line.rfind("left " + uninstallKey + "=", 0) != 0)
      besidesTheUninstallValues.push_back(line);
  }
  std::vector<std::string> expected = {
      "lost dir\\Old\\stale.tmp",
      "left dir\\App\\Read me.lnk",
      "left dir\\App\\data",
      "left dir\\App\\data\\payload.bin",
      "left dir\\App\\readme.txt",
      "left dir\\App\\settings.ini",
      "left dir\\App\\unins000.dat",
      "left dir\\App\\unins000.exe",
      "left hkcu32\\" + rig.ownKey,
      "left hkcu32\\" + rig.ownKey + "=Path",
      "left " + uninstallKey,
  };
  if (IsWin64()) {
    // The user's software key is one for both views.
    expected.push_back("left hkcu64\\" + rig.ownKey);
    expected.push_back("left hkcu64\\" + rig.ownKey + "=Path");
    expected.push_back("left hklm64\\" + rig.ownKey);
    expected.push_back("left hklm64\\" + rig.ownKey + "=Bits");
  }
  std::sort(expected.begin(), expected.end());
  std::sort(besidesTheUninstallValues.begin(), besidesTheUninstallValues.end());
  EXPECT_EQ(besidesTheUninstallValues, expected);
  EXPECT_NE(after.count(uninstallKey + "=UninstallString"), 0u);
  EXPECT_NE(after.count("dir\\App\\settings.ini"), 0u);
  EXPECT_EQ(ReadShortcut(app + "\\Read me.lnk").target, app + "\\readme.txt");
  EXPECT_EQ(ReadShortcut(app + "\\Read me.lnk").arguments, "/show");
  EXPECT_EQ(ReadWholeFile(app + "\\lib.dll"), "old library");
  EXPECT_EQ(ReadWholeFile(app + "\\data\\payload.bin"), "payload from the setup's own data");
  EXPECT_EQ(ReadWholeFile(rig.dir.path() + "\\" + waiting.substr(4)), "new library");

  const std::vector<std::string> renames = TSavedPendingRenames::Strings();
  EXPECT_NE(std::find_if(renames.begin(), renames.end(),
                         [&](const std::string& s) { return s.find("App\\lib.dll") != std::string::npos; }),
            renames.end());
}

TEST_F(RealInstallStep, AFailureAfterEveryKindOfEntryLeavesTheSystemAsItWas) {
  // What is there before: a file the setup replaces, an INI entry and a
  // value it changes, an old uninstall key.
  const std::string& app = rig.app;
  CreateDirectoryA(app.c_str(), nullptr);
  WriteWholeFile(app + "\\readme.txt", "older readme");
  WriteWholeFile(app + "\\settings.ini", "[Options]\r\nColour=red\r\n");
  rig.setString(HKEY_CURRENT_USER, rig.ownKey, "Path", "C:\\Elsewhere");
  rig.setString(rig.uninstallRoot(), rig.uninstallKey, "DisplayName", "Older");
  rig.data.Files.erase(rig.data.Files.begin() + 1);  // no restart replace here
  // The last registry entry cannot be written: the box's Abort stops the step.
  TSetupRegistryEntry bad;
  bad.RootKey = kHKeyCurrentUser;
  bad.Subkey = rig.ownKey;
  bad.ValueName = "Count";
  bad.ValueData = "not a number";
  bad.ValueType = TSetupRegistryValueType::DWord;
  rig.data.RegistryEntries.push_back(bad);

  const TSnapshot before = rig.snapshot();
  const TInstallStepResult result = run();
  EXPECT_FALSE(result.Succeeded);
  EXPECT_EQ(result.ExitCode, kExitCodeInstallCancelled);  // Abort in the box is the user's choice
  // It got as far as the registry entries, after the files, shortcut and INI entry.
  EXPECT_NE(std::find(rig.ui.calls.begin(), rig.ui.calls.end(), "status Creating registry entries..."),
            rig.ui.calls.end());
  // Only the install-time deletion stays done: it was asked for, and what
  // it deleted is not kept.
  EXPECT_EQ(Differences(before, rig.snapshot()), std::vector<std::string>{"lost dir\\Old\\stale.tmp"});
}

}  // namespace
