// The clock facet on POSIX: the tick count is the monotonic clock's
// milliseconds, cut to 32 bits as Windows's wraps.
#include <time.h>

#include <chrono>
#include <ctime>

#include "setup/foundation/log_clock.h"
#include "setup/foundation/real_system_api.h"

namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;

// Local minus UTC in seconds at the moment `seconds` since 1970 (UTC), as
// the C library knows the zone.
int64_t zoneOffsetAt(time_t seconds) {
  tm broken{};
  gmtime_r(&seconds, &broken);
  broken.tm_isdst = -1;
  return int64_t(seconds) - int64_t(mktime(&broken));
}

time_t unixSecondsOf(uint64_t fileTime) {
  return time_t((int64_t(fileTime) - kUnixEpochAsFileTime) / kFileTimeUnitsPerSecond);
}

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
  uint64_t LocalFileTimeToUtc(uint64_t localTime) override {
    return uint64_t(int64_t(localTime) - zoneOffsetAt(unixSecondsOf(localTime)) * kFileTimeUnitsPerSecond);
  }
  uint64_t UtcFileTimeToLocal(uint64_t utcTime) override {
    return uint64_t(int64_t(utcTime) + zoneOffsetAt(unixSecondsOf(utcTime)) * kFileTimeUnitsPerSecond);
  }
};
}  // namespace

SystemClock& RealSystemClock() {
  static PosixClock clock;
  return clock;
}
