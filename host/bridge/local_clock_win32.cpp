// The local date and time on Win32, read in one call.
#include <windows.h>

#include "host/bridge/win32_system_win32.h"

LocalDateTime Win32SystemBase::LocalDateAndTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}
