// Free disk space outside Windows; there is no restart or file protection here.
#include <sys/statvfs.h>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/redirection.h"
#include "setup/foundation/system_services.h"

bool GetSpaceOnDisk(bool redirectionOff, const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
  TRedirectionScope scope(redirectionOff);
  if (scope.Failed()) return false;
  struct statvfs st;
  if (statvfs(path.c_str(), &st) != 0) {
    SetLastErrorCode(kErrorPathNotFound);
    return false;
  }
  freeBytes = uint64_t(st.f_bavail) * st.f_frsize;
  totalBytes = uint64_t(st.f_blocks) * st.f_frsize;
  return true;
}
