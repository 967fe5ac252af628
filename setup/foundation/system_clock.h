// The clock: the local time the log writes, the local time as the uninstall
// log stores it, and a millisecond tick count for timeouts, which wraps as the
// system's does.
#pragma once

#include <array>
#include <cstdint>

struct LogTime {
  unsigned year, month, day, hour, minute, second;
};

// A Windows SYSTEMTIME: the fields in its order (dayOfWeek 0 = Sunday).
struct TSystemTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
  bool operator==(const TSystemTime&) const = default;
};

// The 16 bytes of the structure, each field little-endian, as records keep it.
std::array<uint8_t, 16> SystemTimeBytes(const TSystemTime& time);

class SystemClock {
 public:
  virtual ~SystemClock() = default;
  virtual LogTime LocalTime() = 0;
  virtual TSystemTime LocalSystemTime() = 0;
  virtual uint32_t TickCount() = 0;
  // File times (100-ns units since 1601) between the local zone and UTC, as
  // the system converts them; a time it cannot convert comes back as it is.
  virtual uint64_t LocalFileTimeToUtc(uint64_t localTime) = 0;
  virtual uint64_t UtcFileTimeToLocal(uint64_t utcTime) = 0;
};
