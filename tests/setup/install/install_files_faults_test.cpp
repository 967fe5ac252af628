// Every call of a file entry's installation failing in turn, and a cancel at
// each of its message loops: the destination is always the old file or the
// new one, never missing or cut short, no temporary file stays, and the
// rollback brings the old file back.
#include "setup/install/install_files.h"

#include <gtest/gtest.h>

#include "setup/uninstall/undo.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_files_fixture.h"
#include "tests/setup/uninstall/fake_undo_services.h"

namespace {

using namespace install_test;
using Opt = TSetupFileOption;

// Installs one entry of 100,000 bytes again and again, stopping it by a failing system call or a
// cancel, and checks the destination, the temporary files and the rollback after each stop. The
// hooks of a sweep share one fixture pointer: setUp refills it, and the operation, the checks and
// the fault source all go through that same variable. The cancel test runs its own loop and ends
// with the first install that completes. The last test injects no fault and undoes a finished
// install, first by its uninstall records and then by the context's rollback.
constexpr char kDest[] = "C:\\App\\Sub\\file.dll";
const std::string kNew(100000, 'n');  // more than one 64 KB piece
const std::string kOld = "old contents";

std::unique_ptr<FileEntriesFixture> makeSetup(bool existing, bool readOnly = false) {
  // Compressed once and then copied into each attempt's fixture. It has to be built before f,
  // because the fixture constructed last owns the message boxes and the log sink.
  static const std::unique_ptr<FileEntriesFixture> written = [] {
    auto f = std::make_unique<FileEntriesFixture>();
    f->writeData({{kNew}});
    return f;
  }();
  auto f = std::make_unique<FileEntriesFixture>();
  f->useDataOf(*written);
  f->addEntry(0, kDest, {Opt::IgnoreVersion, Opt::OverwriteReadOnly});
  if (existing) {
    // Without an existing file the folder Sub is missing too, so that install starts with no
    // folder for its destination.
    f->system.addDir("C:\\App\\Sub");
    f->addExisting(kDest, kOld, std::nullopt, kOurTime - kHour, readOnly ? kFileAttributeReadOnly : 0);
  }
  return f;
}

void expectOldOrNew(FileEntriesFixture& f, bool existing) {
  const std::string now = f.contents(kDest);
  if (existing) {
    // contents() gives "(missing)" for an absent path, which fails here when there was an old
    // file. The cut to 40 characters keeps a failure from printing 100,000 bytes.
    EXPECT_TRUE(now == kOld || now == kNew) << now.substr(0, 40);
  } else {
    EXPECT_TRUE(now == "(missing)" || now == kNew) << now.substr(0, 40);
  }
}

void expectRolledBack(FileEntriesFixture& f, bool existing) {
  f.context->rollback.Restore();
  // Nothing is asked of a new file here, since Restore by itself is not expected to delete it; the
  // last test also undoes the uninstall records for that.
  if (existing) EXPECT_EQ(f.contents(kDest), kOld);
  EXPECT_EQ(f.temporaryFiles(), std::vector<std::string>{});
}

FaultSource faultsOf(std::unique_ptr<FileEntriesFixture>& f) {
  // Looks the fixture up anew on each use, as setUp replaces the one the pointer holds between
  // attempts.
  return FakeSystemFaults([&]() -> FakeSystemApi& { return f->system; }, kErrorAccessDenied);
}

TEST(FileEntryFaults, EveryFailingCallLeavesTheOldFileOrTheNewOneAndTheRollbackBringsTheOldBack) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "plain");
    std::unique_ptr<FileEntriesFixture> f;
    FaultSweep sweep;
    sweep.setUp = [&] { f = makeSetup(true, readOnly); };
    sweep.operation = [&] { f->install(); };
    sweep.afterFailure = [&](const FaultAttempt&) {
      // Has to come before the rollback, which would hide a destination left missing or cut short.
      expectOldOrNew(*f, true);
      expectRolledBack(*f, true);
      // What the rollback restored is the file as it was, attributes too.
      EXPECT_EQ(f->system.nodes[FakeSystemApi::Norm(kDest)].attributes & kFileAttributeReadOnly,
                readOnly ? kFileAttributeReadOnly : 0u);
    };
    sweep.afterSuccess = [&] {
      EXPECT_EQ(f->contents(kDest), kNew);
      f->context->rollback.Commit();
      EXPECT_EQ(f->temporaryFiles(), std::vector<std::string>{});
    };
    EXPECT_GT(RunFaultSweep(faultsOf(f), sweep), 20u);
  }
}

