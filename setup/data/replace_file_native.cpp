// Replacing a file with rename, which swaps the name over atomically.
#include <cerrno>
#include <cstdio>

#include "setup/data/replace_file.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/posix_errors.h"
#include "setup/foundation/redirection.h"

namespace {

uint32_t injectedFault = 0;

}  // namespace

void FailNextFileReplace(uint32_t code) { injectedFault = code; }

bool ReplaceFileRedir(bool redirectionOff, const std::string& from, const std::string& to) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  if (injectedFault != 0) {
    SetLastErrorCode(injectedFault);
    injectedFault = 0;
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    SetLastErrorCode(error == ENOENT ? MissingNameError(from) : WindowsErrorFromErrno(error));
    return false;
  }
  return true;
}
