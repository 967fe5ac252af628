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
};
}  // namespace

SystemClock& RealSystemClock() {
  static Win32Clock clock;
  return clock;
}