TEST(FileEntryFaults, EveryFailingCallLeavesANewFileWholeOrNotThere) {
  std::unique_ptr<FileEntriesFixture> f;
  FaultSweep sweep;
  sweep.setUp = [&] { f = makeSetup(false); };
  sweep.operation = [&] { f->install(); };
  sweep.afterFailure = [&](const FaultAttempt&) {
    expectOldOrNew(*f, false);
    // No Restore comes first, so the failed install must have removed its temporary file itself.
    EXPECT_EQ(f->temporaryFiles(), std::vector<std::string>{});
  };
  sweep.afterSuccess = [&] { EXPECT_EQ(f->contents(kDest), kNew); };
  EXPECT_GT(RunFaultSweep(faultsOf(f), sweep), 20u);
}

TEST(FileEntryFaults, ACancelAtAnyMessageLoopLeavesNoTemporaryFileAndTheRollbackTheOldFile) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing" : "new");
    uint64_t loops = 0;
    for (uint64_t at = 1;; at++) {
      SCOPED_TRACE(at);
      std::unique_ptr<FileEntriesFixture> f = makeSetup(existing);
      f->ui.cancelAtMessageLoop = at;
      bool aborted = false;
      try {
        f->install();
      } catch (const EAbort&) {
        aborted = true;
      }
      // No abort means that at lies beyond the last message loop. If cancels at 1, 2 and 3 abort
      // and 4 does not, loops stays 3.
      if (!aborted) {
        EXPECT_EQ(f->contents(kDest), kNew);
        break;
      }
      loops = at;
      expectOldOrNew(*f, existing);
      expectRolledBack(*f, existing);
    }
    // Decompressing 100,000 bytes lets the windows answer at each piece.
    EXPECT_GE(loops, 2u);
  }
}

TEST(FileEntryRollback, AFileTwoEntriesWroteWhereThereWasNoneIsGoneAfterTheRollback) {
  FileEntriesFixture f;
  f.writeData({{"first"}, {"second"}});
  f.addEntry(0, "C:\\App\\twice.dll");
  f.addEntry(1, "C:\\App\\twice.dll", {Opt::IgnoreVersion});
  f.addExisting("C:\\App\\kept.dll", "before", std::nullopt, kOurTime);
  // This file goes from "before" to "second" to "first", so the rollback has to reach back past
  // the intermediate contents.
  f.addEntry(1, "C:\\App\\kept.dll", {Opt::IgnoreVersion});
  f.addEntry(0, "C:\\App\\kept.dll", {Opt::IgnoreVersion});
  f.install();
  EXPECT_EQ(f.contents("C:\\App\\twice.dll"), "second");
  EXPECT_EQ(f.contents("C:\\App\\kept.dll"), "first");

  FakeUndoServices undo(f.system);
  RollBackUninstallRecords(f.log, f.system.api(), undo,
                           [&](const TUninstallRecord& r) { return f.context->rollback.SkippedInRollback(r); });
  f.context->rollback.Restore();
  EXPECT_FALSE(f.system.exists("C:\\App\\twice.dll"));
  EXPECT_EQ(f.contents("C:\\App\\kept.dll"), "before");
  EXPECT_EQ(f.temporaryFiles(), std::vector<std::string>{});
}

}  // namespace
