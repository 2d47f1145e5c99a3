/*
 * Converts between OLE dates and calendar parts, adds months and formats dates. An OLE date is a
 * count of days since 30 December 1899, and its fraction is the time of day. Before the epoch the
 * fraction is read by its absolute value, so the day and the time count in opposite directions.
 * add_months and format_ole_date both go through ole_to_parts. add_months converts back with
 * parts_to_ole, and format_ole_date fills a std::tm for strftime_l in the C locale.
 */
#include "movaris/chart/ole_date.h"

#include <locale.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace movaris::chart {

namespace {

namespace chr = std::chrono;

// Day zero of the OLE count.
constexpr chr::sys_days kOleEpoch = chr::year{1899} / chr::December / 30;
constexpr long long kSecondsPerDay = 86400;

// The C locale, made once; strftime_l keeps month and day names English
// whatever locale QApplication took from the environment.
locale_t c_locale() {
  // A function-local static is initialised once, even across threads, and this locale is never
  // freed.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::optional<DateTimeParts> ole_to_parts(double date) {
  // Dates outside kOleDateMinimum up to kOleDateLimit, and any non-finite value, give no parts.
  if (!std::isfinite(date) || date < kOleDateMinimum || date >= kOleDateLimit) return std::nullopt;
  const double whole = std::trunc(date);
  long long days = static_cast<long long>(whole);
  // -1.25 gives days -1 and 21600 seconds, which is 29 December 1899 at 06:00.
  long long seconds = std::llround(std::fabs(date - whole) * kSecondsPerDay);
  // 0.9999999 rounds to 86400 seconds, so it becomes day 1 at 00:00:00.
  if (seconds >= kSecondsPerDay) {
    // Rounded up to midnight: the next calendar day, on either side of the epoch.
    seconds -= kSecondsPerDay;
    ++days;
  }
  const chr::year_month_day ymd{kOleEpoch + chr::days{days}};
  DateTimeParts parts;
  parts.year = static_cast<int>(ymd.year());
  parts.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  parts.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  parts.hour = static_cast<int>(seconds / 3600);
  parts.minute = static_cast<int>(seconds / 60 % 60);
  parts.second = static_cast<int>(seconds % 60);
  // The year is checked after the conversion, because a date just under the limit can round up
  // into year 10000.
  if (parts.year > 9999) return std::nullopt;
  return parts;
}

std::optional<double> parts_to_ole(const DateTimeParts& p) {
  // Days up to 31 pass here; the ok() check below rejects days the month lacks, such as 31 April.
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31) return std::nullopt;
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59) {
    return std::nullopt;
  }
  const chr::year_month_day ymd{chr::year{p.year}, chr::month{static_cast<unsigned>(p.month)},
                                chr::day{static_cast<unsigned>(p.day)}};
  if (!ymd.ok()) return std::nullopt;
  const long long days = (chr::sys_days{ymd} - kOleEpoch).count();
  const double time = static_cast<double>(p.hour * 3600 + p.minute * 60 + p.second) / kSecondsPerDay;
  // Negative days subtract the time, mirroring how ole_to_parts reads the fraction.
  return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

std::optional<double> ole_date(int year, int month, int day, int hour, int minute, int second) {
  return parts_to_ole({year, month, day, hour, minute, second});
}

double add_months(double date, long long months) {
  const std::optional<DateTimeParts> parts = ole_to_parts(date);
  // Anything beyond this leaves the accepted years anyway.
  constexpr long long kMonthLimit = 12LL * 10000;
  if (!parts || months > kMonthLimit || months < -kMonthLimit) return std::nan("");
  // A month index counted from year 0. November 2023 plus 3 gives 2023*12+10+3 = 24289, which is
  // year 2024 and month 2.
  const long long index = parts->year * 12LL + (parts->month - 1) + months;
  DateTimeParts moved = *parts;
  // Floor division, so that negative indexes still give a month from 1 to 12.
  moved.year = static_cast<int>(index >= 0 ? index / 12 : -((-index + 11) / 12));
  moved.month = static_cast<int>(index - moved.year * 12LL) + 1;
  if (moved.year < 100 || moved.year > 9999) return std::nan("");
  const chr::year_month_day_last last{chr::year{moved.year},
                                      chr::month_day_last{chr::month{static_cast<unsigned>(moved.month)}}};
  // The day is clamped to the target month's last day: 31 January plus one month gives 28 or 29
  // February.
  moved.day = std::min(moved.day, static_cast<int>(static_cast<unsigned>(last.day())));
  // The time of day carries over unchanged.
  return parts_to_ole(moved).value_or(std::nan(""));
}

std::string format_ole_date(double date, const std::string& format) {
  const std::optional<DateTimeParts> parts = ole_to_parts(date);
  if (!parts || format.empty()) return {};
  const chr::sys_days day = chr::year{parts->year} / parts->month / parts->day;
  const chr::year_month_day ymd{day};
  std::tm tm{};
  tm.tm_year = parts->year - 1900;
  tm.tm_mon = parts->month - 1;
  tm.tm_mday = parts->day;
  tm.tm_hour = parts->hour;
  tm.tm_min = parts->minute;
  tm.tm_sec = parts->second;
  // Weekday and day of year come from chrono, so formats such as %a and %j work without calling
  // mktime.
  tm.tm_wday = static_cast<int>(chr::weekday{day}.c_encoding());
  // tm_yday counts from 0 for 1 January.
  tm.tm_yday = static_cast<int>((day - chr::sys_days{ymd.year() / chr::January / 1}).count());
  tm.tm_isdst = 0;
  // strftime reports 0 both for a buffer too small and for an empty
  // result, so the buffer grows a few times and then gives up.
  for (std::size_t size = 64; size <= 16384; size *= 4) {
    std::vector<char> buffer(size);
    const std::size_t n = strftime_l(buffer.data(), buffer.size(), format.c_str(), &tm, c_locale());
    if (n > 0) return std::string(buffer.data(), n);
  }
  return {};
}

}  // namespace movaris::chart
