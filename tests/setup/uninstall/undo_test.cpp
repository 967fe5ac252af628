// The reverse run over an in-memory system: the order of the passes and of
// the records, each kind of record undone, every failure going on with the
// other records, and the refusal of records that name too much.
#include "setup/uninstall/undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/foundation/marked_messages.h"
#include "tests/setup/uninstall/fake_undo_services.h"

namespace {

constexpr uint32_t kHKCU = kHKeyCurrentUser;
constexpr uint32_t kHKLM = kHKeyLocalMachine;

// The tree walk joins names with the build's separator and splits patterns
// at it; the fake takes either.
std::string P(std::string path) {
  // Where the build's separator is the backslash, this changes nothing.
  for (char& c : path) {
    if (c == '\\') c = PathSeparator();
  }
  return path;
}

// Takes the place of the user interface: each override stores what the run passed to it, and the
// two switches at the end let a test choose how the shared file question is answered.
class TestLog : public TUninstallLog {
 public:
  void ReportRecordError() override {
    // Rethrows the exception the run is handling in order to read its text, so it works only when
    // called from a catch block.
    try {
      throw;
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  }
  bool ConfirmSharedFileRemoval(const std::string& fileName) override {
    // Stored before the abort is thrown, so a cancelled question still counts as asked.
    questions.push_back(fileName);
    if (abortQuestion) throw EAbort();
    return confirmShared;
  }
  void ReportProgress(int32_t startCount, int32_t currentCount) override {
    progress.push_back({startCount, currentCount});
  }

  std::vector<std::string> errors;
  std::vector<std::string> questions;
  std::vector<std::pair<int32_t, int32_t>> progress;
  bool confirmShared = true;
  bool abortQuestion = false;  // the user cancels at the question
};

// Every logged line, while it lives.
class LogCapture {
 public:
  // The sink keeps a plain pointer to this object, so the capture must stay in place until its
  // destructor clears the sink; a later log line would otherwise write into a dead object.
  LogCapture() {
    SetLogDebuggerSink([this](std::string_view text) { lines.emplace_back(text); });
  }
  ~LogCapture() { SetLogDebuggerSink(nullptr); }
  // Compares whole lines, so an expected text must match the logged line from start to end.
  bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::string all() const {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
  }
  std::vector<std::string> lines;
};

// Makes changes to the fake the way the installer does and records each in
// the log, so that a run must bring the fake back to where it was.
class Installer {
 public:
  // Keeps references only, so the fake and the log must both outlive the installer.
  Installer(FakeSystemApi& sys, TUninstallLog& log) : sys_(sys), log_(log) {}

  // The record has no DeleteFiles flag, so undoing it removes the folder only if it is empty by
  // then. UninstallOnly makes a rollback pass over it.
  void dir(const std::string& d) {
    sys_.addDir(d);
    log_.AppendRecord(utDeleteTree, {d}, DeleteTreeFlag::IsFolder | DeleteTreeFlag::UninstallOnly);
  }
  void file(const std::string& f, int32_t flags = 0) {
    sys_.addFile(f);
    log_.AppendRecord(utDeleteInstalledFile, {f, "", "", ""}, flags);
  }
  // The count is set to the given value, not raised by one, and the single record releases it
  // once: 1 drops to zero and the file may go, while 3 drops to 2 and the file stays.
  void sharedFile(const std::string& f, int count, int32_t flags = 0) {
    sys_.addFile(f);
    sys_.setSharedCount(TRegView::View32, f, count);
    log_.AppendRecord(utDeleteInstalledFile, {f, "", "", ""}, flags | InstalledFileFlag::SharedFile);
  }
  // The undo takes the whole tree below the key, including subkeys that were added without a
  // record.
  void key(uint32_t root, const std::string& k) {
    sys_.addKey(TRegView::View32, root, k);
    log_.AppendRegRecord(utRegDeleteTree, TRegView::View32, root, {k});
  }
  // The undo takes only the named value, so the key and its other values stay.
  void value(uint32_t root, const std::string& k, const std::string& name) {
    sys_.setValue(TRegView::View32, root, k, name, "data");
    log_.AppendRegRecord(utRegRemoveValue, TRegView::View32, root, {k, name});
  }
  void iniEntry(const std::string& file, const std::string& section, const std::string& key) {
    sys_.ini[FakeSystemApi::IniName(file)][section][key] = "v";
    // Newest first: the key goes before the section is looked at.
    log_.AppendRecord(utIniRemoveSection, {file, section}, kIniSectionOnlyIfEmpty);
    // Undoing this leaves the section either empty, so that the older record removes it, or still
    // holding the keys of others, so that it stays.
    log_.AppendRecord(utIniDeleteKey, {file, section, key}, 0);
  }

 private:
  FakeSystemApi& sys_;
  TUninstallLog& log_;
};

// Gives each test a small system drive with a Windows folder, a program folder and a user's file.
// Tests make changes through the installer or append records by hand, then call run and compare
// the fake, its call list and the log.
class Undo : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedMessages();
    // These folders are the ones the refusal tests aim at, and the two files show whether anything
    // below them was lost.
    sys.addDir("C:\\");
    sys.addDir("C:\\Windows");
    sys.addDir("C:\\Windows\\System32");
    sys.addDir("C:\\Program Files");
    sys.addFile("C:\\Windows\\System32\\kernel32.dll");
    sys.addDir("C:\\Users");
    sys.addFile("C:\\Users\\notes.txt");
  }
  // Passing false makes it a rollback. Without a callback, the late retry of folders and their
  // scheduling for a restart do not take place.
  bool run(bool fromUninstaller = true, TDataFilesCallback callback = nullptr) {
    return RunUninstallRecords(log, sys.api(), services, fromUninstaller, callback);
  }

  // The services and the installer refer to this object, so it has to be declared before them:
  // members are built in order of declaration and destroyed in reverse.
  FakeSystemApi sys;
  FakeUndoServices services{sys};
  TestLog log;
  LogCapture logged;
  Installer install{sys, log};
};

TEST_F(Undo, RunsProgramsFirstThenUnregistersThenUndoesTheRestNewestFirst) {
  install.dir("C:\\App");
  install.file("C:\\App\\old.exe");
  // With a count of 1 the release reaches zero, and NoSharedFilePrompt removes the need for an
  // answer, so the server is both unregistered and deleted.
  install.sharedFile("C:\\App\\server.dll", 1, InstalledFileFlag::ComServer | InstalledFileFlag::NoSharedFilePrompt);
  log.AppendRecord(utRunProgram, {"C:\\App\\first.exe", "", "", ""}, 0);
  install.key(kHKCU, "Software\\ZelkApp");
  install.file("C:\\App\\new.exe");
  log.AppendRecord(utRunProgram, {"C:\\App\\second.exe", "/x", "C:\\Work", ""}, RunFlag::NoWait);

  EXPECT_TRUE(run()) << logged.all();

  // Three passes show here. Programs go first, second.exe before first.exe because it is newer.
  // Then server.dll has its count released and is unregistered while its file still exists. Last,
  // the remaining records go newest first: new.exe, the key, server.dll, old.exe and finally the
  // folder, which is empty by then.
  const std::vector<std::string> expected = {
      "chdir c:\\windows\\system32",
      "run-exec C:\\App\\second.exe|/x|C:\\Work|1|nowait",
      "run-exec C:\\App\\first.exe|||1|end",
      "regremove " + FakeSystemApi::SharedDllsKeyName(TRegView::View32) + ",C:\\App\\server.dll",
      "unregister-server c:\\app\\server.dll",
      "delete c:\\app\\new.exe",
      "regdelete 80000001:32:software\\zelkapp",
      "delete c:\\app\\server.dll",
      "delete c:\\app\\old.exe",
      "rmdir c:\\app",
  };
  // The whole list is compared, so an additional call fails the test just as a missing or
  // misplaced one does.
  EXPECT_EQ(sys.calls, expected);
  EXPECT_EQ(log.Count(), 0);
  EXPECT_TRUE(logged.has("Starting the uninstallation process."));
  EXPECT_TRUE(logged.has("Running Exec filename: C:\\App\\second.exe"));
  EXPECT_TRUE(logged.has("Running Exec parameters: /x"));
  EXPECT_TRUE(logged.has("Decrementing shared count (32-bit): C:\\App\\server.dll"));
  EXPECT_TRUE(logged.has("Shared count reached zero."));
  EXPECT_TRUE(logged.has("Unregistering 32-bit DLL/OCX: C:\\App\\server.dll"));
  EXPECT_TRUE(logged.has("Unregistration successful."));
  EXPECT_TRUE(logged.has("Deleting file: C:\\App\\new.exe"));
  EXPECT_TRUE(logged.has("Deleting directory: C:\\App"));
  EXPECT_EQ(logged.lines.back(), "Uninstallation process succeeded.");
}

