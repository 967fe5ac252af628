/*
 * Turns a count of 100-ns units into calendar fields and then into the text the log prints.
 * FileTimeFields splits the count into whole days and the second of the day, civilFromDays makes a
 * date of the days, and FileTimeLogText formats the result.
 */
#include "setup/install/file_time_text.h"

#include <cstdio>

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kSecondsPerDay = 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysFrom1601To1970 = 134774;

// The civil date of a day count since 1970-01-01 (Howard Hinnant's
// algorithm, exact over the whole proleptic Gregorian calendar).
void civilFromDays(int64_t days, unsigned& year, unsigned& month, unsigned& day) {
  // Moves day 0 to 0000-03-01, so a leap day ends its year. Day 0 of 1970 becomes 719468: era 4,
  // dayOfEra 135080, yearOfEra 369, dayOfYear 306, shiftedMonth 10, hence 1 January, and the year
  // is 369 + 1600 + 1 = 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = unsigned(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = unsigned(int64_t(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::optional<TFileTimeFields> FileTimeFields(uint64_t fileTime) {
  if ((fileTime >> 63) != 0) return std::nullopt;
  const uint64_t seconds = fileTime / kTicksPerSecond;
  TFileTimeFields fields;
  // The remainder below a second is cut to milliseconds, not rounded.
  fields.milliseconds = unsigned(fileTime % kTicksPerSecond / 10000);
  const uint64_t secondOfDay = seconds % kSecondsPerDay;
  fields.time.hour = unsigned(secondOfDay / 3600);
  fields.time.minute = unsigned(secondOfDay % 3600 / 60);
  fields.time.second = unsigned(secondOfDay % 60);
  // Signed, because dates before 1970 give a negative day count.
  civilFromDays(int64_t(seconds / kSecondsPerDay) - kDaysFrom1601To1970, fields.time.year, fields.time.month,
                fields.time.day);
  return fields;
}

std::string FileTimeLogText(uint64_t localFileTime) {
  const std::optional<TFileTimeFields> fields = FileTimeFields(localFileTime);
  if (!fields) return "(invalid)";
  char text[64];
  std::snprintf(text, sizeof text, "%.4u-%.2u-%.2u %.2u:%.2u:%.2u.%.3u", fields->time.year, fields->time.month,
                fields->time.day, fields->time.hour, fields->time.minute, fields->time.second, fields->milliseconds);
  return text;
}
