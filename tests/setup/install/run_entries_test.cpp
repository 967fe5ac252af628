#include "setup/install/run_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/system_codes.h"
#include "setup/foundation/system_registry.h"
#include "setup/uninstall/uninstall_records.h"
#include "tests/setup/install/run_entries_fixture.h"

namespace {

TSetupRunEntry runEntry(const std::string& file, std::initializer_list<TSetupRunOption> options = {}) {
  TSetupRunEntry entry;
  entry.Filename = file;
  entry.ShowCmd = kShowNormal;
  for (TSetupRunOption option : options) entry.Options.Include(option);
  return entry;
}

class RunEntries : public InstallContextTest {
 protected:
  void SetUp() override {
    InstallContextTest::SetUp();
    system.addDir("C:\\");
    system.addDir("C:\\App");
    system.addFile("C:\\App\\tool.exe");
    system.exitCodes["C:\\App\\tool.exe"] = 3;
  }
  // The programs the fake was asked to start, in order.
  std::vector<std::string> runs() const { return system.callsStartingWith("run-"); }
};

// --- Uninstall run entries ----------------------------------------------------

TEST_F(RunEntries, UninstallRunEntriesAreRecordedLastFirstWithTheirFlags) {
  struct Case {
    const char* what;
    TSetupRunWait wait;
    std::initializer_list<TSetupRunOption> options;
    int showCmd;
    bool is64BitMode;
    int32_t flags;
  };
  using O = TSetupRunOption;
  const Case cases[] = {
      {"waits until it ends", TSetupRunWait::UntilTerminated, {}, kShowNormal, false, 0},
      {"no wait", TSetupRunWait::NoWait, {}, kShowNormal, false, 0x01},
      {"until idle", TSetupRunWait::UntilIdle, {}, kShowNormal, false, 0x02},
      {"ShellExec", TSetupRunWait::UntilTerminated, {O::ShellExec}, kShowNormal, false, 0x84},
      {"ShellExec, no wait", TSetupRunWait::NoWait, {O::ShellExec}, kShowNormal, false, 0x85},
      {"64-bit mode", TSetupRunWait::UntilTerminated, {}, kShowNormal, true, 0x100},
      {"ShellExec in 64-bit mode", TSetupRunWait::UntilTerminated, {O::ShellExec}, kShowNormal, true, 0x84},
      {"skip if missing", TSetupRunWait::UntilTerminated, {O::SkipIfMissing}, kShowNormal, false, 0x20},
      {"hidden", TSetupRunWait::UntilTerminated, {}, kShowHide, false, 0x40},
      {"maximized", TSetupRunWait::UntilTerminated, {}, kShowMaximized, false, 0x10},
      {"minimized, not activated", TSetupRunWait::UntilTerminated, {}, kShowMinNoActive, false, 0x08},
      {"minimized", TSetupRunWait::UntilTerminated, {}, kShowMinimized, false, 0},
      {"all at once", TSetupRunWait::UntilIdle, {O::SkipIfMissing}, kShowHide, true, 0x162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetContext();
    log.Clear();
    values.Is64BitInstallMode = c.is64BitMode;
    TSetupRunEntry entry = runEntry("{app}\\tool.exe", c.options);
    entry.Wait = c.wait;
    entry.ShowCmd = c.showCmd;
    data.UninstallRunEntries = {entry};
    AppendUninstallRunEntries(context());
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.Records().front().ExtraData, c.flags);
  }
}

TEST_F(RunEntries, UninstallRunEntriesExpandTheirStringsAndSkipThoseWhoseConditionsFail) {
  TSetupRunEntry first = runEntry("{app}\\first.exe");
  first.Parameters = "/x {app}";
  first.WorkingDir = "{app}\\work";
  first.RunOnceId = "Once";
  TSetupRunEntry skipped = runEntry("{app}\\skipped.exe");
  skipped.Components = "extra";
  TSetupRunEntry last = runEntry("{app}\\last.exe");
  data.UninstallRunEntries = {first, skipped, last};
  AppendUninstallRunEntries(context());
  ASSERT_EQ(log.Count(), 2);
  const auto& records = log.Records();
  EXPECT_EQ(DecodeStringList(records.front().Data),
            (std::vector<std::string>{"C:\\App\\last.exe", "", "", ""}));
  EXPECT_EQ(DecodeStringList(records.back().Data),
            (std::vector<std::string>{"C:\\App\\first.exe", "/x C:\\App", "C:\\App\\work", "Once"}));
  EXPECT_EQ(records.front().Typ, utRunProgram);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"entry 8 2", "entry 8 0"}));
}

