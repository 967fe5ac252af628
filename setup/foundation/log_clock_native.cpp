// The log's local time on POSIX.
#include <time.h>

#include "setup/foundation/log_clock.h"

LogTime SystemLocalLogTime() {
  // The clock the clock facet reads: time() may come from a coarser one that
  // is still in the previous second.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local{};
  localtime_r(&now.tv_sec, &local);
  return {static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
          static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
          static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec)};
}
