// Dates of the date-time axis: OLE Automation dates (days since
// 30 December 1899, the fraction being the time of day), their calendar
// parts, calendar-month steps and strftime-style labels in the C locale.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace movaris::chart {

// Calendar parts of a date, to the whole second.
struct DateTimeParts {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const DateTimeParts&) const = default;
};

// The dates the conversions accept: 1 January 100 to 31 December 9999.
inline constexpr double kOleDateMinimum = -657434.0;
inline constexpr double kOleDateLimit = 2958466.0;  // first day after the last one

// The calendar parts of a date, rounded to the nearest second; nothing for
// a date outside the accepted range or not finite. Before the epoch the
// whole part counts days backwards and the fraction still runs forward
// through the day (-1.25 is 29 December 1899, 06:00).
std::optional<DateTimeParts> ole_to_parts(double date);
// The date of calendar parts; nothing for parts that name no date in the
// accepted range (month 13, 30 February, 24:00 ...).
std::optional<double> parts_to_ole(const DateTimeParts& parts);
std::optional<double> ole_date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The date n calendar months later (n may be negative): same day and time
// of day; a day the target month lacks becomes its last day (31 January
// plus one month is 29 February 2000). NaN when the date or the result is
// outside the accepted range.
double add_months(double date, long long months);

// The date formatted by an strftime-style format in the C locale, whatever
// the desktop's locale; empty for a date outside the accepted range.
std::string format_ole_date(double date, const std::string& format);

}  // namespace movaris::chart
