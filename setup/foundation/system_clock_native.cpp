// The clock facet on POSIX: the tick count is the monotonic clock's
// milliseconds, cut to 32 bits as Windows's wraps.
#include <chrono>

#include "setup/foundation/log_clock.h"
#include "setup/foundation/real_system_api.h"

namespace {
class PosixClock final : public SystemClock {
 public:
  LogTime LocalTime() override { return SystemLocalLogTime(); }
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
