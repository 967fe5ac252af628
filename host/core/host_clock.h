// The clock: the local time of the activity log, the seconds that name a
// package's work folder, and the local date and time that stamp media names.
#pragma once

struct LocalTime {
  int hour = 0;  // 0-23
  int minute = 0;
  int second = 0;
};

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;   // 0-23
  int minute = 0;
  int second = 0;
};

class HostClock {
 public:
  virtual ~HostClock() = default;

  virtual LocalTime Now() = 0;
  // Whole seconds since 1970, UTC.
  virtual long long SecondsSince1970() = 0;
  // Date and time read at one instant, so a name stamped at midnight never
  // mixes two days. The default takes SecondsSince1970 as the local time.
  virtual LocalDateTime LocalDateAndTime();
};
