// The whole installation step over the fake system: a setup with every kind
// of entry installs in the fixed order with its log lines and records, and
// every way it can fail (a bad AppId, a cancel at any message loop, any
// failing system call) ends in a rollback that leaves the system as it was.
#include "setup/install/install_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/system_text.h"
#include "setup/install/uninstall_key.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_step_rig.h"
#include "tests/setup/uninstall/fake_undo_services.h"

namespace {

// Drives RunInstallStep over the in-memory system and judges it by the statuses, log lines, saved
// records and system snapshots it leaves. AddEveryEntryKind fills a rig with the entries and the
// files they need; a step changes its rig, so tests that run it repeatedly build a fresh one for
// each run. The failure tests take a snapshot after the rig is prepared and before the step, then
// compare it with the state after the rollback. Message boxes are answered by StoppingBox, so
// nothing waits for a user or retries.
const std::string kApp = "C:\\Program Files\\Zelk Test";

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so the
// capture must stay where it was built until its destructor clears the sink.
class LogCapture {
 public:
  LogCapture() {
    // The text arrives as a view, so each line is stored as a string of its own that outlives the
    // call.
    SetLogDebuggerSink([this](std::string_view text) { lines.emplace_back(text); });
  }
  ~LogCapture() { SetLogDebuggerSink(nullptr); }
  // Matches a whole line exactly; part of a line is not enough.
  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::string all() const {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  }
  std::vector<std::string> lines;
};

// Every box answers to stop: Abort, Cancel, No, OK.
int StoppingBox(const std::u16string&, const std::u16string&, uint32_t type) {
  // As in the Windows message box type, the low four bits choose the buttons and the higher ones
  // the icon and default button. A yes/no box with a question icon is 0x24, and 0x24 & 0xF leaves
  // 4, yes/no.
  switch (type & 0xF) {
    case MsgBox::kAbortRetryIgnore: return MsgBox::kIdAbort;
    case MsgBox::kRetryCancel:
    case MsgBox::kOkCancel: return MsgBox::kIdCancel;
    case MsgBox::kYesNo:
    case MsgBox::kYesNoCancel: return MsgBox::kIdNo;
    default: return MsgBox::kIdOk;
  }
}

const std::string kStale = "C:\\Old\\stale.tmp";

// The state before, but for what the setup's install-time deletion removed:
// that is not undone by a rollback.
FakeSystemApi::Snapshot ExpectedAfterRollback(const FakeSystemApi::Snapshot& before, const FakeSystemApi& system) {
  // The stale file is dropped from the expectation only if it is really gone. A step stopped
  // before the deletion must still have it, and one stopped later must differ from the earlier
  // state in nothing else.
  FakeSystemApi::Snapshot expected = before;
  if (!system.exists(kStale)) expected.nodes.erase(FakeSystemApi::Norm(kStale));
  return expected;
}

// A setup with one entry of every kind, and what it finds on the system.
void AddEveryEntryKind(InstallRig& rig) {
  TSetupData& data = rig.data;
  // The mutex and the association option make no file or key of their own here; they show up as
  // the utAppMutexCheck and utAssocChanged records in the saved log.
  data.Header.AppMutex = "ZelkTestMutex";
  data.Header.Options.Include(TSetupHeaderOption::AssociationsChanged);
  rig.system.addDir("C:\\Source");
  rig.system.addFile("C:\\Source\\readme.txt", "read me");
  // The 64 bytes match the ExternalSize of the uninstaller entry below; change both together.
  rig.system.addFile("C:\\Source\\setup.exe", std::string(64, 'S'));
  rig.context.setupProgramPath = "C:\\Source\\setup.exe";
  rig.constants.Values().SetupProgramPath = "C:\\Source\\setup.exe";
  rig.constants.Values().SourceDir = "C:\\Source";
  // The uninstaller's messages go to a file of their own ("/DETACHEDMSG").
  rig.context.choices.DetachedMessages = true;
  // The two blocks end up joined in this order in unins000.msg, which the first test reads as
  // "msgopt".
  rig.context.messagesBlock = {'m', 's', 'g'};
  rig.context.languageOptions = {'o', 'p', 't'};
  rig.system.addDir("C:\\Old");
  rig.system.addFile("C:\\Old\\stale.tmp", "stale");

  TSetupDeleteEntry installDelete;
  installDelete.Name = "C:\\Old\\stale.tmp";
  data.InstallDeleteEntries.push_back(installDelete);
  TSetupDeleteEntry uninstallDelete;
  uninstallDelete.Name = "{app}\\*.log";
  data.UninstallDeleteEntries.push_back(uninstallDelete);

  TSetupDirEntry dir;
  dir.DirName = "{app}\\data";
  data.Dirs.push_back(dir);

  TSetupFileEntry readme;
  readme.SourceFilename = "C:\\Source\\readme.txt";
  readme.DestName = "{app}\\readme.txt";
  // The length of "read me", the contents given to the source file above.
  readme.ExternalSize = 7;
  readme.Options.Include(TSetupFileOption::CustomDestName);
  data.Files.push_back(readme);
  rig.addFileData({"payload from the setup's own data"});
  TSetupFileEntry payload;
  // An index into the setup's file locations, which addFileData has just set from its single
  // content, so 0 is the only valid one.
  payload.LocationEntry = 0;
  payload.DestName = "{app}\\data\\payload.bin";
  payload.Options.Include(TSetupFileOption::CustomDestName);
  data.Files.push_back(payload);
  TSetupFileEntry uninstaller;
  uninstaller.FileType = TSetupFileType::UninstExe;
  uninstaller.DestName = "{uninstallexe}";
  uninstaller.ExternalSize = 64;
  data.Files.push_back(uninstaller);

  TSetupShortcutEntry shortcut;
  // The entry has no extension; the link is made as "Read me.lnk".
  shortcut.IconName = "{app}\\Read me";
  shortcut.Filename = "{app}\\readme.txt";
  data.Shortcuts.push_back(shortcut);

  TSetupIniEntry ini;
  ini.Filename = "{app}\\settings.ini";
  ini.Section = "Options";
  ini.Entry = "Colour";
  ini.Value = "blue";
  ini.Options.Include(TSetupIniOption::HasValue);
  // Without this option the entry would be written but leave nothing for the uninstaller, and the
  // first test looks for its utIniDeleteKey record.
  ini.Options.Include(TSetupIniOption::UninsDeleteEntry);
  data.IniEntries.push_back(ini);

  TSetupRegistryEntry key;
  key.RootKey = kHKeyCurrentUser;
  key.Subkey = "Software\\Zelk Test";
  key.ValueName = "Path";
  key.ValueData = "{app}";
  key.ValueType = TSetupRegistryValueType::String;
  key.Options.Include(TSetupRegistryOption::UninsDeleteKey);
  data.RegistryEntries.push_back(key);

  TSetupRunEntry uninstallRun;
  uninstallRun.Filename = "{app}\\cleanup.exe";
  // No cleanup.exe is ever put on the fake system. That does not matter to the installation, which
  // only records the command for the uninstaller.
  uninstallRun.Options.Include(TSetupRunOption::SkipIfMissing);
  data.UninstallRunEntries.push_back(uninstallRun);
}

// Gives each test a full rig in its starting state. The undo services refer to the rig's system,
// so they are declared after the rig and destroyed before it.
class InstallStep : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare status and error texts literally, so the English messages must be loaded
    // before any step runs.
    LoadEnglishMessages();
    SetMessageBoxShower(&StoppingBox);
    AddEveryEntryKind(rig);
  }
  void TearDown() override { SetMessageBoxShower(nullptr); }

  TInstallStepResult run() { return RunInstallStep(rig.context, undo); }
  // Picks the status texts out of the page's recorded calls, in order. "status " has 7 characters,
  // so "status Extracting files..." gives "Extracting files...", and a cleared status gives an
  // empty line.
  std::vector<std::string> statusLines() const {
    std::vector<std::string> lines;
    for (const std::string& call : rig.ui.calls)
      if (call.rfind("status ", 0) == 0) lines.push_back(call.substr(7));
    return lines;
  }
  // Reads the log back from the fake disk, so it checks what was really saved and not what the
  // step held in memory. It also fills `saved`, which has to be read after this call.
  std::vector<uint16_t> savedRecordTypes(const std::string& dat) {
    TestReadLog readBack;
    TFile file(rig.system.api().files, dat, FileCreateDisposition::OpenExisting, FileAccess::Read,
               FileSharing::Read);
    readBack.ReadLogFile(file, dat);
    std::vector<uint16_t> types;
    for (const TUninstallRecord& record : readBack.Records()) types.push_back(record.Typ);
    saved = readBack.Records();
    return types;
  }
  struct TestReadLog : TUninstallLog {
    void ReportRecordError() override {}
  };

  InstallRig rig;
  FakeUndoServices undo{rig.system};
  LogCapture logged;
  TUninstallLog::TRecordList saved;
};

