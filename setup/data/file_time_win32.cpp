// File times through the system's file time calls.
#include <windows.h>

#include "setup/data/file_time.h"
#include "setup/foundation/redirection.h"

bool SetFileLastWriteTimeRedir(bool redirectionOff, const std::string& fileName, uint64_t fileTime) {
  HANDLE handle;
  {
    TRedirectionScope scope(redirectionOff);
    if (scope.Failed()) return false;
    handle = CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILETIME time;
  time.dwLowDateTime = DWORD(fileTime);
  time.dwHighDateTime = DWORD(fileTime >> 32);
  const bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
  const DWORD error = GetLastError();
  CloseHandle(handle);
  SetLastError(error);
  return set;
}

uint64_t LocalFileTimeToUtc(uint64_t localTime) {
  FILETIME local, utc;
  local.dwLowDateTime = DWORD(localTime);
  local.dwHighDateTime = DWORD(localTime >> 32);
  if (!LocalFileTimeToFileTime(&local, &utc)) return localTime;
  return uint64_t(utc.dwHighDateTime) << 32 | utc.dwLowDateTime;
}