TEST_F(Undo, ReportsProgressAfterEveryRecordDownToZero) {
  install.dir("C:\\App");
  install.file("C:\\App\\a.txt");
  log.AppendRecord(utRunProgram, {"C:\\App\\a.exe", "", "", ""}, RunFlag::NoWait);
  // The count falls from 3 to 2, which settles this record in the middle pass, before the older
  // a.txt is reached.
  install.sharedFile("C:\\App\\s.dll", 3);
  // The folder stays because s.dll is still in it, yet the run succeeds: a folder that is not
  // empty does not count as a failure.
  ASSERT_TRUE(run());
  // start; the program; the shared file kept by its count; then the rest.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{4, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}};
  EXPECT_EQ(log.progress, expected);
}

TEST_F(Undo, BringsBackTheStateBeforeEveryKindOfChange) {
  // This entry belongs to someone else and keeps the Keep section from being empty, so that
  // section must survive while Gone disappears.
  sys.ini["c:\\app.ini"]["Keep"]["other"] = "1";
  sys.setValue(TRegView::View32, kHKCU, "Software\\Shared", "Theirs", "1");
  // Taken after the foreign entries are in place, so losing or changing either of them makes the
  // final comparison fail.
  const auto before = sys.snapshot();

  install.dir("C:\\App");
  // Recorded after its parent, so it is removed first and the parent is empty when its own turn
  // comes.
  install.dir("C:\\App\\Sub");
  install.file("C:\\App\\Sub\\a.txt");
  install.file("C:\\App\\b.txt", InstalledFileFlag::NotifyShell);
  // No record names this file. Only the pattern record below covers it, and as that one is newer
  // than the folder records, the file is gone before Sub has to be empty.
  sys.addFile("C:\\App\\Sub\\made-later.log");
  log.AppendRecord(utDeleteTree, {P("C:\\App\\Sub\\*.log")},
                   DeleteTreeFlag::DeleteFiles | DeleteTreeFlag::UninstallOnly);
  install.key(kHKCU, "Software\\ZelkApp");
  // Neither the deeper keys nor the value have records, so they go only if the tree deletion
  // descends below the recorded key.
  sys.addKey(TRegView::View32, kHKCU, "Software\\ZelkApp\\Deeper\\Deepest");
  sys.setValue(TRegView::View32, kHKCU, "Software\\ZelkApp\\Deeper", "x", "y");
  install.value(kHKCU, "Software\\Shared", "Ours");
  sys.addKey(TRegView::View32, kHKCU, "Software\\EmptyOne");
  // The key has no values and no subkeys, which is the condition under which this kind of record
  // removes it.
  log.AppendRegRecord(utRegDeleteEmptyKey, TRegView::View32, kHKCU, {"Software\\EmptyOne"});
  install.iniEntry("C:\\app.ini", "Keep", "ours");
  install.iniEntry("C:\\app.ini", "Gone", "ours");
  install.iniEntry("", "Windows", "ours");
  // There was no count before, so lowering it from 1 to zero must remove the value altogether; a
  // stored zero would differ from the first snapshot.
  sys.setSharedCount(TRegView::View32, "C:\\System\\common.dll", 1);
  log.AppendRecord(utSharedCountRelease, {"C:\\System\\common.dll"}, 0);
  log.AppendRecord(utAssocChanged, {""}, 0);
  // This flag belongs to the log as a whole rather than to a record, and the run answers it with
  // one broadcast.
  log.Flags |= UninstallLogFlag::EnvironmentChanged;

  EXPECT_TRUE(run()) << logged.all();
  EXPECT_TRUE(sys.snapshot() == before) << sys.describe();
  EXPECT_TRUE(sys.callsStartingWith("notify-assoc").size() == 1);
  EXPECT_TRUE(sys.callsStartingWith("broadcast-environment").size() == 1);
  // Only b.txt was recorded with NotifyShell, so a.txt must not show up here.
  EXPECT_EQ(sys.callsStartingWith("notify-deleted"), std::vector<std::string>{"notify-deleted c:\\app\\b.txt"});
  EXPECT_TRUE(logged.has("Decrementing shared count (32-bit): C:\\System\\common.dll"));
}

TEST_F(Undo, BlanksAValueAndLeavesTheKey) {
  sys.setValue(TRegView::View64, kHKLM, "Software\\Z", "Path", "C:\\App");
  log.AppendRegRecord(utRegBlankValue, TRegView::View64, kHKLM, {"Software\\Z", "Path"});
  // A missing key counts as nothing to do: the run still succeeds and does not create the key in
  // order to blank a value in it.
  log.AppendRegRecord(utRegBlankValue, TRegView::View64, kHKLM, {"Software\\Missing", "Path"});
  EXPECT_TRUE(run());
  EXPECT_EQ(sys.valueText(TRegView::View64, kHKLM, "Software\\Z", "Path"), "");
  EXPECT_FALSE(sys.keyExists(TRegView::View64, kHKLM, "Software\\Missing"));
}

TEST_F(Undo, RunOnceIdentifierRunsOnlyTheNewerEntry) {
  // The fourth string is the run-once identifier. Programs run newest first, so newer.exe claims
  // "cleanup" and this entry, met second, is skipped.
  log.AppendRecord(utRunProgram, {"C:\\App\\older.exe", "", "", "cleanup"}, RunFlag::NoWait);
  log.AppendRecord(utRunProgram, {"C:\\App\\newer.exe", "", "", "cleanup"}, RunFlag::NoWait);
  EXPECT_TRUE(run());
  EXPECT_EQ(sys.callsStartingWith("run-"), std::vector<std::string>{"run-exec C:\\App\\newer.exe|||1|nowait"});
  EXPECT_TRUE(logged.has("Skipping RunOnceId \"cleanup\" filename: C:\\App\\older.exe"));
}

