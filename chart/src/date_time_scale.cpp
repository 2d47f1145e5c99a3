#include "movaris/chart/date_time_scale.h"

#include <cmath>
#include <cstdlib>

#include "movaris/chart/ole_date.h"

namespace movaris::chart {

namespace {

constexpr long long kSecondsPerDay = 86400;

long long unit_seconds(int unit) {
  switch (unit) {
    case kSecondUnit:
      return 1;
    case kMinuteUnit:
      return 60;
    case kHourUnit:
      return 3600;
    default:
      return kSecondsPerDay;
  }
}

// Counts are truncated toward zero to a whole number of multipliers.
long long whole_multiples(long long count, int multiplier) { return count / multiplier * multiplier; }

}  // namespace

bool is_valid_date_time_step(const DateTimeStep& step) {
  return step.unit >= kSecondUnit && step.unit <= kYearUnit && step.multiplier > 0;
}

DateTimeStep automatic_date_time_step(const AxisScale& scale, int current_unit) {
  const double span = scale.maximum - scale.minimum;
  if (scale.maximum == scale.minimum || !std::isfinite(span)) return {current_unit, 1};
  const int spacing = scale.horizontal ? kDateTimeHorizontalSpacing : kDateTimeVerticalSpacing;
  const int n = std::max(1, std::abs((scale.end - scale.start) / spacing));
  // The span of one tick plus half a second, in whole units of each size.
  const double seconds = span / n * kSecondsPerDay + 0.5;
  const double s = std::trunc(seconds);
  const double mi = std::trunc(seconds / 60);
  const double h = std::trunc(seconds / 3600);
  const double d = std::trunc(seconds / kSecondsPerDay);
  if (s < 60) {
    if (s <= 2) return {kSecondUnit, 1};
    if (s <= 5) return {kSecondUnit, 5};
    if (s <= 10) return {kSecondUnit, 10};
    if (s <= 30) return {kSecondUnit, 30};
    return {kMinuteUnit, 1};
  }
  if (mi < 60) {
    if (mi <= 2) return {kMinuteUnit, 2};
    if (mi <= 5) return {kMinuteUnit, 5};
    if (mi <= 10) return {kMinuteUnit, 10};
    if (mi <= 30) return {kMinuteUnit, 30};
    return {kHourUnit, 1};
  }
  if (h < 24) {
    if (h <= 2) return {kHourUnit, 2};
    if (h <= 6) return {kHourUnit, 6};
    if (h <= 12) return {kHourUnit, 12};
    return {kDayUnit, 1};
  }
  if (d < 31) {
    if (d <= 2) return {kDayUnit, 2};
    if (d <= 7) return {kDayUnit, 7};
    return {kMonthUnit, 1};
  }
  if (d >= 365) {
    // Ranges beyond the accepted dates give more years than there are; the int stays in range.
    return {kYearUnit, static_cast<int>(std::min(d, 1e9) / 365) + 1};
  }
  if (d <= 62) return {kMonthUnit, 2};
  if (d <= 124) return {kMonthUnit, 4};
  if (d <= 186) return {kMonthUnit, 6};
  return {kYearUnit, 1};
}

std::string automatic_date_time_format(int unit) {
  switch (unit) {
    case kSecondUnit:
      return "%H:%M:%S";
    case kMinuteUnit:
      return "%H:%M";
    case kHourUnit:
      return "%H:00";
    case kDayUnit:
      return "%d %b";
    case kMonthUnit:
      return "%b %Y";
    default:
      return "%Y";
  }
}

double add_date_time_steps(double date, const DateTimeStep& step, long long count) {
  if (!is_valid_date_time_step(step) || !std::isfinite(date)) return std::nan("");
  // Counted in doubles: a step count beyond the accepted dates must not overflow on its way out.
  const double units = static_cast<double>(count) * step.multiplier;
  if (step.unit == kMonthUnit || step.unit == kYearUnit) {
    const double months = step.unit == kYearUnit ? units * 12 : units;
    if (std::fabs(months) > 12.0 * 10000) return std::nan("");
    return add_months(date, static_cast<long long>(months));
  }
  const double moved = date + units * static_cast<double>(unit_seconds(step.unit)) / kSecondsPerDay;
  // Back on the whole second, so ticks reached by steps meet the dates
  // made from calendar parts (a range ending at midnight shows its tick).
  const std::optional<DateTimeParts> parts = ole_to_parts(moved);
  return parts ? parts_to_ole(*parts).value_or(moved) : std::nan("");
}

double date_time_grid_tick(double value, double reference, const DateTimeStep& step) {
  if (!is_valid_date_time_step(step)) return std::nan("");
  const std::optional<DateTimeParts> v = ole_to_parts(value);
  const std::optional<DateTimeParts> r = ole_to_parts(reference);
  if (!v || !r) return std::nan("");
  long long units;
  if (step.unit == kMonthUnit) {
    units = 12LL * (v->year - r->year) + (v->month - r->month);
  } else if (step.unit == kYearUnit) {
    units = v->year - r->year;
  } else {
    // Whole seconds first: a tick a rounding error short of its value still counts.
    const long long seconds = std::llround((value - reference) * kSecondsPerDay);
    units = seconds / unit_seconds(step.unit);
  }
  return add_date_time_steps(reference, {step.unit, 1}, whole_multiples(units, step.multiplier));
}

}  // namespace movaris::chart
