// The clock facet on POSIX: the tick count is the monotonic clock's
// milliseconds, cut to 32 bits as Windows's wraps.
#include <time.h>

#include <chrono>

#include "setup/foundation/log_clock.h"
#include "setup/foundation/real_system_api.h"

namespace {
class PosixClock final : public SystemClock {
 public:
  LogTime LocalTime() override { return SystemLocalLogTime(); }
  TSystemTime LocalSystemTime() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local{};
    localtime_r(&now.tv_sec, &local);
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_wday),        static_cast<uint16_t>(local.tm_mday),
            static_cast<uint16_t>(local.tm_hour),        static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(local.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
  }
  uint32_t TickCount() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
};
}  // namespace

SystemClock& RealSystemClock() {
  static PosixClock clock;
  return clock;
}
