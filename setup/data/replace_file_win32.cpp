// Replacing a file with MoveFileEx, which swaps the name over in one call.
#include "setup/data/replace_file.h"

#include "setup/foundation/file_ops.h"

namespace {

uint32_t injectedFault = 0;

}  // namespace

void FailNextFileReplace(uint32_t code) { injectedFault = code; }

bool ReplaceFileRedir(bool redirectionOff, const std::string& from, const std::string& to) {
  if (injectedFault != 0) {
    SetLastErrorCode(injectedFault);
    injectedFault = 0;
    return false;
  }
  return MoveFileExRedir(redirectionOff, from, to.c_str(), kMoveFileReplaceExisting);
}
