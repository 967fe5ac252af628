// The stored form of the clock's local time.
#include "setup/foundation/system_clock.h"

std::array<uint8_t, 16> SystemTimeBytes(const TSystemTime& time) {
  const uint16_t fields[8] = {time.year, time.month,  time.dayOfWeek, time.day,
                              time.hour, time.minute, time.second,    time.milliseconds};
  std::array<uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(fields[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
  }
  return bytes;
}
