// The file modes as CreateFileA takes them, for the file class and the
// files facet.
#pragma once

#include <windows.h>

#include "setup/foundation/system_files.h"

inline DWORD CreationDispositionOf(FileCreateDisposition disposition) {
  switch (disposition) {
    case FileCreateDisposition::CreateAlways: return CREATE_ALWAYS;
    case FileCreateDisposition::CreateNew: return CREATE_NEW;
    case FileCreateDisposition::OpenExisting: return OPEN_EXISTING;
    case FileCreateDisposition::OpenAlways: return OPEN_ALWAYS;
    case FileCreateDisposition::TruncateExisting: return TRUNCATE_EXISTING;
  }
  return OPEN_EXISTING;
}

inline DWORD DesiredAccessOf(FileAccess access) {
  switch (access) {
    case FileAccess::Read: return GENERIC_READ;
    case FileAccess::Write: return GENERIC_WRITE;
    case FileAccess::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

inline DWORD ShareModeOf(FileSharing sharing) {
  switch (sharing) {
    case FileSharing::None: return 0;
    case FileSharing::Read: return FILE_SHARE_READ;
    case FileSharing::Write: return FILE_SHARE_WRITE;
    case FileSharing::ReadWrite: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return 0;
}
