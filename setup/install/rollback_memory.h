// What a failed installation must bring back, kept in memory only: the
// uninstall log says how to undo the installation for good, which is not
// always how to undo a half-done one. A file that was replaced waits under a
// temporary name until the step commits; a key, value or INI entry that
// existed before is not deleted by the rollback, and what it held comes back.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

struct TUninstallRecord;

class TRollbackMemory {
 public:
  using TAction = std::function<void()>;

  // A record the rollback passes over; the real uninstall still runs it.
  void SkipInRollback(const TUninstallRecord& record) { skipped_.insert(&record); }
  bool SkippedInRollback(const TUninstallRecord& record) const { return skipped_.count(&record) != 0; }

  // Brings one thing back as it was; run by Restore after the log's records,
  // newest first. Actions should not raise; one that does is logged and the
  // others still run.
  void AddRestore(TAction restore) { restores_.push_back(std::move(restore)); }
  // Runs at commit (deleting a kept old file, say); same rules.
  void AddCommit(TAction commit) { commits_.push_back(std::move(commit)); }

  // The step committed: the commit actions run in order, and everything is
  // forgotten.
  void Commit();
  // The step failed: the restore actions run newest first, and everything is
  // forgotten.
  void Restore();

 private:
  std::unordered_set<const TUninstallRecord*> skipped_;
  std::vector<TAction> restores_;
  std::vector<TAction> commits_;
};
