// A destination in use: retried a second apart and then an error, or
// replaced at the next restart through the pending renames.
#include "setup/install/install_files.h"

#include <gtest/gtest.h>

#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/pending_renames.h"
#include "setup/uninstall/uninstall_records.h"
#include "tests/setup/install/install_files_fixture.h"

namespace {

using namespace install_test;
using Opt = TSetupFileOption;

// Installs over a destination that the fake system refuses to change and checks the way out:
// repeated tries and an error box, a fresh start after Retry, or a new file left waiting for the
// restart. A test plants the refusal by putting the normalised path into one of the fake's sets,
// and queues its box answers, before install() runs. The outcome is then read from the file
// contents, the log lines, the page's calls, the uninstall records and the progress counter.
constexpr char kDest[] = "C:\\App\\busy.exe";

TEST(LockedDestination, IsTriedFourMoreTimesASecondApartThenTheErrorBox) {
  // Code 32 is produced through lockedFiles and code 5 through deniedFiles; both must lead to the
  // same retries and the same box.
  for (uint32_t code : {kErrorSharingViolation, kErrorAccessDenied}) {
    SCOPED_TRACE(code);
    FileEntriesFixture f;
    f.writeData({{"new"}});
    f.addEntry(0, kDest, {Opt::IgnoreVersion});
    f.addExisting(kDest, "running", std::nullopt, kOurTime);
    (code == kErrorSharingViolation ? f.system.lockedFiles : f.system.deniedFiles).insert(FakeSystemApi::Norm(kDest));
    f.boxes.answers = {MsgBox::kIdIgnore};
    f.install();
    const std::string retrying = "The existing file appears to be in use (" + std::to_string(code) + "). Retrying.";
    // Five tries fail, but just the first four are followed by this line and a wait; the fifth
    // failure brings up the box.
    EXPECT_EQ(std::count(f.lines.begin(), f.lines.end(), retrying), 4);
    EXPECT_EQ(f.ui.calls, (std::vector<std::string>{"file C:\\App\\busy.exe", "wait 1000", "wait 1000", "wait 1000",
                                                    "wait 1000"}));
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0], std::string(kDest) +
                                    "\r\n\r\nAn error occurred while trying to replace the existing file:\r\n"
                                    "DeleteFile failed; code " + std::to_string(code) + ".\r\n" +
                                    SystemErrorText(code) +
                                    "\r\n\r\nClick Retry to try again, Ignore to skip this file (not recommended), or "
                                    "Abort to cancel the installation.");
    EXPECT_EQ(f.contents(kDest), "running");
    EXPECT_TRUE(f.temporaryFiles().empty());
    EXPECT_TRUE(f.records().empty());
    // The ignored file leaves no record, yet the bar still moves by its full size, the 3 bytes of
    // "new".
    EXPECT_EQ(f.context->progress.Value(), 3u);
  }
}

TEST(LockedDestination, RetryAfterTheBoxStartsTheFileAgainWithTheCounterBack) {
  FileEntriesFixture f;
  f.writeData({{std::string(70000, 'n')}});
  f.addEntry(0, kDest, {Opt::IgnoreVersion});
  f.addExisting(kDest, "running", std::nullopt, kOurTime);
  f.system.lockedFiles.insert(FakeSystemApi::Norm(kDest));
  // The shower lambda below captures nothing, so it reaches the fixture through a static, which
  // can be named without a capture.
  static FileEntriesFixture* current = nullptr;
  current = &f;
  SetMessageBoxShower([](const std::u16string& text, const std::u16string& caption, uint32_t type) {
    // The file is freed while the box is being answered, so the first round of tries fails and the
    // one after Retry succeeds. This shower replaces the one the fixture's constructor set, so it
    // must be installed after f is made.
    current->system.lockedFiles.clear();
    return AnswerBox(text, caption, type);
  });
  uint64_t highest = 0;
  // Tracks the peak as well as the end value: if the counter were not put back before the second
  // extraction, it would climb towards 140,000.
  f.ui.onMessageLoop = [&] { highest = std::max(highest, f.context->progress.Value()); };
  f.boxes.answers = {MsgBox::kIdRetry};
  f.install();
  EXPECT_EQ(f.boxes.shown.size(), 1u);
  EXPECT_EQ(f.contents(kDest), std::string(70000, 'n'));
  // The second extraction counted from where the file began.
  EXPECT_EQ(highest, 70000u);
  EXPECT_EQ(f.context->progress.Value(), 70000u);
  EXPECT_EQ(f.records(), (std::vector<Record>{{utDeleteInstalledFile, {kDest, "", "", ""}, 0x01}}));
  f.context->rollback.Commit();
  EXPECT_TRUE(f.temporaryFiles().empty());
}