TEST_F(Undo, ChoosesHowToStartAndWaitFromTheFlags) {
  struct Case {
    int32_t flags;
    const char* call;
  };
  // In each call the number is the show command and the last word the wait mode. A plain program
  // is waited for unless NoWait or WaitUntilIdle is set. ShellExec does not wait unless
  // ShellExecRespectWait is set, and NoWait still wins over that. When two show flags are given,
  // ShowMinNoActivate wins over ShowMaximized, giving 7 and not 3.
  const Case cases[] = {
      {0, "run-exec p|||1|end"},
      {RunFlag::NoWait, "run-exec p|||1|nowait"},
      {RunFlag::WaitUntilIdle, "run-exec p|||1|idle"},
      {RunFlag::NoRedirection | RunFlag::ShowHidden, "run-exec64 p|||0|end"},
      {RunFlag::ShowMinNoActivate | RunFlag::ShowMaximized, "run-exec p|||7|end"},
      {RunFlag::ShellExec, "run-shell p|||1|nowait"},
      {RunFlag::ShellExec | RunFlag::ShellExecRespectWait, "run-shell p|||1|end"},
      {RunFlag::ShellExec | RunFlag::ShellExecRespectWait | RunFlag::WaitUntilIdle, "run-shell p|||1|idle"},
      {RunFlag::ShellExec | RunFlag::ShellExecRespectWait | RunFlag::NoWait | RunFlag::ShowMaximized,
       "run-shell p|||3|nowait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A new system for each case, so the one start found in its call list belongs to these flags.
    FakeSystemApi fresh;
    FakeUndoServices freshServices(fresh);
    TestLog one;
    one.AppendRecord(utRunProgram, {"p", "", "", ""}, c.flags);
    EXPECT_TRUE(RunUninstallRecords(one, fresh.api(), freshServices, true));
    EXPECT_EQ(fresh.callsStartingWith("run-"), std::vector<std::string>{c.call});
  }
}

TEST_F(Undo, SkipsMissingProgramsAndCountsFailedStarts) {
  // SkipIfMissing turns a missing program into a logged skip, so the first run succeeds. The two
  // records differ in their log text, since the ShellExec form may also name a folder.
  log.AppendRecord(utRunProgram, {"C:\\App\\gone.exe", "", "", ""}, RunFlag::SkipIfMissing);
  log.AppendRecord(utRunProgram, {"C:\\App\\gone.txt", "", "", ""}, RunFlag::SkipIfMissing | RunFlag::ShellExec);
  EXPECT_TRUE(run());
  EXPECT_TRUE(sys.callsStartingWith("run-").empty());
  EXPECT_TRUE(logged.has("File doesn't exist. Skipping."));
  EXPECT_TRUE(logged.has("File/directory doesn't exist. Skipping."));

  // Without SkipIfMissing the start is attempted and refused with error 2, file not found. Both
  // refusals are logged, so the first does not stop the second, and the run as a whole returns
  // false.
  sys.missingPrograms = {"C:\\x.exe", "C:\\y.txt"};
  log.AppendRecord(utRunProgram, {"C:\\x.exe", "", "", ""}, 0);
  log.AppendRecord(utRunProgram, {"C:\\y.txt", "-p", "", ""}, RunFlag::ShellExec);
  EXPECT_FALSE(run());
  EXPECT_TRUE(logged.has("CreateProcess failed (2)."));
  EXPECT_TRUE(logged.has("ShellExecuteEx failed (2)."));
  EXPECT_TRUE(logged.has("Running ShellExec parameters: -p"));
}

TEST_F(Undo, RollbackRunsNoProgramsAndKeepsWhatExistedOrIsKept) {
  log.AppendRecord(utRunProgram, {"C:\\App\\unins.exe", "", "", ""}, 0);
  sys.addDir("C:\\App");
  sys.addFile("C:\\App\\existed.dll");
  // ExistedBefore protects the file but not its count: the rollback still releases this
  // installation's share, taking 2 down to 1.
  sys.setSharedCount(TRegView::View32, "C:\\App\\existed.dll", 2);
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\existed.dll", "", "", ""},
                   InstalledFileFlag::ExistedBefore | InstalledFileFlag::SharedFile);
  // KeepInRollback holds the file back here, while new.dat beside it has no such flag and is
  // deleted.
  install.file("C:\\App\\kept.dat", InstalledFileFlag::KeepInRollback);
  install.file("C:\\App\\new.dat");
  log.AppendRecord(utDeleteTree, {P("C:\\App\\*.log")}, DeleteTreeFlag::DeleteFiles | DeleteTreeFlag::UninstallOnly);
  // Matches the pattern just recorded, so it survives only because a rollback passes over records
  // marked UninstallOnly.
  sys.addFile("C:\\App\\user.log");

  EXPECT_TRUE(run(false));
  EXPECT_TRUE(sys.callsStartingWith("run-").empty());
  EXPECT_TRUE(sys.exists("C:\\App\\existed.dll"));
  EXPECT_EQ(sys.sharedCount(TRegView::View32, "C:\\App\\existed.dll"), 1);
  EXPECT_TRUE(sys.exists("C:\\App\\kept.dat"));
  EXPECT_TRUE(sys.exists("C:\\App\\user.log"));
  EXPECT_FALSE(sys.exists("C:\\App\\new.dat"));
}

TEST_F(Undo, RollbackPassesOverTheRecordsItIsToSkipOfEveryKind) {
  // A key, a value, an INI entry and a file that were there before this
  // installation: their records are for the real uninstall only.
  install.key(kHKCU, "Software\\Kept");
  install.value(kHKCU, "Software\\Other", "Kept");
  install.iniEntry("C:\\Users\\app.ini", "Kept", "Key");
  install.file("C:\\Users\\kept.dat");
  // The INI helper appends two records, so the four calls above make five. Reading the count from
  // the log keeps the test right if a helper appends more.
  const size_t skippedCount = log.Records().size();
  install.key(kHKCU, "Software\\New");
  install.file("C:\\Users\\new.dat");
  // Holds the addresses of the log's first records, so nothing may be appended between here and
  // the run.
  std::set<const TUninstallRecord*> skipped;
  for (const TUninstallRecord& record : log.Records()) {
    if (skipped.size() < skippedCount) skipped.insert(&record);
  }
  std::vector<uint16_t> asked;
  // Looks the record up by address, which means the run has to hand over the log's own records and
  // not copies of them.
  const auto skip = [&](const TUninstallRecord& record) {
    asked.push_back(record.Typ);
    return skipped.count(&record) != 0;
  };

  EXPECT_TRUE(RollBackUninstallRecords(log, sys.api(), services, skip));
  EXPECT_TRUE(sys.keyExists(TRegView::View32, kHKCU, "Software\\Kept"));
  EXPECT_EQ(sys.valueText(TRegView::View32, kHKCU, "Software\\Other", "Kept"), "data");
  EXPECT_EQ(sys.ini[FakeSystemApi::IniName("C:\\Users\\app.ini")]["Kept"]["Key"], "v");
  EXPECT_TRUE(sys.exists("C:\\Users\\kept.dat"));
  EXPECT_FALSE(sys.keyExists(TRegView::View32, kHKCU, "Software\\New"));
  EXPECT_FALSE(sys.exists("C:\\Users\\new.dat"));
  // Skipped records leave the log as well, although nothing they name was undone.
  EXPECT_EQ(log.Count(), 0);
  // Five skipped records and two new ones make seven questions; asking again in a later pass would
  // raise the number.
  EXPECT_EQ(asked.size(), skippedCount + 2);  // each record once, before any pass
}

TEST_F(Undo, RollbackOfAFileLeftUnderATemporaryNameDeletesOnlyTheTemporaryFile) {
  sys.addDir("C:\\App");
  sys.addFile("C:\\App\\lib.dll");
  sys.addFile("C:\\App\\_zu14D2N.tmp");
  sys.setSharedCount(TRegView::View32, "C:\\App\\lib.dll", 1);
  // The second string is the temporary name the new file still has. The first names the file that
  // was there before, which must stay.
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\lib.dll", "C:\\App\\_zu14D2N.tmp", "", ""},
                   InstalledFileFlag::ExistedBefore | InstalledFileFlag::SharedFile | InstalledFileFlag::ComServer);
  EXPECT_TRUE(run(false));
  EXPECT_TRUE(sys.exists("C:\\App\\lib.dll"));
  EXPECT_FALSE(sys.exists("C:\\App\\_zu14D2N.tmp"));
  // The count goes from 1 to zero, which removes it, yet lib.dll stays because it existed before.
  EXPECT_FALSE(sys.sharedCount(TRegView::View32, "C:\\App\\lib.dll"));
  // The ComServer flag has no effect here: the new file never took its final name, so the
  // registration is not this record's to remove.
  EXPECT_TRUE(sys.callsStartingWith("unregister").empty());

  // Not existing before: the temporary file goes, nothing is unregistered.
  sys.addFile("C:\\App\\_zu14D2O.tmp");
  sys.setSharedCount(TRegView::View32, "C:\\App\\new.dll", 1);
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\new.dll", "C:\\App\\_zu14D2O.tmp", "", ""},
                   InstalledFileFlag::SharedFile | InstalledFileFlag::ComServer);
  EXPECT_TRUE(run(false));
  EXPECT_FALSE(sys.exists("C:\\App\\_zu14D2O.tmp"));
  EXPECT_TRUE(sys.callsStartingWith("unregister").empty());
  // The count reached zero in both runs and neither record had NoSharedFilePrompt, yet a file left
  // under a temporary name raises no question.
  EXPECT_TRUE(log.questions.empty());
}