// --- One run entry ---------------------------------------------------------------

TEST_F(RunEntries, AnEntryLogsWhatItRunsAndTheExitCodeWhenItWaitsForTheEnd) {
  struct Case {
    const char* what;
    TSetupRunEntry entry;
    bool is64BitMode;
    std::vector<std::string> lines;  // after "-- Run entry --"
    std::vector<std::string> runs;
  };
  using O = TSetupRunOption;
  const auto withWait = [](TSetupRunEntry entry, TSetupRunWait wait) {
    entry.Wait = wait;
    return entry;
  };
  const auto withParameters = [](TSetupRunEntry entry) {
    entry.Parameters = "/quiet {app}";
    entry.WorkingDir = "{app}";
    entry.ShowCmd = kShowHide;
    return entry;
  };
  const Case cases[] = {
      {"a program waited for",
       withParameters(runEntry("{app}\\tool.exe")),
       false,
       {"Type: Exec", "Filename: C:\\App\\tool.exe", "Parameters: /quiet C:\\App", "Process exit code: 3"},
       {"run-exec C:\\App\\tool.exe|/quiet C:\\App|C:\\App|0|end"}},
      {"in 64-bit mode", runEntry("{app}\\tool.exe"), true,
       {"Type: Exec", "Filename: C:\\App\\tool.exe", "Process exit code: 3"},
       {"run-exec64 C:\\App\\tool.exe|||1|end"}},
      {"not waited for", withWait(runEntry("{app}\\tool.exe"), TSetupRunWait::NoWait), false,
       {"Type: Exec", "Filename: C:\\App\\tool.exe"},
       {"run-exec C:\\App\\tool.exe|||1|nowait"}},
      {"until idle", withWait(runEntry("{app}\\tool.exe"), TSetupRunWait::UntilIdle), false,
       {"Type: Exec", "Filename: C:\\App\\tool.exe"},
       {"run-exec C:\\App\\tool.exe|||1|idle"}},
      {"through the shell", withParameters(runEntry("{app}\\readme.txt", {O::ShellExec})), false,
       {"Type: ShellExec", "Filename: C:\\App\\readme.txt", "Parameters: /quiet C:\\App"},
       {"run-shell C:\\App\\readme.txt|/quiet C:\\App|C:\\App|0|end"}},
      {"a missing program skipped", runEntry("{app}\\gone.exe", {O::SkipIfMissing}), false,
       {"Type: Exec", "Filename: C:\\App\\gone.exe", "File doesn't exist. Skipping."},
       {}},
      {"a folder is no program", runEntry("{app}", {O::SkipIfMissing}), false,
       {"Type: Exec", "Filename: C:\\App", "File doesn't exist. Skipping."},
       {}},
      {"a missing document skipped", runEntry("{app}\\gone.txt", {O::ShellExec, O::SkipIfMissing}), false,
       {"Type: ShellExec", "Filename: C:\\App\\gone.txt", "File/directory doesn't exist. Skipping."},
       {}},
      {"a folder opened by the shell", runEntry("{app}", {O::ShellExec, O::SkipIfMissing}), false,
       {"Type: ShellExec", "Filename: C:\\App"},
       {"run-shell C:\\App|||1|end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetContext();
    logLines.clear();
    system.calls.clear();
    values.Is64BitInstallMode = c.is64BitMode;
    RunOneRunEntry(context(), c.entry);
    std::vector<std::string> expected{"-- Run entry --"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(logLines, expected);
    EXPECT_EQ(runs(), c.runs);
    EXPECT_TRUE(ui.errorsShown.empty());
  }
}

TEST_F(RunEntries, AProgramThatCannotStartIsShownAndTheRunGoesOn) {
  system.missingPrograms = {"C:\\App\\gone.exe", "C:\\App\\gone.txt"};
  RunOneRunEntry(context(), runEntry("{app}\\gone.exe"));
  RunOneRunEntry(context(), runEntry("{app}\\gone.txt", {TSetupRunOption::ShellExec}));
  const auto expected = [](const std::string& file, const char* function) {
    return Utf16ToUtf8(ActiveMessages().FormatMessageText(Msg::ErrorExecutingProgram, {file}) + u"\r\n\r\n" +
                       FunctionFailedMessage(function, kErrorFileNotFound));
  };
  EXPECT_EQ(ui.errorsShown, (std::vector<std::string>{expected("C:\\App\\gone.exe", "CreateProcess"),
                                                      expected("C:\\App\\gone.txt", "ShellExecuteEx")}));
  EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "Process exit code: 0"), 0);
}

TEST_F(RunEntries, AnAbortWhileAnEntryRunsPassesThrough) {
  // The script's string function stands in for anything that raises EAbort
  // while the entry's names are expanded.
  class AbortingScript : public FakeScript {
   public:
    std::string RunStringFunction(const std::string&, std::span<const TScriptValue>, bool, const std::string&) override {
      throw EAbort();
    }
  } aborting;
  aborting.functions = {"Stop"};
  TInstallContext& c = context();
  c.constants.SetScript(&aborting);
  EXPECT_THROW(RunOneRunEntry(c, runEntry("{code:Stop}")), EAbort);
  EXPECT_TRUE(ui.errorsShown.empty());
}

// --- After installing -----------------------------------------------------------

// A script whose named procedure changes the pending restart-time renames, as
// a program that leaves a file in use behind does.
class RenamingScript : public FakeScript {
 public:
  explicit RenamingScript(FakeSystemApi& system) : system_(system) { functions = {"Rename", "Note"}; }
  void RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool mustExist) override {
    FakeScript::RunProcedure(name, params, mustExist);
    if (name == "Rename") {
      const std::vector<uint8_t> renames = RegMultiSzData({"\\??\\C:\\App\\new.dll", "!\\??\\C:\\App\\old.dll"});
      system_.setRawValue(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey, kPendingRenamesValue, kRegMultiSz,
                          std::string(renames.begin(), renames.end()));
    }
  }

 private:
  FakeSystemApi& system_;
};