TEST_F(InstallStep, InstallsEveryEntryKindInOrderAndSavesTheLog) {
  // Gives the start time a millisecond part that needs two bytes, checked in the first record
  // below.
  rig.system.localMilliseconds = 321;
  const TInstallStepResult result = run();
  ASSERT_TRUE(result.Succeeded) << logged.all();
  EXPECT_EQ(result.ExitCode, 0);

  // The uninstall information has its status twice, before the files and at the end. The empty
  // lines are the status being cleared, after the registry entries and again when all is done.
  EXPECT_EQ(statusLines(), (std::vector<std::string>{
                               "Creating folders...", "Saving uninstall information...", "Extracting files...",
                               "Creating shortcuts...", "Creating INI entries...", "Creating registry entries...", "",
                               "Saving uninstall information...", ""}));
  EXPECT_EQ(logged.lines.front(), "Starting the installation process.");
  EXPECT_EQ(logged.lines.back(), "Installation process succeeded.");
  EXPECT_TRUE(logged.has("Directory for uninstall files: " + kApp)) << logged.all();

  EXPECT_FALSE(rig.system.exists("C:\\Old\\stale.tmp"));
  EXPECT_TRUE(rig.system.exists(kApp + "\\data"));
  EXPECT_EQ(rig.system.nodes[FakeSystemApi::Norm(kApp + "\\readme.txt")].contents, "read me");
  EXPECT_EQ(rig.system.nodes[FakeSystemApi::Norm(kApp + "\\data\\payload.bin")].contents,
            "payload from the setup's own data");
  EXPECT_TRUE(rig.system.exists(kApp + "\\unins000.exe"));
  EXPECT_EQ(rig.system.nodes[FakeSystemApi::Norm(kApp + "\\unins000.msg")].contents, "msgopt");
  EXPECT_EQ(rig.system.shortcuts.count(FakeSystemApi::Norm(kApp + "\\Read me.lnk")), 1u);
  EXPECT_EQ(rig.system.ini[FakeSystemApi::IniName(kApp + "\\settings.ini")]["Options"]["Colour"], "blue");
  // The entry's data was "{app}", so this also shows that constants are expanded in registry
  // values.
  EXPECT_EQ(rig.system.valueText(TRegView::View32, kHKeyCurrentUser, "Software\\Zelk Test", "Path"), kApp);
  EXPECT_EQ(rig.system.valueText(TRegView::View32, kHKeyLocalMachine, UninstallKeyPath("ZelkTestApp"),
                                 "UninstallString"),
            "\"" + kApp + "\\unins000.exe\"");
  EXPECT_EQ(rig.services.calls.back(), "uninstaller " + kApp + "\\unins000.exe");
  // The step puts its log in the context while it works and must not leave the pointer behind.
  EXPECT_EQ(rig.context.log, nullptr);

  const std::vector<uint16_t> types = savedRecordTypes(kApp + "\\unins000.dat");
  // Stops here on a short log, since the indexes counted back from size() below would wrap around.
  ASSERT_GE(types.size(), 6u);
  EXPECT_EQ(types[0], utInstallStarted);
  EXPECT_EQ(types[1], utCompiledCode);
  EXPECT_EQ(types.back(), utInstallEnded);
  // The log ends with the uninstall key, then the uninstall command, then the end mark, so the
  // last three places are fixed, however many records come before.
  EXPECT_EQ(types[types.size() - 2], utRunProgram);
  EXPECT_EQ(types[types.size() - 3], utRegDeleteTree);  // the uninstall key
  // The position of the first record of this type, or types.size() if there is none. That is why
  // "less than size" below means found: in a log of 12 records, a missing type gives 12.
  const auto at = [&](uint16_t typ) { return std::find(types.begin(), types.end(), typ) - types.begin(); };
  // A record of every kind of entry that the uninstaller undoes.
  for (const uint16_t typ : {utAppMutexCheck, utAssocChanged, utDeleteTree, utDeleteInstalledFile, utIniDeleteKey,
                             utRegDeleteTree, utRunProgram})
    EXPECT_LT(at(typ), static_cast<ptrdiff_t>(types.size())) << typ;
  EXPECT_LT(at(utAppMutexCheck), at(utAssocChanged));
  EXPECT_LT(at(utAssocChanged), at(utDeleteTree));

  const std::vector<std::string> started = saved.front().Strings();
  // The last two bytes are the 321 milliseconds set above, low byte first: 0x41 is 65, and 65 + 1
  // * 256 = 321.
  const std::string time{'\xEA', '\x07', 1, 0, 5, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0x41, 1};  // Friday, 2026-01-02
  EXPECT_EQ(started, (std::vector<std::string>{"BUILDBOX", "alice", kApp, time}));
  // The records are kept in a list without indexing, so the second is reached by stepping on from
  // the first.
  const TUninstallRecord& compiled = *std::next(saved.begin());
  EXPECT_EQ(compiled.ExtraData, kCompiledCodeVersion);
  const std::vector<std::string> code = compiled.Strings();
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code[1].size(), 32u);
  EXPECT_EQ(code[2], kApp);
}