TEST_F(Undo, AsksAboutASharedFileOnlyWhenNothingElseDecides) {
  sys.addDir("C:\\App");
  // Four shared files with four outcomes: this one keeps a count of 2, asked.dll reaches zero and
  // needs an answer, gone.dll does not exist, and silent.dll carries the flag that suppresses the
  // question.
  install.sharedFile("C:\\App\\three.dll", 3);
  install.sharedFile("C:\\App\\asked.dll", 1, InstalledFileFlag::TypeLib | InstalledFileFlag::NoRedirection);
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\gone.dll", "", "", ""}, InstalledFileFlag::SharedFile);
  sys.setSharedCount(TRegView::View32, "C:\\App\\gone.dll", 1);
  install.sharedFile("C:\\App\\silent.dll", 1, InstalledFileFlag::NoSharedFilePrompt);

  log.confirmShared = false;
  // Refusing to remove a shared file is a choice and not a failure, so the result is still true.
  EXPECT_TRUE(run());
  EXPECT_EQ(log.questions, std::vector<std::string>{"C:\\App\\asked.dll"});
  EXPECT_TRUE(sys.exists("C:\\App\\three.dll"));
  EXPECT_EQ(sys.sharedCount(TRegView::View32, "C:\\App\\three.dll"), 2);
  EXPECT_TRUE(sys.exists("C:\\App\\asked.dll"));
  EXPECT_FALSE(sys.exists("C:\\App\\silent.dll"));
  // The refused file keeps its registration too.
  EXPECT_TRUE(sys.callsStartingWith("unregister").empty());
  EXPECT_FALSE(logged.has("Deleting file: C:\\App\\gone.dll"));

  log.confirmShared = true;
  // The first run used up the count and emptied the log, so both have to be set up again for the
  // second answer.
  sys.setSharedCount(TRegView::View32, "C:\\App\\asked.dll", 1);
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\asked.dll", "", "", ""},
                   InstalledFileFlag::SharedFile | InstalledFileFlag::TypeLib | InstalledFileFlag::NoRedirection |
                       InstalledFileFlag::SharedCount64);
  // Both views now hold a count of 1. SharedCount64 selects the 64-bit one, while NoRedirection
  // separately selects the 64-bit type library call.
  sys.setSharedCount(TRegView::View64, "C:\\App\\asked.dll", 1);
  EXPECT_TRUE(run());
  EXPECT_FALSE(sys.exists("C:\\App\\asked.dll"));
  EXPECT_EQ(sys.callsStartingWith("unregister"), std::vector<std::string>{"unregister-typelib64 c:\\app\\asked.dll"});
  EXPECT_TRUE(logged.has("Decrementing shared count (64-bit): C:\\App\\asked.dll"));
  EXPECT_TRUE(logged.has("Unregistering 64-bit type library: C:\\App\\asked.dll"));
}

TEST_F(Undo, UnregistersAServerOnceAndRemovesFonts) {
  sys.addDir("C:\\App");
  install.file("C:\\App\\srv.dll", InstalledFileFlag::ComServer);
  // A second record for the same server. It is newer, so it does the unregistering, and the older
  // record only logs that the server is not unregistered again.
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\srv.dll", "", "", ""}, InstalledFileFlag::ComServer);
  const char* const fontsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  sys.addDir("C:\\Windows\\Fonts");
  sys.addFile("C:\\Windows\\Fonts\\zelk.ttf");
  sys.setValue(TRegView::View32, kHKLM, fontsKey, "Zelk Sans (TrueType)", "zelk.ttf");
  sys.setValue(TRegView::View32, kHKLM, fontsKey, "Other (TrueType)", "other.ttf");
  sys.fonts = {"zelk.ttf", "other.ttf"};
  // The third string is the value name under the Fonts key and the fourth the name the font was
  // loaded by. Both are needed, as the registry entry and the loaded font are removed separately.
  log.AppendRecord(utDeleteInstalledFile, {"C:\\Windows\\Fonts\\zelk.ttf", "", "Zelk Sans (TrueType)", "zelk.ttf"},
                   InstalledFileFlag::Font);
  EXPECT_TRUE(run());
  EXPECT_EQ(sys.callsStartingWith("unregister"), std::vector<std::string>{"unregister-server c:\\app\\srv.dll"});
  EXPECT_TRUE(logged.has("Not unregistering DLL/OCX again: C:\\App\\srv.dll"));
  EXPECT_FALSE(sys.valueText(TRegView::View32, kHKLM, fontsKey, "Zelk Sans (TrueType)"));
  // The other font must keep both its registry value and its place among the loaded fonts.
  EXPECT_EQ(sys.valueText(TRegView::View32, kHKLM, fontsKey, "Other (TrueType)"), "other.ttf");
  EXPECT_EQ(sys.fonts, std::set<std::string>{"other.ttf"});
  EXPECT_EQ(sys.callsStartingWith("broadcast-fonts").size(), 1u);
  EXPECT_TRUE(logged.has("Unregistering font: Zelk Sans (TrueType)"));
  EXPECT_FALSE(sys.exists("C:\\Windows\\Fonts\\zelk.ttf"));
}

TEST_F(Undo, AFailedUnregistrationIsLoggedAndTheFileStillGoes) {
  sys.addDir("C:\\App");
  install.file("C:\\App\\bad.ocx", InstalledFileFlag::ComServer);
  // The fake stores paths in lower case, so the failing path has to be written that way to match.
  services.failingUnregistrations = {"c:\\app\\bad.ocx"};
  // The result tells whether the recorded files are gone, so a failed unregistration alone does
  // not make it false.
  EXPECT_TRUE(run());
  EXPECT_TRUE(logged.has("Unregistration failed:\r\nDllUnregisterServer failed; code 0x80004005."));
  EXPECT_FALSE(sys.exists("C:\\App\\bad.ocx"));
}

TEST_F(Undo, DeletesHelpIndexFilesWithTheHelpFile) {
  sys.addDir("C:\\App");
  // Only the help file has a record. The names of the two index files must come from its name with
  // another extension, and they have to go for the uninstall to leave nothing behind.
  install.file("C:\\App\\Guide.hlp");
  sys.addFile("C:\\App\\Guide.GID");
  sys.addFile("C:\\App\\Guide.FTS");
  EXPECT_TRUE(run());
  EXPECT_FALSE(sys.exists("C:\\App\\Guide.GID"));
  EXPECT_FALSE(sys.exists("C:\\App\\Guide.FTS"));
  EXPECT_FALSE(sys.exists("C:\\App\\Guide.hlp"));
}

// What a run left of an installation: nodes, keys and values that were not
// there before it, as "file ...", "key ..." and "value key,name".
std::set<std::string> leftOver(const FakeSystemApi::Snapshot& before, const FakeSystemApi& after) {
  std::set<std::string> left;
  for (const auto& [name, node] : after.nodes) {
    // Folders are listed as "dir" and files as "file", each followed by the lower-case path the
    // fake uses.
    if (before.nodes.count(name) == 0) left.insert(std::string(node.isDir ? "dir " : "file ") + name);
  }
  for (const auto& [name, key] : after.keys) {
    const auto old = before.keys.find(name);
    if (old == before.keys.end()) left.insert("key " + name);
    for (const auto& [v, d] : key.values) {
      // A value in a new key is listed in addition to the key, so one leftover key with a value
      // gives two entries.
      if (old == before.keys.end() || old->second.values.count(v) == 0) left.insert("value " + name + "," + v);
    }
  }
  return left;
}

