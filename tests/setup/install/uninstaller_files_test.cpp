// The uninstaller's files: which number an installation takes, the ".dat"
// reserved at once, the waiting program put in place by one replacing move,
// the ".msg" file, the saved log, and what a failed step deletes.
#include "setup/install/uninstaller_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/uninstall/uninstall_log.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_step_rig.h"

namespace {

// Each test drives the uninstaller-file functions through an InstallRig, whose fake system holds
// files as nodes and whose context carries names, flags and the log from step to step.
// ChooseUninstallerFiles fills context.uninstaller; the steps that place the program, write the
// messages, save the log or clean up read those fields, so a test that skips the choice sets them
// by hand. Earlier data files come from AddLogFile, and results are judged by node contents,
// directory listings and recorded calls. Message boxes go to static replacements that the fixture
// installs and resets.
const std::string kDir = "C:\\Program Files\\Zelk Test";
const std::string kFolder = kDir + "\\";

// Supplies just an application id and a silent ReportRecordError, enough to write a data file or
// read one back without a setup's own log.
class PlainLog : public TUninstallLog {
 public:
  explicit PlainLog(const std::string& appId) { AppId = appId; }
  void ReportRecordError() override {}
};

// A data file of some application, as a real earlier installation left it.
void AddLogFile(FakeSystemApi& system, const std::string& file, const std::string& appId) {
  PlainLog log(appId);
  // Exactly one record, which the save test counts on. AppName is left unset, so a file made here
  // carries an empty name.
  log.AppendRecord(utInstallEnded, {std::string(16, '\0')}, 0);
  log.WriteLogFile(system.api().files, file, false, true);
}

std::vector<std::string> FilesIn(const FakeSystemApi& system, const std::string& dir) {
  std::vector<std::string> names;
  const std::string prefix = FakeSystemApi::Norm(dir) + "\\";
  // Keeps direct children only: the name must start with the directory and a backslash and hold no
  // further backslash. Names come back in the normalized spelling that keys the nodes.
  for (const auto& [name, node] : system.nodes)
    if (name.rfind(prefix, 0) == 0 && name.find('\\', prefix.size()) == std::string::npos)
      names.push_back(name.substr(prefix.size()));
  return names;
}

// Everything is static because Show is installed as a plain function and gets no object. The
// answers form a queue used from the front, and each text shown is recorded.
struct BoxAnswers {
  static inline std::vector<int> answers;
  static inline std::vector<std::string> texts;
  static int Show(const std::u16string& text, const std::u16string&, uint32_t type) {
    texts.push_back(Utf16ToUtf8(text));
    // The low four bits of the type select the buttons; masking them out keeps icon and
    // default-button flags from mattering.
    EXPECT_EQ(type & 0xF, MsgBox::kRetryCancel);
    // With no answer left the box says Cancel, so an unexpected extra box ends a retry loop
    // instead of feeding it forever.
    if (answers.empty()) return MsgBox::kIdCancel;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

class UninstallerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishMessages();
    rig.system.addDir(kDir);
    rig.makeLog();
    // These lists are static and outlive a test, so what an earlier one left must go.
    BoxAnswers::answers.clear();
    BoxAnswers::texts.clear();
    SetMessageBoxShower(&BoxAnswers::Show);
  }
  void TearDown() override { SetMessageBoxShower(nullptr); }