TEST(LockedDestination, WithRestartReplaceTheNewFileWaitsForTheRestartUnderItsTemporaryName) {
  FileEntriesFixture f;
  f.writeData({{"new"}});
  f.addEntry(0, kDest, {Opt::IgnoreVersion, Opt::RestartReplace, Opt::RegisterServer});
  f.addExisting(kDest, "running", std::nullopt, kOurTime);
  f.system.lockedFiles.insert(FakeSystemApi::Norm(kDest));
  f.install();
  EXPECT_EQ(f.contents(kDest), "running");
  const std::vector<std::string> temporary = f.temporaryFiles();
  ASSERT_EQ(temporary.size(), 1u);
  // The new contents are complete under the temporary name while the destination still holds
  // "running"; the pending move joins the two.
  EXPECT_EQ(f.system.nodes[temporary[0]].contents, "new");
  EXPECT_TRUE(f.context->needsRestart);
  EXPECT_EQ(f.system.restartMoves,
            (std::vector<std::pair<std::string, std::string>>{{temporary[0], FakeSystemApi::Norm(kDest)}}));
  const std::vector<Record> records = f.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].typ, utDeleteInstalledFile);
  // 0x01 is there because the file existed and 0x10 because of RegisterServer; waiting for the
  // restart adds no flag of its own.
  EXPECT_EQ(records[0].extra, 0x01 | 0x10);
  // The record's second string holds the temporary name. It is normalised for the comparison
  // because the fake's node names are.
  EXPECT_EQ(FakeSystemApi::Norm(records[0].strings[1]), temporary[0]);
  // The one call is the "file" line that the retry test also sees ahead of its four waits.
  EXPECT_TRUE(f.ui.calls.size() == 1) << "no waiting with a restart to come";
  EXPECT_NE(std::find(f.lines.begin(), f.lines.end(),
                      "The existing file appears to be in use (32). Will replace on restart."),
            f.lines.end());
  EXPECT_EQ(f.lines.back(), "Will register the file (a DLL/OCX) later.");
  EXPECT_EQ(f.context->registrationQueue.size(), 1u);
}

TEST(LockedDestination, AReadOnlyFileWhoseAttributeStaysIsNotReplacedEvenWhereTheMoveWould) {
  // Wine's replacing move takes a read-only file; its deletion is refused,
  // and so is the replacement.
  FileEntriesFixture f;
  f.writeData({{"new"}});
  f.addEntry(0, kDest, {Opt::IgnoreVersion, Opt::OverwriteReadOnly});
  f.addExisting(kDest, "kept", std::nullopt, kOurTime, kFileAttributeReadOnly);
  // Makes the attribute change fail, so the file is still read-only when its deletion is tried and
  // refused with code 5.
  f.system.attributesFail.insert(FakeSystemApi::Norm(kDest));
  f.boxes.answers = {MsgBox::kIdIgnore};
  f.install();
  EXPECT_EQ(f.contents(kDest), "kept");
  EXPECT_NE(std::find(f.lines.begin(), f.lines.end(), "Failed to strip read-only attribute."), f.lines.end());
  // A read-only file that cannot be stripped goes through the same four retries as one in use,
  // then to the box answered with Ignore.
  EXPECT_EQ(std::count(f.lines.begin(), f.lines.end(), "The existing file appears to be in use (5). Retrying."), 4);
  EXPECT_TRUE(f.temporaryFiles().empty());
}

}  // namespace
