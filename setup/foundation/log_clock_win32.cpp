// The log's local time on Windows.
#include <windows.h>

#include "setup/foundation/log_clock.h"

LogTime SystemLocalLogTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}