TEST_F(RunEntries, AfterInstallingEachEntryRunsInOrderWithItsStatusAndTheWizardHiddenWhileAsked) {
  using O = TSetupRunOption;
  RenamingScript calls(system);
  script = &calls;
  TSetupRunEntry plain = runEntry("{app}\\tool.exe");
  plain.BeforeInstall = "Note";
  TSetupRunEntry postInstall = runEntry("{app}\\later.exe", {O::PostInstall});
  TSetupRunEntry hidden1 = runEntry("{app}\\one.exe", {O::HideWizard});
  hidden1.StatusMsg = "Setting up {app}...";
  TSetupRunEntry hidden2 = runEntry("{app}\\two.exe", {O::HideWizard});
  hidden2.StatusMsg = "{bad constant";
  TSetupRunEntry silentOnly = runEntry("{app}\\silent.exe", {O::SkipIfNotSilent});
  TSetupRunEntry shown = runEntry("{app}\\three.exe");
  shown.AfterInstall = "Note";
  TSetupRunEntry notSelected = runEntry("{app}\\four.exe");
  notSelected.Tasks = "extra";
  data.RunEntries = {plain, postInstall, hidden1, hidden2, silentOnly, shown, notSelected};
  RunEntriesAfterInstall(context());

  EXPECT_EQ(runs(), (std::vector<std::string>{"run-exec C:\\App\\tool.exe|||1|end", "run-exec C:\\App\\one.exe|||1|end",
                                              "run-exec C:\\App\\two.exe|||1|end",
                                              "run-exec C:\\App\\three.exe|||1|end"}));
  const std::string status = "status " + Utf16ToUtf8(ActiveMessages().Text(Msg::StatusRunProgram));
  ASSERT_EQ(ui.errorsShown.size(), 1u);
  EXPECT_EQ(ui.calls, (std::vector<std::string>{"windows off", status, "status Setting up C:\\App...",
                                                "wizard hidden", "error " + ui.errorsShown[0], status, status,
                                                "wizard shown", "windows on", "front"}));
  EXPECT_EQ(calls.calledNames(), (std::vector<std::string>{"Note", "Note"}));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"entry 7 0", "entry 7 2", "entry 7 3", "entry 7 5"}));
  EXPECT_FALSE(context().needsRestart);
}

