// The clock's default local date: the seconds since 1970 as a civil date
// and time, with no time zone.
#include "host/core/host_clock.h"

LocalDateTime HostClock::LocalDateAndTime() {
  long long seconds = SecondsSince1970();
  long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  long long rest = seconds - days * 86400;
  // Days to a civil date (proleptic Gregorian), eras of 400 years.
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long dayOfEra = z - era * 146097;
  long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long long monthIndex = (5 * dayOfYear + 2) / 153;  // from March
  LocalDateTime now;
  now.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  now.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  now.year = static_cast<int>(yearOfEra + era * 400 + (now.month <= 2 ? 1 : 0));
  now.hour = static_cast<int>(rest / 3600);
  now.minute = static_cast<int>(rest / 60 % 60);
  now.second = static_cast<int>(rest % 60);
  return now;
}
