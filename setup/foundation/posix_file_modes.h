// Native builds only: the file modes as open(2) flags, for the file class
// and the files facet.
#pragma once

#include <fcntl.h>

#include "setup/foundation/system_files.h"

inline int PosixOpenFlags(FileCreateDisposition disposition, FileAccess access) {
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
  }
  switch (disposition) {
    case FileCreateDisposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileCreateDisposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileCreateDisposition::OpenExisting: break;
    case FileCreateDisposition::OpenAlways: flags |= O_CREAT; break;
    case FileCreateDisposition::TruncateExisting: flags |= O_TRUNC; break;
  }
  return flags;
}
