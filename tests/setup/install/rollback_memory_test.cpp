#include "setup/install/rollback_memory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "setup/uninstall/uninstall_log.h"

namespace {

TEST(RollbackMemory, RestoresRunNewestFirstAndOneThatFailsDoesNotStopTheOthers) {
  TRollbackMemory memory;
  std::vector<std::string> done;
  memory.AddRestore([&] { done.push_back("first"); });
  memory.AddRestore([&] { throw std::runtime_error("gone"); });
  memory.AddRestore([&] { done.push_back("third"); });
  memory.AddCommit([&] { done.push_back("commit"); });
  memory.Restore();
  EXPECT_EQ(done, (std::vector<std::string>{"third", "first"}));
  memory.Commit();  // forgotten: nothing runs twice, and no commit after a rollback
  EXPECT_EQ(done.size(), 2u);
}

TEST(RollbackMemory, CommitRunsTheCommitActionsInOrderAndForgetsTheRestores) {
  TRollbackMemory memory;
  std::vector<std::string> done;
  memory.AddCommit([&] { done.push_back("a"); });
  memory.AddCommit([&] { done.push_back("b"); });
  memory.AddRestore([&] { done.push_back("restore"); });
  memory.Commit();
  memory.Restore();
  EXPECT_EQ(done, (std::vector<std::string>{"a", "b"}));
}

TEST(RollbackMemory, SkipsOnlyTheRecordsItWasToldOf) {
  TUninstallLog::TRecordList records;
  records.push_back({utRegRemoveValue, 0, ""});
  records.push_back({utRegRemoveValue, 0, ""});
  TRollbackMemory memory;
  memory.SkipInRollback(records.back());
  EXPECT_FALSE(memory.SkippedInRollback(records.front()));
  EXPECT_TRUE(memory.SkippedInRollback(records.back()));
}

}  // namespace
