// The log's local time on POSIX.
#include <time.h>

#include "setup/foundation/log_clock.h"

LogTime SystemLocalLogTime() {
  const time_t now = time(nullptr);
  struct tm local{};
  localtime_r(&now, &local);
  return {static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
          static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
          static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec)};
}