// Tries both sides of the limit: 128 characters fail and 127 pass. The failing rigs have no
// deletion entry, so their snapshots must match completely, without the allowance of
// ExpectedAfterRollback.
TEST_F(InstallStep, AnAppIdThatIsEmptyOrTooLongFailsBeforeAnyChange) {
  struct Case {
    std::string appId;
    std::string error;
  };
  const Case cases[] = {
      {"", "Internal error: Failed to get a non empty installation \"AppId\""},
      {std::string(128, 'a'), "Internal error: \"AppId\" cannot exceed 127 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    InstallRig fresh;
    FakeUndoServices freshUndo{fresh.system};
    fresh.data.Header.AppId = c.appId;
    const auto before = fresh.system.snapshot();
    LogCapture lines;
    const TInstallStepResult result = RunInstallStep(fresh.context, freshUndo);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_EQ(result.ExitCode, kExitCodeInstallFailed);
    EXPECT_EQ(fresh.ui.errorsShown, std::vector<std::string>{c.error});
    // The exception's heading and its message reach the sink as one text with the line break
    // inside, so they are looked up as a single line.
    EXPECT_TRUE(lines.has("Fatal exception during installation process (ESetupError):\r\n" + c.error)) << lines.all();
    // The rollback is announced even though nothing has been changed yet.
    EXPECT_TRUE(lines.has("Rolling back changes.")) << lines.all();
    EXPECT_TRUE(fresh.system.snapshot() == before);
  }
  // 127 characters are fine.
  rig.data.Header.AppId = std::string(127, 'a');
  EXPECT_TRUE(run().Succeeded) << logged.all();
}

// A restart needs both the option on the entry and the entry among the choices. The first case
// chooses both entries with no option set, and the unchosen cases set the option alone.
TEST_F(InstallStep, ARestartIsNeededForAChosenComponentOrTaskThatAsksForOne) {
  struct Case {
    const char* what;
    bool componentRestarts, componentChosen, taskRestarts, taskChosen, needed;
  };
  const Case cases[] = {
      {"nothing asks", false, true, false, true, false},
      {"a chosen component asks", true, true, false, false, true},
      {"an unchosen component asks", true, false, false, false, false},
      {"a chosen task asks", false, false, true, true, true},
      {"an unchosen task asks", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallRig fresh;
    FakeUndoServices freshUndo{fresh.system};
    TSetupComponentEntry component;
    component.Name = "Main";
    if (c.componentRestarts) component.Options.Include(TSetupComponentOption::Restart);
    fresh.data.Components.push_back(component);
    TSetupTaskEntry task;
    task.Name = "Desktop";
    if (c.taskRestarts) task.Options.Include(TSetupTaskOption::Restart);
    fresh.data.Tasks.push_back(task);
    // The choices are in lower case while the entries are "Main" and "Desktop", so the cases that
    // need a restart also rely on names being matched without regard to case.
    if (c.componentChosen) fresh.context.choices.SelectedComponents = {"main"};
    if (c.taskChosen) fresh.context.choices.SelectedTasks = {"desktop"};
    ASSERT_TRUE(RunInstallStep(fresh.context, freshUndo).Succeeded);
    EXPECT_EQ(fresh.context.needsRestart, c.needed);
  }
}

// The script can only add a restart, never take one away: if one is already needed it is not
// asked, and an exception counts as no.
TEST_F(InstallStep, AsksTheScriptForARestartOnlyWhenNoneIsNeededYet) {
  struct Case {
    const char* what;
    bool alreadyNeeded, answer, raises;
    std::vector<std::string> lines;
    bool needed;
  };
  const Case cases[] = {
      {"already needed", true, false, false,
       {"Not calling NeedRestart because a restart has already been deemed necessary."}, true},
      {"answers yes", false, true, false, {"Will restart because NeedRestart returned True."}, true},
      {"answers no", false, false, false, {}, false},
      {"raises", false, false, true, {"NeedRestart raised an exception."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallRig fresh;
    FakeUndoServices freshUndo{fresh.system};
    FakeScript script;
    script.functions = {"NeedRestart"};
    script.booleans["NeedRestart"] = c.answer;
    if (c.raises) script.failing = {"NeedRestart"};
    fresh.context.script = &script;
    // Set before the step, as if something earlier had asked for the restart; the step must keep
    // it.
    fresh.context.needsRestart = c.alreadyNeeded;
    LogCapture lines;
    ASSERT_TRUE(RunInstallStep(fresh.context, freshUndo).Succeeded) << lines.all();
    EXPECT_EQ(fresh.context.needsRestart, c.needed);
    EXPECT_EQ(script.calledNames().size(), c.alreadyNeeded ? 0u : 1u);
    for (const std::string& line : c.lines) EXPECT_TRUE(lines.has(line)) << lines.all();
    // The exception is shown to the user once, yet the installation still succeeds.
    EXPECT_EQ(fresh.ui.errorsShown.size(), c.raises ? 1u : 0u);
  }
}

// Cancels at the first message loop, then at the second in a new rig, and so on, until n is past
// the last one and the step succeeds. Each turn of the window is thus tried once, without the test
// knowing how many there are.
TEST_F(InstallStep, ACancelAtAnyMessageLoopRollsBackToTheStateBefore) {
  uint64_t cancels = 0;
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE("cancel at message loop " + std::to_string(n));
    InstallRig fresh;
    AddEveryEntryKind(fresh);
    // Remains of an older installation, so the rollback has to bring back replaced contents and
    // values as well as remove new ones.
    fresh.system.addDir(kApp);
    fresh.system.addFile(kApp + "\\readme.txt", "older readme");
    fresh.system.setValue(TRegView::View32, kHKeyLocalMachine, UninstallKeyPath("ZelkTestApp"), "DisplayName",
                          "Older");
    // Must come after all the preparation and before the step, or the comparison would blame the
    // rollback for the test's own changes.
    const FakeSystemApi::Snapshot before = fresh.system.snapshot();
    FakeUndoServices freshUndo{fresh.system};
    fresh.ui.cancelAtMessageLoop = n;
    LogCapture lines;
    const TInstallStepResult result = RunInstallStep(fresh.context, freshUndo);
    // The way out of the loop: no message loop number n was reached, so there was nothing to
    // cancel.
    if (result.Succeeded) break;
    ++cancels;
    EXPECT_EQ(result.ExitCode, kExitCodeInstallCancelled);
    EXPECT_TRUE(lines.has("User canceled the installation process.")) << lines.all();
    EXPECT_TRUE(lines.has("Rolling back changes.")) << lines.all();
    // A cancel is the user's own choice and is not reported as an error.
    EXPECT_TRUE(fresh.ui.errorsShown.empty());
    // With the wizard visible, the rollback ends in a pause; the next test covers the hidden
    // wizard.
    EXPECT_EQ(fresh.ui.calls.back(), "wait 1500");
    EXPECT_TRUE(fresh.system.snapshot() == ExpectedAfterRollback(before, fresh.system)) << fresh.system.describe();
    // Ends the test if the step keeps being cancelled, which would otherwise loop for ever.
    ASSERT_LT(n, 10000u);
  }
  // Every part of the step has a turn of the window.
  EXPECT_GT(cancels, 8u);
}

TEST_F(InstallStep, ARollbackWithTheWizardHiddenDoesNotWait) {
  // The only difference from an ordinary cancel; the rollback itself must still run and set its
  // status.
  rig.ui.wizardVisible = false;
  rig.ui.cancelAtMessageLoop = 1;
  EXPECT_EQ(run().ExitCode, kExitCodeInstallCancelled);
  EXPECT_EQ(rig.ui.waitedMilliseconds, 0u);
  const std::vector<std::string> status = statusLines();
  // back() on an empty vector is undefined, so the test has to stop here if no status was set.
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "Undoing changes...");
}

// Sweeps an access-denied failure through the step's system calls. A failure may be survived or
// may end the step, but nothing in between is accepted: either the log is saved or the earlier
// state is back.
TEST_F(InstallStep, EveryFailingSystemCallLeavesTheSystemAsItWasOrCompletes) {
  rig.system.addDir(kApp);
  rig.system.addFile(kApp + "\\readme.txt", "older readme");
  rig.system.setValue(TRegView::View32, kHKeyLocalMachine, UninstallKeyPath("ZelkTestApp"), "DisplayName", "Older");
  // Replaced before each attempt, which is why the fault source gets the system through a function
  // and not as a fixed reference. The undo services are declared later so that they go first.
  std::unique_ptr<InstallRig> current;
  std::unique_ptr<FakeUndoServices> currentUndo;
  FakeSystemApi::Snapshot before;
  // Counts how often each exit code came up. A code never seen reads as 0, so the checks at the
  // end fail cleanly.
  std::map<int, int> exitCodes;
  const uint64_t failures = RunFaultSweep(
      FakeSystemFaults([&]() -> FakeSystemApi& { return current->system; }, kErrorAccessDenied),
      FaultSweep{
          .setUp =
              [&] {
                current = std::make_unique<InstallRig>();
                AddEveryEntryKind(*current);
                current->system.addDir(kApp);
                current->system.addFile(kApp + "\\readme.txt", "older readme");
                current->system.setValue(TRegView::View32, kHKeyLocalMachine, UninstallKeyPath("ZelkTestApp"),
                                         "DisplayName", "Older");
                // Has to follow the new rig, because the previous services still refer to the
                // system that was just destroyed.
                currentUndo = std::make_unique<FakeUndoServices>(current->system);
                before = current->system.snapshot();
              },
          .operation =
              [&] {
                const TInstallStepResult result = RunInstallStep(current->context, *currentUndo);
                // The fault must be off before the checks, which use the same fake system.
                current->system.ClearFault();
                ++exitCodes[result.ExitCode];
                if (!result.Succeeded) {
                  EXPECT_TRUE(result.ExitCode == kExitCodeInstallFailed ||
                              result.ExitCode == kExitCodeInstallCancelled);
                  EXPECT_TRUE(current->system.snapshot() == ExpectedAfterRollback(before, current->system))
                      << current->system.describe();
                } else {
                  // A step that got past the fault must have finished its work, and the uninstall
                  // log is the sign of that.
                  EXPECT_TRUE(current->system.exists(kApp + "\\unins000.dat"));
                }
                current->extractor.reset();  // the driver's, open for the whole run
                // Holds for both outcomes: a failing call must not leak the files and keys opened
                // before it.
                EXPECT_EQ(current->system.OpenFiles(), 0u);
                EXPECT_EQ(current->system.OpenKeys(), 0u);
              },
          .afterFailure = [&](const FaultAttempt& attempt) { EXPECT_FALSE(attempt.thrown); },
          .afterSuccess = [&] {},
      });
  // Shows that the sweep really reached deep into the step; with few failures the checks above
  // would prove little.
  EXPECT_GT(failures, 50u);
  // Errors outside the boxes end as failures; an Abort in a box as the user's cancel.
  EXPECT_GT(exitCodes[kExitCodeInstallFailed], 0);
  EXPECT_GT(exitCodes[kExitCodeInstallCancelled], 0);
}

}  // namespace