// Each fault on one record: the run goes on with the others, the result
// tells what was left, and nothing the log did not create is touched.
TEST(UndoFaults, EveryFailingStepLeavesOnlyItsOwnRecordUndone) {
  LoadMarkedMessages();
  // Names in the form the fake stores them, with root and view in front, because the faults and
  // the expected leftovers are compared with its own tables.
  const std::string victimKey = FakeSystemApi::RegName(TRegView::View32, kHKCU, "Software\\Victim");
  const std::string lockedKey = FakeSystemApi::RegName(TRegView::View32, kHKCU, "Software\\Victim\\Locked");
  const std::string valuesKey = FakeSystemApi::RegName(TRegView::View32, kHKCU, "Software\\Values");
  struct Case {
    const char* what;
    // Applied after the installation is complete and before the run, so it disturbs only the
    // undoing.
    std::function<void(FakeSystemApi&, TUninstallLog&)> fault;
    bool removedAll;
    std::set<std::string> left;
    // Null where the case does not check for a particular log line.
    const char* logLine;
  };
  const Case cases[] = {
      {"nothing fails", [](FakeSystemApi&, TUninstallLog&) {}, true, {}, nullptr},
      {"locked file", [](FakeSystemApi& s, TUninstallLog&) { s.lockedFiles = {"c:\\app\\victim.dll"}; }, false,
       {"file c:\\app\\victim.dll", "dir c:\\app"}, "Failed to delete the file; it may be in use (32)."},
      {"access denied on the file",
       [](FakeSystemApi& s, TUninstallLog&) { s.deniedFiles = {"c:\\app\\victim.dll"}; }, false,
       {"file c:\\app\\victim.dll", "dir c:\\app"}, "Failed to delete the file; it may be in use (5)."},
      {"read-only file",
       [](FakeSystemApi& s, TUninstallLog&) { s.nodes["c:\\app\\victim.dll"].attributes |= kFileAttributeReadOnly; },
       false, {"file c:\\app\\victim.dll", "dir c:\\app"}, "Failed to delete the file; it may be in use (5)."},
      {"key access denied", [&](FakeSystemApi& s, TUninstallLog&) { s.deniedKeys = {victimKey}; }, false,
       {"key " + victimKey}, nullptr},
      {"subkey access denied",
       [&](FakeSystemApi& s, TUninstallLog&) {
         // Indexing creates the subkey. As it cannot be deleted, its parent cannot go either, and
         // both are expected to be left.
         s.keys[lockedKey];
         s.deniedKeys = {lockedKey};
       },
       false, {"key " + victimKey, "key " + lockedKey}, nullptr},
      {"value access denied", [&](FakeSystemApi& s, TUninstallLog&) { s.deniedKeys = {valuesKey}; }, false,
       {"value " + valuesKey + ",Ours"}, nullptr},
      {"key already missing", [&](FakeSystemApi& s, TUninstallLog&) { s.keys.erase(victimKey); }, true, {}, nullptr},
      {"value already missing",
       [&](FakeSystemApi& s, TUninstallLog&) { s.keys[valuesKey].values.erase("Ours"); }, true, {}, nullptr},
      {"file already missing", [](FakeSystemApi& s, TUninstallLog&) { s.nodes.erase("c:\\app\\victim.dll"); },
       true, {}, nullptr},
      {"shared count unreadable",
       [](FakeSystemApi& s, TUninstallLog&) {
         // The count cannot be read, so whether others still use the file is unknown: the file,
         // its count and its folder all stay.
         s.unopenableKeys = {FakeSystemApi::SharedDllsKeyName(TRegView::View32)};
       },
       false,
       {"file c:\\app\\shared.dll", "dir c:\\app",
        "value " + FakeSystemApi::SharedDllsKeyName(TRegView::View32) + ",C:\\App\\shared.dll"},
       nullptr},
      {"folder cannot be removed", [](FakeSystemApi& s, TUninstallLog&) { s.deniedDirs = {"c:\\app\\data"}; },
       true, {"dir c:\\app\\data", "dir c:\\app"}, "Failed to delete directory (5)."},
      {"unknown record",
       [](FakeSystemApi&, TUninstallLog& l) { l.AppendRecord(0x99, std::initializer_list<std::string>{}, 0); },
       false, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystemApi s;
    FakeUndoServices services(s);
    TestLog l;
    Installer in(s, l);
    LogCapture lines;
    s.addDir("C:\\");
    s.addDir("C:\\Other");
    s.addFile("C:\\Other\\keep.txt");
    s.setValue(TRegView::View32, kHKCU, "Software\\Values", "Theirs", "1");
    // The name starts with that of the recorded key Software\Victim, so deleting by prefix instead
    // of by whole key name would be noticed here.
    s.setValue(TRegView::View32, kHKCU, "Software\\Victims", "Theirs", "1");
    const auto before = s.snapshot();

    in.dir("C:\\App");
    in.dir("C:\\App\\Data");
    in.file("C:\\App\\Data\\a.txt");
    in.file("C:\\App\\victim.dll");
    in.sharedFile("C:\\App\\shared.dll", 1, InstalledFileFlag::NoSharedFilePrompt);
    in.key(kHKCU, "Software\\Victim");
    in.value(kHKCU, "Software\\Values", "Ours");
    // Newer than the records the faults hit, while a.txt is older, so the run has to get past a
    // failure and not merely up to it.
    in.file("C:\\App\\z.txt");
    c.fault(s, l);

    EXPECT_EQ(RunUninstallRecords(l, s.api(), services, true), c.removedAll) << lines.all();
    if (c.logLine != nullptr) {
      EXPECT_TRUE(lines.has(c.logLine)) << lines.all();
    }
    // A record that failed leaves the log too; what it left behind is reported by the result and
    // the log lines.
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(leftOver(before, s), c.left) << s.describe();
    // Nothing that was there before is lost or changed.
    for (const auto& [name, node] : before.nodes) EXPECT_TRUE(s.nodes.count(name) != 0) << "lost " << name;
    for (const auto& [name, key] : before.keys) {
      ASSERT_TRUE(s.keys.count(name) != 0) << "lost " << name;
      // The value is compared as well as its presence, so a foreign value that was blanked or
      // overwritten fails the test.
      for (const auto& [v, d] : key.values) EXPECT_EQ(s.keys[name].values[v], d) << name << " " << v;
    }
    // Only exceptions are reported one by one; refused steps are logged.
    const std::string what = c.what;
    EXPECT_EQ(l.errors.size(), what == "shared count unreadable" || what == "unknown record" ? 1u : 0u);
  }
}

// Whichever call of the system fails, once or from then on, the run goes on
// to its end: every record leaves the log, nothing that was there before the
// installation is lost or changed (a shared count the installation raised
// is released or kept), nothing is left open, and a run that meets no fault
// brings back the state from before the installation.
TEST(UndoFaults, EveryFailingSystemCallLosesNothingThatWasThereBefore) {
  LoadMarkedMessages();
  const std::string common = "C:\\Common\\common.dll";
  // Held by pointer because every attempt of the sweep needs a new system, new services and a new
  // log.
  std::unique_ptr<FakeSystemApi> sys;
  std::unique_ptr<FakeUndoServices> services;
  std::unique_ptr<TestLog> log;
  FakeSystemApi::Snapshot before;
  FaultSweep sweep;
  sweep.setUp = [&] {
    sys = std::make_unique<FakeSystemApi>();
    services = std::make_unique<FakeUndoServices>(*sys);
    log = std::make_unique<TestLog>();
    sys->addDir("C:\\Other");
    sys->addFile("C:\\Other\\keep.txt", "theirs");
    sys->addDir("C:\\Common");
    sys->addFile(common, "shared");
    sys->setValue(TRegView::View32, kHKCU, "Software\\Values", "Theirs", "1");
    sys->ini["c:\\app.ini"]["Keep"]["other"] = "1";
    // Two others use the file before the installation. It raises the count to 3 below, and the
    // release has to bring it back to 2.
    sys->setSharedCount(TRegView::View32, common, 2);
    before = sys->snapshot();

    Installer in(*sys, *log);
    log->AppendRecord(utRunProgram, {"C:\\App\\cleanup.exe", "/quiet", "", ""}, RunFlag::NoWait);
    in.dir("C:\\App");
    in.dir("C:\\App\\Data");
    in.file("C:\\App\\Data\\a.txt");
    // RestartDelete adds a further path: when deleting fails, the run may schedule the file for a
    // restart instead.
    in.file("C:\\App\\b.dll", InstalledFileFlag::NotifyShell | InstalledFileFlag::RestartDelete);
    in.sharedFile("C:\\App\\s.dll", 1, InstalledFileFlag::NoSharedFilePrompt);
    in.key(kHKCU, "Software\\ZelkApp");
    in.value(kHKCU, "Software\\Values", "Ours");
    in.iniEntry("C:\\app.ini", "Keep", "ours");
    sys->setSharedCount(TRegView::View32, common, 3);
    log->AppendRecord(utSharedCountRelease, {common}, 0);
    log->AppendRecord(utAssocChanged, {""}, 0);
  };
  // The result is not checked, since whether a fault leaves something behind depends on which call
  // it hits.
  sweep.operation = [&] { RunUninstallRecords(*log, sys->api(), *services, true); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    // An exception from a failing call has to be dealt with inside the run and must not reach its
    // caller.
    EXPECT_FALSE(attempt.thrown);
    EXPECT_EQ(log->Count(), 0);
    for (const auto& [name, node] : before.nodes) {
      const auto now = sys->nodes.find(name);
      ASSERT_TRUE(now != sys->nodes.end()) << "lost " << name;
      EXPECT_TRUE(now->second == node) << "changed " << name;
    }
    for (const auto& [name, key] : before.keys) {
      ASSERT_TRUE(sys->keys.count(name) != 0) << "lost " << name;
      for (const auto& [valueName, value] : key.values) {
        // This count may rightly end at either of two values, so it is left out of the exact
        // comparison and checked after the loop.
        if (name == FakeSystemApi::SharedDllsKeyName(TRegView::View32) && valueName == common) continue;
        const auto& values = sys->keys[name].values;
        ASSERT_TRUE(values.count(valueName) != 0) << "lost " << name << "," << valueName;
        EXPECT_TRUE(values.at(valueName) == value) << "changed " << name << "," << valueName;
      }
    }
    const std::optional<int32_t> count = sys->sharedCount(TRegView::View32, common);
    // 2 means the release worked and 3 that the fault prevented it. Anything lower would take away
    // a share that belongs to others.
    EXPECT_TRUE(count == 2 || count == 3) << count.value_or(-1);
    EXPECT_EQ(sys->ini["c:\\app.ini"]["Keep"]["other"], "1");
    EXPECT_EQ(sys->OpenKeys(), 0u);
    EXPECT_EQ(sys->OpenFiles(), 0u);
  };
  // Only an attempt in which no fault was met can be held to the full starting state.
  sweep.afterSuccess = [&] {
    EXPECT_TRUE(sys->snapshot() == before) << sys->describe();
    EXPECT_EQ(log->Count(), 0);
  };
  // Looks up the system at each call, because the setup replaces the object and a stored reference
  // would point to a destroyed one.
  const auto current = [&]() -> FakeSystemApi& { return *sys; };
  for (const FaultRepeat repeat : {FaultRepeat::Once, FaultRepeat::FromThenOn}) {
    SCOPED_TRACE(repeat == FaultRepeat::Once ? "one call fails" : "every call fails from then on");
    const uint64_t failures = RunFaultSweep(FakeSystemFaults(current, kErrorAccessDenied, std::nullopt, repeat), sweep);
    // Guards against a sweep that ends early: with only a few failing calls, the checks above
    // would pass while testing little.
    EXPECT_GE(failures, 20u) << "a call for every step of every record";
  }
}

TEST_F(Undo, AnExceptionInARecordIsReportedAndTheRunGoesOn) {
  sys.addDir("C:\\App");
  install.file("C:\\App\\a.txt");
  // This log has no handler for user defined records, so the run ends up reporting this one as an
  // unknown entry.
  log.AppendRecord(utUserDefined, {"custom"}, 0);
  log.AppendRecord(0x99, std::initializer_list<std::string>{}, 0);
  install.file("C:\\App\\b.txt");
  EXPECT_FALSE(run());
  ASSERT_EQ(log.errors.size(), 2u);
  // The newer record fails first, so 0x99 comes before the user defined one. Only the part before
  // the first bar is compared.
  EXPECT_EQ(log.errors[0].substr(0, log.errors[0].find('|')), "UninstallUnknownEntry $99");
  EXPECT_EQ(log.errors[1].substr(0, log.errors[1].find('|')), "UninstallUnknownEntry utUserDefined:custom");
  // The two files lie on either side of the failing records, the newer one undone before them and
  // the older one after.
  EXPECT_FALSE(sys.exists("C:\\App\\a.txt"));
  EXPECT_FALSE(sys.exists("C:\\App\\b.txt"));
  EXPECT_EQ(log.Count(), 0);
}

TEST_F(Undo, AnAbortInARecordFailsTheRunWithoutAReport) {
  sys.addDir("C:\\App");
  // With a count of 1 and no NoSharedFilePrompt the question is asked, and the log then aborts at
  // it.
  install.sharedFile("C:\\App\\s.dll", 1);
  install.file("C:\\App\\b.txt");
  log.abortQuestion = true;
  EXPECT_FALSE(run());
  // An abort is the user's own decision, so it makes the result false without being shown as an
  // error.
  EXPECT_TRUE(log.errors.empty());
  // The abort ends only the record it came from; this file's record is still undone.
  EXPECT_FALSE(sys.exists("C:\\App\\b.txt"));
  EXPECT_TRUE(sys.exists("C:\\App\\s.dll"));
}

TEST_F(Undo, PassesOverRecordsWithoutActions) {
  log.AppendRecord(utInstallStarted, {"PC", "user", "C:\\App", std::string(16, '\0')}, 0);
  log.AppendRecord(utCompiledCode, {"", std::string(32, '\0'), "C:\\App", "", "", "English"}, kCompiledCodeVersion);
  log.AppendRecord(utIgnored, {"anything", "else"}, 7);
  log.AppendRecord(utAppMutexCheck, {"ZelkMutex"}, 0);
  log.AppendRecord(utInstallEnded, {std::string(16, '\0')}, 0);
  EXPECT_TRUE(run());
  EXPECT_TRUE(log.errors.empty());
  // Entering the system folder is the one call made for any run, so nothing else may appear here.
  EXPECT_EQ(sys.calls, std::vector<std::string>{"chdir c:\\windows\\system32"});
}

TEST_F(Undo, SchedulesAFileInUseForDeletionAtRestartOnlyWhenUninstalling) {
  sys.addDir("C:\\App");
  install.file("C:\\App\\busy.dll", InstalledFileFlag::RestartDelete);
  sys.lockedFiles = {"c:\\app\\busy.dll"};
  // A deletion scheduled for the next restart counts as done, so the result is true although the
  // file still exists.
  EXPECT_TRUE(run(true)) << logged.all();
  EXPECT_TRUE(log.RestartNeeded);
  EXPECT_EQ(services.restartDeletes, std::vector<std::string>{"c:\\app\\busy.dll"});
  EXPECT_TRUE(logged.has("The file appears to be in use (32). Will delete on restart."));

  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\busy.dll", "", "", ""}, InstalledFileFlag::RestartDelete);
  services.restartDeletes.clear();
  // A rollback does not schedule anything, so the same locked file is now a failure.
  EXPECT_FALSE(run(false));
  // The first run had set this to true, so a run has to reset it at its start and not merely leave
  // it unset.
  EXPECT_FALSE(log.RestartNeeded);
  EXPECT_TRUE(services.restartDeletes.empty());

  // A read-only file is not taken for one in use; a refused schedule fails.
  sys.lockedFiles.clear();
  // Read-only gives error 5 where the lock gave 32. A restart would not cure a read-only file, so
  // the run fails without scheduling it.
  sys.nodes["c:\\app\\busy.dll"].attributes |= kFileAttributeReadOnly;
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\busy.dll", "", "", ""}, InstalledFileFlag::RestartDelete);
  EXPECT_FALSE(run(true));
  EXPECT_TRUE(services.restartDeletes.empty());
  sys.nodes["c:\\app\\busy.dll"].attributes &= ~kFileAttributeReadOnly;
  sys.lockedFiles = {"c:\\app\\busy.dll"};
  services.scheduleFails = true;
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\busy.dll", "", "", ""}, InstalledFileFlag::RestartDelete);
  EXPECT_FALSE(run(true));
  EXPECT_TRUE(logged.has("Exception message:\r\nMoveFileEx failed; code 5."));
}

TEST_F(Undo, StripsReadOnlyWhenTheRecordSaysSo) {
  sys.addDir("C:\\App");
  install.file("C:\\App\\ro.txt", InstalledFileFlag::RemoveReadOnly);
  // Set after the record is made; the flag in the record alone allows the run to clear the
  // attribute.
  sys.nodes["c:\\app\\ro.txt"].attributes |= kFileAttributeReadOnly;
  EXPECT_TRUE(run());
  EXPECT_FALSE(sys.exists("C:\\App\\ro.txt"));
  EXPECT_TRUE(logged.has("Stripped read-only attribute."));

  install.file("C:\\App\\stuck.txt", InstalledFileFlag::RemoveReadOnly);
  sys.nodes["c:\\app\\stuck.txt"].attributes |= kFileAttributeReadOnly;
  // The attribute cannot be changed now, so the deletion fails as it does for any read-only file,
  // and the result becomes false.
  sys.attributesFail = {"c:\\app\\stuck.txt"};
  EXPECT_FALSE(run());
  EXPECT_TRUE(logged.has("Failed to strip read-only attribute."));
}

TEST_F(Undo, AReadOnlyFolderKeepsItsAttributeUnlessEmpty) {
  sys.addDir("C:\\App", kFileAttributeReadOnly);
  sys.addDir("C:\\App\\Full", kFileAttributeReadOnly);
  sys.addFile("C:\\App\\Full\\user.txt");
  log.AppendRecord(utDeleteTree, {"C:\\App"}, DeleteTreeFlag::IsFolder);
  // Newer than its parent, so it is tried first. As it stays, the parent is not empty either and
  // keeps its place too.
  log.AppendRecord(utDeleteTree, {"C:\\App\\Full"}, DeleteTreeFlag::IsFolder);
  EXPECT_TRUE(run());
  EXPECT_TRUE(logged.has("Not stripping read-only attribute because the directory does not appear to be empty."));
  EXPECT_TRUE(sys.exists("C:\\App\\Full\\user.txt"));
  // Checking for contents comes before clearing the attribute; the other order would leave the
  // user's folder changed although it was not removed.
  EXPECT_NE(sys.nodes["c:\\app\\full"].attributes & kFileAttributeReadOnly, 0u);
  EXPECT_TRUE(sys.exists("C:\\App"));
}

TEST_F(Undo, RetriesFoldersAfterTheDataFilesAndSchedulesThoseHoldingRestartDeletions) {
  sys.addDir("C:\\App");
  sys.addDir("C:\\App\\Bin");
  log.AppendRecord(utDeleteTree, {"C:\\App"}, DeleteTreeFlag::IsFolder);
  log.AppendRecord(utDeleteTree, {"C:\\App\\Bin"}, DeleteTreeFlag::IsFolder);
  install.file("C:\\App\\Bin\\busy.dll", InstalledFileFlag::RestartDelete);
  sys.lockedFiles = {"c:\\app\\bin\\busy.dll"};
  // Has no record, so only the callback removes it. Until then C:\App cannot become empty.
  sys.addFile("C:\\App\\unins000.dat");

  bool callbackRan = false;
  EXPECT_TRUE(run(true, [&] {
    callbackRan = true;
    // Folders must not be scheduled before the callback, since deleting the data file may be what
    // allows a folder to go at once.
    EXPECT_TRUE(services.restartDeletedFolders.empty());
    sys.api().files.Delete(false, "C:\\App\\unins000.dat");
  })) << logged.all();
  EXPECT_TRUE(callbackRan);
  // Error 145 means the directory is not empty. The first attempt puts the folder aside, and the
  // attempt after the callback decides between removing and scheduling it.
  EXPECT_TRUE(logged.has("Failed to delete directory (145). Will retry later."));
  EXPECT_TRUE(logged.has("Failed to delete directory (145). Will delete on restart (if empty)."));
  // The inner folder comes first, because scheduled deletions are carried out in order and the
  // outer one has to be empty by then.
  EXPECT_EQ(services.restartDeletedFolders, (std::vector<std::string>{"c:\\app\\bin", "c:\\app"}));

  // Without the callback (a rollback) there is no retry and no scheduling.
  log.AppendRecord(utDeleteTree, {"C:\\App"}, DeleteTreeFlag::IsFolder);
  services.restartDeletedFolders.clear();
  EXPECT_TRUE(run(false));
  EXPECT_TRUE(services.restartDeletedFolders.empty());
  EXPECT_TRUE(logged.has("Failed to delete directory (145)."));
}

TEST_F(Undo, ASchedulingRefusalForAFolderIsLogged) {
  sys.addDir("C:\\App");
  log.AppendRecord(utDeleteTree, {"C:\\App"}, DeleteTreeFlag::IsFolder);
  install.file("C:\\App\\busy.dll", InstalledFileFlag::RestartDelete);
  sys.lockedFiles = {"c:\\app\\busy.dll"};
  // The callback serves as a switch in mid-run: scheduling the file before it succeeds, and
  // scheduling the folder after it fails. The folder's refusal is logged without changing the
  // result.
  EXPECT_TRUE(run(true, [&] { services.scheduleFails = true; }));
  EXPECT_TRUE(logged.has("MoveFileEx failed (5)."));
}

TEST_F(Undo, RestartDeletionOfAFolderFollowsOnlyFilesOfTheSameBitness) {
  sys.addDir("C:\\App64");
  // NoRedirection marks the folder as 64-bit while the file below is recorded as 32-bit, so the
  // two are treated as different places even though their paths look alike.
  log.AppendRecord(utDeleteTree, {"C:\\App64"}, DeleteTreeFlag::IsFolder | DeleteTreeFlag::NoRedirection);
  install.file("C:\\App64\\busy32.dll", InstalledFileFlag::RestartDelete);
  sys.lockedFiles = {"c:\\app64\\busy32.dll"};
  // An empty callback is enough to turn on the late retry of folders, which is the step under
  // test.
  EXPECT_TRUE(run(true, [] {}));
  EXPECT_EQ(services.restartDeletes, std::vector<std::string>{"c:\\app64\\busy32.dll"});
  EXPECT_TRUE(services.restartDeletedFolders.empty());

  log.AppendRecord(utDeleteTree, {"C:\\App64"}, DeleteTreeFlag::IsFolder | DeleteTreeFlag::NoRedirection);
  install.file("C:\\App64\\busy64.dll", InstalledFileFlag::RestartDelete | InstalledFileFlag::NoRedirection);
  // Inserted beside the first lock, so both files stay in the folder; the 64-bit one is what now
  // allows the folder to be scheduled.
  sys.lockedFiles.insert("c:\\app64\\busy64.dll");
  EXPECT_TRUE(run(true, [] {}));
  EXPECT_EQ(services.restartDeletedFolders, std::vector<std::string>{"c:\\app64"});
}

TEST_F(Undo, AFailingCallbackStillRefreshesTheShellAndPassesTheErrorOn) {
  sys.addDir("C:\\Start");
  sys.addDir("C:\\Start\\Group");
  log.AppendRecord(utDeleteTree, {"C:\\Start\\Group"}, DeleteTreeFlag::IsFolder | DeleteTreeFlag::NotifyShell);
  // The exception must leave the run unchanged, as the caller has to learn that its data file
  // could not be dealt with.
  EXPECT_THROW(run(true, [] { throw ESetupError("data file in use"); }), ESetupError);
  // The refresh of the parent folder has to happen even when the callback throws, or the shell
  // would go on showing the removed group.
  EXPECT_EQ(sys.callsStartingWith("notify-changed"), std::vector<std::string>{"notify-changed c:\\start"});
  EXPECT_FALSE(logged.has("Uninstallation process succeeded."));
}

TEST_F(Undo, NotifiesTheShellOfRemovedFoldersAndRefreshesTheirParents) {
  sys.addDir("C:\\Start");
  sys.addDir("C:\\Start\\Group");
  log.AppendRecord(utDeleteTree, {"C:\\Start\\Group"}, DeleteTreeFlag::IsFolder | DeleteTreeFlag::NotifyShell);
  EXPECT_TRUE(run());
  // The removed folder is announced at once and its parent refreshed afterwards, each of them a
  // single time.
  EXPECT_EQ(sys.callsStartingWith("notify"),
            (std::vector<std::string>{"notify-rmdir c:\\start\\group", "notify-changed c:\\start"}));
}

TEST_F(Undo, PatternAndSubfolderDeletionsStayInsideTheRecordedFolder) {
  sys.addDir("C:\\App");
  sys.addDir("C:\\App\\Logs");
  sys.addFile("C:\\App\\Logs\\a.log");
  sys.addFile("C:\\App\\Logs\\b.txt");
  sys.addDir("C:\\App\\Cache");
  sys.addDir("C:\\App\\Cache\\Deep");
  sys.addFile("C:\\App\\Cache\\Deep\\x.bin");
  sys.addFile("C:\\App\\keep.txt");
  // Begins with the same letters as C:\App and ends in .log, so it would be lost if the folder
  // were matched by prefix or the pattern applied outside it.
  sys.addFile("C:\\AppOther.log");
  log.AppendRecord(utDeleteTree, {P("C:\\App\\Logs\\*.log")},
                   DeleteTreeFlag::DeleteFiles | DeleteTreeFlag::UninstallOnly);
  // DeleteFiles with Recurse empties the folder, including Deep, and IsFolder then removes the
  // folder itself.
  log.AppendRecord(utDeleteTree, {"C:\\App\\Cache"},
                   DeleteTreeFlag::IsFolder | DeleteTreeFlag::DeleteFiles | DeleteTreeFlag::Recurse);
  EXPECT_TRUE(run()) << logged.all();
  EXPECT_FALSE(sys.exists("C:\\App\\Logs\\a.log"));
  EXPECT_TRUE(sys.exists("C:\\App\\Logs\\b.txt"));
  EXPECT_FALSE(sys.exists("C:\\App\\Cache"));
  EXPECT_TRUE(sys.exists("C:\\App\\keep.txt"));
  EXPECT_TRUE(sys.exists("C:\\AppOther.log"));
}

// Paths are read in Shift-JIS, where 0x95 0x5C and 0x83 0x5C are characters
// whose second byte reads as a backslash.
TEST(UnsafeRecordPath, RefusesPathsThatNameMoreThanAnInstallationMade) {
  // The third entry ends in a separator, which has to be ignored when comparing. The last is a
  // folder whose one-character name ends in the byte 0x5C, followed by no separator.
  const std::vector<std::string> protectedFolders = {"C:\\Windows", "C:\\Windows\\System32", "C:\\Program Files\\",
                                                     "C:\\\x95\\"};
  TLeadBytes shiftJis{};
  // The two ranges of Shift-JIS lead bytes. A byte after one of these belongs to the same
  // character and must not be read as a separator.
  for (int c = 0x81; c <= 0x9F; ++c) AddLeadByte(shiftJis, uint8_t(c));
  for (int c = 0xE0; c <= 0xFC; ++c) AddLeadByte(shiftJis, uint8_t(c));
  struct Case {
    const char* path;
    const char* reason;  // nullptr: safe
  };
  // The last rows depend on reading whole characters. In "C:\App\" followed by 0x83 0x5C and two
  // dots, the backslash byte is half of a character, so the dots end a name and the path is plain.
  // With 0x95 0x5C and then another backslash, that second one is a real separator, so the dots
  // form a part of their own and the path is refused.
  const Case cases[] = {
      {"", "empty"},
      {"App", "not a full path"},
      {"App\\file.txt", "not a full path"},
      {"\\App", "not a full path"},
      {"C:App", "not a full path"},
      {"C:", "not a full path"},
      {"C:\\", "a drive or share root"},
      {"D:\\\\", "a drive or share root"},
      {"\\\\server\\share", "a drive or share root"},
      {"\\\\server\\share\\", "a drive or share root"},
      {"C:\\Windows", "a protected system folder"},
      {"c:\\windows\\", "a protected system folder"},
      {"C:\\WINDOWS\\system32", "a protected system folder"},
      {"C:\\Program Files", "a protected system folder"},
      {"C:\\App\\..", "not in its plain form (\".\" or \"..\" parts)"},
      {"C:\\App\\..\\Windows", "not in its plain form (\".\" or \"..\" parts)"},
      {"C:\\.\\Windows", "not in its plain form (\".\" or \"..\" parts)"},
      {"C:\\*", "a pattern"},
      {"C:\\App*\\x", "a pattern"},
      {"C:\\Program Files\\Zelk", nullptr},
      {"C:\\Windows\\System32\\zelk.dll", nullptr},
      {"C:\\Windows2", nullptr},
      {"\\\\server\\share\\App", nullptr},
      {"C:/App/file.txt", nullptr},
      {"C:\\App\\..name", nullptr},
      // A share whose name ends in such a character is still only a share.
      {"\\\\server\\\x95\\x", "a drive or share root"},
      {"\\\\server\\\x95\\x\\", "a drive or share root"},
      {"\\\\server\\\x95\\x\\App", nullptr},
      {"C:\\App\\\x83\\..", nullptr},
      {"C:\\\x95\\\\..", "not in its plain form (\".\" or \"..\" parts)"},
      {"C:\\Windows\\\x95\\", nullptr},
      {"C:\\\x95\\\\", "a protected system folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const char* reason = UnsafeRecordPathReason(c.path, protectedFolders, shiftJis);
    if (c.reason == nullptr) {
      // The reason is streamed only when the check fails, and then it is not null.
      EXPECT_EQ(reason, nullptr) << reason;
    } else {
      ASSERT_NE(reason, nullptr);
      EXPECT_STREQ(reason, c.reason);
    }
  }
}

TEST_F(Undo, RefusesRecordsThatWouldWipeMoreThanTheyName) {
  const auto before = sys.snapshot();
  // The flags that would do the most damage: empty the folder at every depth and then remove it.
  const int32_t everything = DeleteTreeFlag::IsFolder | DeleteTreeFlag::DeleteFiles | DeleteTreeFlag::Recurse;
  const int32_t filesAndFolders = DeleteTreeFlag::DeleteFiles | DeleteTreeFlag::Recurse;
  log.AppendRecord(utDeleteTree, {"C:\\"}, everything);
  log.AppendRecord(utDeleteTree, {"C:\\Windows"}, everything);
  log.AppendRecord(utDeleteTree, {"C:\\Windows\\System32\\"}, everything);
  log.AppendRecord(utDeleteTree, {""}, everything);
  log.AppendRecord(utDeleteTree, {"Users"}, everything);
  log.AppendRecord(utDeleteTree, {"C:\\*"}, filesAndFolders);
  log.AppendRecord(utDeleteTree, {"C:\\Windows\\*"}, filesAndFolders);
  log.AppendRecord(utDeleteTree, {"C:\\App\\..\\*"}, filesAndFolders);
  // A path ending in a separator names no single file, so deleting files by it would reach into
  // the whole folder.
  log.AppendRecord(utDeleteTree, {"C:\\Users\\"}, DeleteTreeFlag::DeleteFiles);
  log.AppendRecord(utDeleteInstalledFile, {"", "", "", ""}, 0);
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\..\\Users\\notes.txt", "", "", ""}, 0);
  // Also asks for unregistering, so the refusal has to come before the pass that unregisters
  // servers.
  log.AppendRecord(utDeleteInstalledFile, {"notes.txt", "", "", ""}, InstalledFileFlag::ComServer);
  log.AppendRegRecord(utRegDeleteTree, TRegView::View32, kHKCU, {""});
  // A lone backslash names the root of the hive just as an empty name does, and deleting its tree
  // would take everything in it.
  log.AppendRegRecord(utRegDeleteTree, TRegView::View32, kHKCU, {"\\"});
  log.AppendRegRecord(utRegDeleteEmptyKey, TRegView::View32, kHKCU, {""});
  // Gives the hive something to lose; if it were empty, a wiped root would look the same as an
  // untouched one.
  sys.addKey(TRegView::View32, kHKCU, "Software");
  const auto withKey = sys.snapshot();
  // Read before the run, because the run empties the log.
  const int32_t count = log.Count();

  EXPECT_FALSE(run());
  EXPECT_TRUE(sys.snapshot() == withKey) << sys.describe();
  EXPECT_TRUE(sys.callsStartingWith("unregister").empty());
  size_t refusals = 0;
  // Each line that starts with the refusal text adds one, so every record has to be refused
  // exactly once for the numbers to agree.
  for (const std::string& line : logged.lines) refusals += line.rfind("Refusing to process an entry of type ", 0) == 0;
  EXPECT_EQ(refusals, static_cast<size_t>(count)) << logged.all();
  EXPECT_TRUE(logged.has(
      "Refusing to process an entry of type 129: the path \"C:\\Windows\" is a protected system folder."));
  (void)before;
}

TEST_F(Undo, AllowsOneNamedFileInASystemFolder) {
  sys.addFile("C:\\Windows\\zelk.ini");
  sys.addFile("C:\\zelk.log");
  // A single named file without Recurse is accepted in the very folder where the pattern
  // C:\Windows\* is refused.
  log.AppendRecord(utDeleteTree, {P("C:\\Windows\\zelk.ini")}, DeleteTreeFlag::DeleteFiles);
  log.AppendRecord(utDeleteTree, {P("C:\\zelk.log")}, DeleteTreeFlag::DeleteFiles);
  EXPECT_TRUE(run()) << logged.all();
  EXPECT_FALSE(sys.exists("C:\\Windows\\zelk.ini"));
  EXPECT_FALSE(sys.exists("C:\\zelk.log"));
  EXPECT_TRUE(sys.exists("C:\\Windows\\System32\\kernel32.dll"));
}

TEST(SharedFileQuestion, AsksUntilAnAnswerForAllAndLogsEveryAnswer) {
  LogCapture logged;
  // Two answers for three files: the third question must not be asked, since taking an answer from
  // the empty list would be undefined.
  std::vector<TSharedFileAnswer> answers = {TSharedFileAnswer::No, TSharedFileAnswer::YesToAll};
  std::vector<std::string> asked;
  TSharedFileQuestion question(false, [&](const std::string& file) {
    asked.push_back(file);
    const TSharedFileAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  EXPECT_FALSE(question.Confirm("C:\\a.dll"));
  EXPECT_TRUE(question.Confirm("C:\\b.dll"));
  // Answered from the stored Yes to All without calling back, yet still logged with that answer so
  // that the log covers each file.
  EXPECT_TRUE(question.Confirm("C:\\c.dll"));
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\a.dll", "C:\\b.dll"}));
  EXPECT_EQ(logged.lines, (std::vector<std::string>{"Remove shared file C:\\a.dll? User chose No",
                                                    "Remove shared file C:\\b.dll? User chose Yes to All",
                                                    "Remove shared file C:\\c.dll? User chose Yes to All"}));

  // The first argument makes it silent. The callback throws if it is called, so the true result
  // shows that removal is confirmed without a question.
  TSharedFileQuestion silent(true, [](const std::string&) -> TSharedFileAnswer { throw std::logic_error("asked"); });
  EXPECT_TRUE(silent.Confirm("C:\\d.dll"));
}

}  // namespace
