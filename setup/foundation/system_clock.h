// The clock: the local time the log writes, and a millisecond tick count for
// timeouts, which wraps as the system's does.
#pragma once

#include <cstdint>

struct LogTime {
  unsigned year, month, day, hour, minute, second;
};

class SystemClock {
 public:
  virtual ~SystemClock() = default;
  virtual LogTime LocalTime() = 0;
  virtual uint32_t TickCount() = 0;
};
