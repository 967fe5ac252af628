// The clock facet on Win32.
#include <windows.h>

#include "setup/foundation/log_clock.h"
#include "setup/foundation/real_system_api.h"

namespace {
class Win32Clock final : public SystemClock {
 public:
  LogTime LocalTime() override { return SystemLocalLogTime(); }
  TSystemTime LocalSystemTime() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
  }
  uint32_t TickCount() override { return GetTickCount(); }
  uint64_t LocalFileTimeToUtc(uint64_t localTime) override {
    FILETIME local = fileTimeOf(localTime), utc;
    return LocalFileTimeToFileTime(&local, &utc) ? valueOf(utc) : localTime;
  }
  uint64_t UtcFileTimeToLocal(uint64_t utcTime) override {
    FILETIME utc = fileTimeOf(utcTime), local;
    return FileTimeToLocalFileTime(&utc, &local) ? valueOf(local) : utcTime;
  }

 private:
  static FILETIME fileTimeOf(uint64_t value) { return FILETIME{DWORD(value), DWORD(value >> 32)}; }
  static uint64_t valueOf(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }
};
}  // namespace

SystemClock& RealSystemClock() {
  static Win32Clock clock;
  return clock;
}
