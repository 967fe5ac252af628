#include "setup/install/rollback_memory.h"

#include <exception>

#include "setup/foundation/log_file.h"

namespace {

void runLogged(const TRollbackMemory::TAction& action) {
  try {
    action();
  } catch (const std::exception& e) {
    LogLineFmt("Exception while restoring: %s", e.what());
  }
}

}  // namespace

void TRollbackMemory::Commit() {
  for (const TAction& commit : commits_) runLogged(commit);
  commits_.clear();
  restores_.clear();
  skipped_.clear();
}

void TRollbackMemory::Restore() {
  for (auto it = restores_.rbegin(); it != restores_.rend(); ++it) runLogged(*it);
  commits_.clear();
  restores_.clear();
  skipped_.clear();
}