  InstallRig rig;
};

TEST_F(UninstallerFiles, TakesTheLowestFreeNumberAndReservesItsDataFileAtOnce) {
  AddLogFile(rig.system, kFolder + "unins000.dat", "OtherApp");
  rig.system.addFile(kFolder + "UNINS001.EXE");  // any case, any extension counts
  rig.system.addFile(kFolder + "unins0002.dat");  // four digits: not one of ours
  rig.system.addFile(kFolder + "unins00x.dat");
  ChooseUninstallerFiles(rig.context);
  const TUninstallerFiles& u = rig.context.uninstaller;
  EXPECT_EQ(u.Exe, kFolder + "unins002.exe");
  EXPECT_EQ(u.Dat, kFolder + "unins002.dat");
  EXPECT_EQ(u.Msg, kFolder + "unins002.msg");
  EXPECT_FALSE(u.AppendToLog);
  EXPECT_TRUE(u.CreatedDat);
  EXPECT_EQ(rig.constants.Values().UninstallExe, u.Exe);
  ASSERT_TRUE(rig.system.exists(u.Dat));
  EXPECT_EQ(rig.system.nodes[FakeSystemApi::Norm(u.Dat)].contents, "");
  // Number 0 is held by another application's log and 1 by a lone program file. 2 is in the set
  // because the empty data file just reserved already counts as taken.
  EXPECT_EQ(UsedUninstallerNumbers(rig.system.api().files, kFolder), (std::set<int>{0, 1, 2}));
}

TEST_F(UninstallerFiles, ChoosesByTheLogModeWhenThisApplicationHasANumber) {
  struct Case {
    const char* what;
    TSetupUninstallLogMode mode;
    const char* dat;
    bool append;
  };
  // 000 belongs to OtherApp and 001 to this application. Append and Overwrite both reuse 001 and
  // differ only in AppendToLog; NewLog passes over its own match, takes the free 002, and is the
  // one case that creates a data file.
  const Case cases[] = {
      {"append", TSetupUninstallLogMode::Append, "unins001.dat", true},
      {"overwrite", TSetupUninstallLogMode::Overwrite, "unins001.dat", false},
      {"new log", TSetupUninstallLogMode::NewLog, "unins002.dat", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The choice can create a file and fills the context, so each case needs a rig of its own.
    InstallRig fresh;
    fresh.system.addDir(kDir);
    fresh.data.Header.UninstallLogMode = c.mode;
    AddLogFile(fresh.system, kFolder + "unins000.dat", "OtherApp");
    AddLogFile(fresh.system, kFolder + "unins001.dat", "ZelkTestApp");
    fresh.makeLog();
    ChooseUninstallerFiles(fresh.context);
    EXPECT_EQ(fresh.context.uninstaller.Dat, kFolder + c.dat);
    EXPECT_EQ(fresh.context.uninstaller.AppendToLog, c.append);
    EXPECT_EQ(fresh.context.uninstaller.CreatedDat, c.mode == TSetupUninstallLogMode::NewLog);
  }
}

TEST_F(UninstallerFiles, AnAppIdMatchesExactlyAndOnlyInTheSameBitness) {
  // Differs from this application's id in case alone, yet counts as another application, so 000 is
  // passed over.
  AddLogFile(rig.system, kFolder + "unins000.dat", "zelktestapp");
  ChooseUninstallerFiles(rig.context);
  EXPECT_EQ(rig.context.uninstaller.Dat, kFolder + "unins001.dat");

  InstallRig wide;
  wide.system.addDir(kDir);
  AddLogFile(wide.system, kFolder + "unins000.dat", "ZelkTestApp");
  // Here the id matches exactly, but AddLogFile sets nothing that marks its log as 64-bit, so an
  // installation in 64-bit mode leaves 000 alone and takes 001.
  wide.constants.Values().Is64BitInstallMode = true;
  wide.makeLog();
  ChooseUninstallerFiles(wide.context);
  EXPECT_EQ(wide.context.uninstaller.Dat, kFolder + "unins001.dat");
}

TEST_F(UninstallerFiles, AllThousandNumbersTakenIsAnError) {
  char name[16];
  for (int i = 0; i < 1000; ++i) {
    // Three padded digits give unins000.exe to unins999.exe, 12 characters and a terminator in the
    // 16-byte buffer.
    std::snprintf(name, sizeof name, "unins%.3d.exe", i);
    rig.system.addFile(kFolder + name);
  }
  // Compared again after the error: a choice that fails must not leave a reserved file behind.
  const auto before = rig.system.snapshot();
  EXPECT_EQ(SetupErrorText([&] { ChooseUninstallerFiles(rig.context); }),
            "Unable to create a file in the directory \"" + kDir + "\" because it contains too many files");
  EXPECT_TRUE(rig.system.snapshot() == before);
}

TEST_F(UninstallerFiles, TheWaitingProgramTakesTheOldOnesPlaceInOneMove) {
  rig.system.addFile(kFolder + "unins000.exe", "old");
  rig.system.addFile(kFolder + "zs-WAIT1.tmp", "new");
  rig.context.uninstaller.Exe = kFolder + "unins000.exe";
  rig.context.uninstaller.WaitingExe = kFolder + "zs-WAIT1.tmp";
  // Empties the call record, so the counts below cover the step under test alone.
  rig.system.calls.clear();
  PutWaitingUninstallerInPlace(rig.context);
  EXPECT_EQ(rig.system.nodes[FakeSystemApi::Norm(kFolder + "unins000.exe")].contents, "new");
  EXPECT_FALSE(rig.system.exists(kFolder + "zs-WAIT1.tmp"));
  // Deleting the old program first would open a gap with no uninstaller on disk if the move then
  // failed.
  EXPECT_EQ(rig.system.callsStartingWith("delete "), std::vector<std::string>{});
  EXPECT_EQ(rig.system.callsStartingWith("move ").size(), 1u);  // the one replacing move
  EXPECT_TRUE(rig.context.uninstaller.WaitingExe.empty());
  EXPECT_TRUE(BoxAnswers::texts.empty());
}

// Runs an action (the user freeing the program, say) before the answer.
struct UnblockingBox {
  static inline std::function<void()> beforeAnswer;
  static int Show(const std::u16string& text, const std::u16string& caption, uint32_t type) {
    if (beforeAnswer) beforeAnswer();
    // Passing the call on keeps the button check, the queued answers and the recorded texts of
    // BoxAnswers in use.
    return BoxAnswers::Show(text, caption, type);
  }
};

TEST_F(UninstallerFiles, AProgramInTheWayAsksRetryOrCancel) {
  const std::string exe = kFolder + "unins000.exe";
  const std::string waiting = kFolder + "zs-WAIT1.tmp";
  struct Case {
    const char* what;
    // block puts an obstacle into the fake system and unblock removes that same obstacle;
    // operation and code are the parts of the box text that depend on it.
    std::function<void(FakeSystemApi&)> block, unblock;
    const char* operation;
    uint32_t code;
  };
  // An obstacle at the target is reported as a failure to replace the existing file. A missing
  // source is reported as a failed rename, because then the old program is not what stopped the
  // move.
  const Case cases[] = {
      {"read-only", [&](FakeSystemApi& s) { s.nodes[FakeSystemApi::Norm(exe)].attributes |= kFileAttributeReadOnly; },
       [&](FakeSystemApi& s) { s.nodes[FakeSystemApi::Norm(exe)].attributes = kFileAttributeArchive; },
       "An error occurred while trying to replace the existing file:", kErrorAccessDenied},
      {"in use", [&](FakeSystemApi& s) { s.lockedFiles.insert(FakeSystemApi::Norm(exe)); },
       [&](FakeSystemApi& s) { s.lockedFiles.clear(); },
       "An error occurred while trying to replace the existing file:", kErrorSharingViolation},
      {"temporary file gone", [&](FakeSystemApi& s) { s.nodes.erase(FakeSystemApi::Norm(waiting)); },
       [&](FakeSystemApi& s) { s.addFile(waiting, "new"); },
       "An error occurred while trying to rename a file in the destination folder:", kErrorFileNotFound},
  };
  // Takes over from the shower set by the fixture; TearDown removes whichever is installed.
  SetMessageBoxShower(&UnblockingBox::Show);
  for (const Case& c : cases) {
    for (const bool retry : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (retry ? ", retry" : ", cancel"));
      InstallRig fresh;
      fresh.system.addDir(kDir);
      fresh.system.addFile(exe, "old");
      fresh.system.addFile(waiting, "new");
      fresh.context.uninstaller.Exe = exe;
      fresh.context.uninstaller.WaitingExe = waiting;
      c.block(fresh.system);
      BoxAnswers::texts.clear();
      // A single answer is queued, so a second box after a Retry would get Cancel and the step
      // would abort.
      BoxAnswers::answers = {retry ? MsgBox::kIdRetry : MsgBox::kIdCancel};
      // The obstacle goes away while the box is open, as when a user closes the program before
      // pressing Retry. On Cancel it stays.
      UnblockingBox::beforeAnswer = [&] {
        if (retry) c.unblock(fresh.system);
      };
      if (retry) {
        PutWaitingUninstallerInPlace(fresh.context);
        EXPECT_EQ(fresh.system.nodes[FakeSystemApi::Norm(exe)].contents, "new");
        EXPECT_FALSE(fresh.system.exists(waiting));
      } else {
        // Cancel surfaces as EAbort, and the old program must still have its contents.
        EXPECT_THROW(PutWaitingUninstallerInPlace(fresh.context), EAbort);
        EXPECT_EQ(fresh.system.nodes[FakeSystemApi::Norm(exe)].contents, "old");
      }
      ASSERT_EQ(BoxAnswers::texts.size(), 1u);
      EXPECT_EQ(BoxAnswers::texts[0], exe + "\r\n\r\n" + c.operation + "\r\n\r\n" +
                                          Utf16ToUtf8(FunctionFailedMessage("MoveFileEx", c.code)));
    }
  }
  // The static function still refers to locals of the last loop pass, so it must not outlive the
  // test.
  UnblockingBox::beforeAnswer = nullptr;
}

TEST_F(UninstallerFiles, WritesTheMessagesFileWithoutLeavingATemporaryOne) {
  rig.context.uninstaller.Msg = kFolder + "unins000.msg";
  rig.context.messagesBlock = {'b', 'l', 'o', 'c', 'k'};
  rig.context.languageOptions = {'o', 'p', 't'};
  WriteUninstallerMessagesFile(rig.context);
  // The options follow the messages block directly, with no separator: "block" and "opt" give
  // "blockopt".
  EXPECT_EQ(rig.system.nodes[FakeSystemApi::Norm(kFolder + "unins000.msg")].contents, "blockopt");
  EXPECT_TRUE(rig.context.uninstaller.CreatedMsg);
  EXPECT_EQ(FilesIn(rig.system, kDir), std::vector<std::string>{"unins000.msg"});
}

TEST_F(UninstallerFiles, AReplacedLogIsReplacedOnlyWhenWholeAndAnAppendedOneKeepsItsRecords) {
  AddLogFile(rig.system, kFolder + "unins000.dat", "ZelkTestApp");
  // Copies the whole node, so that every attempt can start from the same old file and a failed
  // overwrite can be compared with it.
  const FakeSystemApi::Node old = rig.system.nodes[FakeSystemApi::Norm(kFolder + "unins000.dat")];
  rig.log->AppendRecord(utInstallEnded, {std::string(16, '\1')}, 0);
  const auto recordsIn = [&](const std::string& file) {
    PlainLog readBack("");
    // The file is closed when the lambda returns; otherwise this reader would show up in the
    // OpenFiles check below.
    TFile opened(rig.system.api().files, file, FileCreateDisposition::OpenExisting, FileAccess::Read,
                 FileSharing::Read);
    readBack.ReadLogFile(opened, file);
    return readBack.Count();
  };

  for (const TSetupUninstallLogMode mode : {TSetupUninstallLogMode::Overwrite, TSetupUninstallLogMode::Append}) {
    SCOPED_TRACE(mode == TSetupUninstallLogMode::Append ? "append" : "overwrite");
    rig.data.Header.UninstallLogMode = mode;
    // Drops the names and flags chosen for the previous mode before choosing again.
    rig.context.uninstaller = {};
    ChooseUninstallerFiles(rig.context);
    // Overwrite leaves just the new log's one record; Append keeps the old one as well, 1 + 1 = 2.
    const int32_t whole = mode == TSetupUninstallLogMode::Append ? 2 : 1;
    // Saves the log under injected disk-full errors on file calls, restoring the old data file for
    // each attempt, and returns how many attempts failed.
    const uint64_t failures = RunFaultSweep(
        FakeSystemFaults([&]() -> FakeSystemApi& { return rig.system; }, kErrorDiskFull, FakeFacet::Files),
        FaultSweep{
            .setUp = [&] { rig.system.nodes[FakeSystemApi::Norm(kFolder + "unins000.dat")] = old; },
            .operation = [&] { SaveUninstallLog(rig.context); },
            .afterFailure =
                [&](const FaultAttempt& attempt) {
                  // Reading back goes through the same fake system, so a fault still armed would
                  // break the check itself.
                  rig.system.ClearFault();
                  // Either the old log still reads as it was, or the new one is whole.
                  EXPECT_EQ(recordsIn(kFolder + "unins000.dat"), attempt.thrown ? 1 : whole);
                  // Overwrite is held to an identical node after a failure; for Append the record
                  // count above is the test.
                  if (attempt.thrown && mode == TSetupUninstallLogMode::Overwrite)
                    EXPECT_TRUE(rig.system.nodes[FakeSystemApi::Norm(kFolder + "unins000.dat")] == old);
                  // A single name in the folder shows that no temporary file survives, whether the
                  // save failed or not.
                  EXPECT_EQ(FilesIn(rig.system, kDir), std::vector<std::string>{"unins000.dat"});
                  EXPECT_EQ(rig.system.OpenFiles(), 0u);
                },
            .afterSuccess = [&] { EXPECT_EQ(recordsIn(kFolder + "unins000.dat"), whole); },
        });
    // Guards against a sweep that hardly injected anything: at least four attempts must have
    // failed.
    EXPECT_GT(failures, 3u);
  }
}

TEST_F(UninstallerFiles, AnAppendedLogTakesTheNewNameOnlyWithUpdateLogAppName) {
  for (const bool update : {false, true}) {
    SCOPED_TRACE(update ? "update" : "keep");
    InstallRig fresh;
    fresh.system.addDir(kDir);
    AddLogFile(fresh.system, kFolder + "unins000.dat", "ZelkTestApp");  // named "" by the earlier setup
    if (update) fresh.data.Header.Options.Include(TSetupHeaderOption::UpdateLogAppName);
    fresh.makeLog();
    ChooseUninstallerFiles(fresh.context);
    // The name rule concerns appending, so the test stops here if the earlier log was not picked
    // up.
    ASSERT_TRUE(fresh.context.uninstaller.AppendToLog);
    SaveUninstallLog(fresh.context);
    PlainLog readBack("");
    TFile file(fresh.system.api().files, kFolder + "unins000.dat", FileCreateDisposition::OpenExisting,
               FileAccess::Read, FileSharing::Read);
    readBack.ReadLogFile(file, kFolder + "unins000.dat");
    EXPECT_EQ(readBack.AppName, update ? "Zelk Test App" : "");
  }
}

TEST_F(UninstallerFiles, AFailedStepDeletesOnlyTheFilesThisRunCreated) {
  AddLogFile(rig.system, kFolder + "unins000.dat", "ZelkTestApp");
  rig.system.addFile(kFolder + "unins000.exe", "old program");
  rig.data.Header.UninstallLogMode = TSetupUninstallLogMode::NewLog;
  ChooseUninstallerFiles(rig.context);  // unins001
  // Choosing a number does not create the program, so it is added by hand as if installed under
  // 001.
  rig.system.addFile(kFolder + "unins001.exe", "new program");
  rig.context.uninstaller.Msg = kFolder + "unins001.msg";
  WriteUninstallerMessagesFile(rig.context);
  // The choice created 001's data file and the write step set CreatedMsg, so all of 001 goes,
  // while both files of 000 belong to the earlier installation and stay.
  DeleteCreatedUninstallerFiles(rig.context);
  EXPECT_EQ(FilesIn(rig.system, kDir), (std::vector<std::string>{"unins000.dat", "unins000.exe"}));

  // Reusing this application's number, the old files stay.
  InstallRig again;
  again.system.addDir(kDir);
  AddLogFile(again.system, kFolder + "unins000.dat", "ZelkTestApp");
  again.system.addFile(kFolder + "unins000.exe", "old program");
  again.system.addFile(kFolder + "zs-WAIT1.tmp", "new program");
  again.makeLog();
  ChooseUninstallerFiles(again.context);
  again.context.uninstaller.WaitingExe = kFolder + "zs-WAIT1.tmp";
  // Nothing under 000 was created by this run, so only the waiting temporary program is deleted.
  DeleteCreatedUninstallerFiles(again.context);
  EXPECT_EQ(FilesIn(again.system, kDir), (std::vector<std::string>{"unins000.dat", "unins000.exe"}));
}

}  // namespace