TEST_F(RunEntries, ANoneVisibleWizardIsNotHiddenAndSilentRunsSkipTheirEntries) {
  ui.wizardVisible = false;
  values.IsAdmin = true;
  data.RunEntries = {runEntry("{app}\\one.exe", {TSetupRunOption::HideWizard}),
                     runEntry("{app}\\two.exe", {TSetupRunOption::SkipIfSilent})};
  TInstallContext& c = context();
  c.choices.Silent = true;
  RunEntriesAfterInstall(c);
  EXPECT_EQ(runs(), std::vector<std::string>{"run-exec C:\\App\\one.exe|||1|end"});
  EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "wizard hidden"), 0);
}

TEST_F(RunEntries, NoEntriesLeaveTheWindowsAlone) {
  RunEntriesAfterInstall(context());
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(RunEntries, ChangedPendingRenamesMakeARestartNeededWhenTheSetupAsksSo) {
  struct Case {
    const char* what;
    bool option;
    bool renames;  // an entry's AfterInstall changes the pending renames
    bool needed;
  };
  const Case cases[] = {
      {"changed", true, true, true},
      {"unchanged", true, false, false},
      {"changed, but the setup does not ask", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetContext();
    system.keys.erase(FakeSystemApi::RegName(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey));
    const std::vector<uint8_t> earlier = RegMultiSzData({"\\??\\C:\\x", ""});
    system.setRawValue(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey, kPendingRenamesValue2, kRegMultiSz,
                       std::string(earlier.begin(), earlier.end()));
    RenamingScript calls(system);
    script = &calls;
    data.Header.Options = {};
    if (c.option) data.Header.Options.Include(TSetupHeaderOption::RestartIfRunNeeds);
    TSetupRunEntry entry = runEntry("{app}\\tool.exe");
    if (c.renames) entry.AfterInstall = "Rename";
    data.RunEntries = {entry};
    RunEntriesAfterInstall(context());
    EXPECT_EQ(context().needsRestart, c.needed);
  }
}

TEST_F(RunEntries, ACancelDuringTheEntriesStillRestoresTheWindowsAndComparesTheRenames) {
  data.Header.Options.Include(TSetupHeaderOption::RestartIfRunNeeds);
  TSetupRunEntry entry = runEntry("{app}\\tool.exe", {TSetupRunOption::HideWizard});
  entry.BeforeInstall = "Rename";
  entry.AfterInstall = "Stop";
  class StoppingScript : public RenamingScript {
   public:
    using RenamingScript::RenamingScript;
    void RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool mustExist) override {
      RenamingScript::RunProcedure(name, params, mustExist);
      if (name == "Stop") throw EAbort();
    }
  } stopping(system);
  stopping.functions.insert("Stop");
  script = &stopping;
  data.RunEntries = {entry, runEntry("{app}\\never.exe")};
  EXPECT_THROW(RunEntriesAfterInstall(context()), EAbort);
  EXPECT_EQ(runs(), std::vector<std::string>{"run-exec C:\\App\\tool.exe|||1|end"});
  EXPECT_EQ(ui.calls.back(), "windows on");
  EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "wizard shown"), 1);
  EXPECT_TRUE(context().needsRestart);
}

}  // namespace
