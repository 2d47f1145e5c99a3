// Tick arithmetic of the date-time axis as pure functions of numbers: tick
// units and multipliers, the step chosen for a range and an axis length,
// the grid of ticks laid from a reference date, and the label formats.
// Dates are OLE Automation dates (see ole_date.h).
#pragma once

#include <optional>
#include <string>

#include "movaris/chart/scale_math.h"

namespace movaris::chart {

enum DateTimeUnit { kSecondUnit = 0, kMinuteUnit = 1, kHourUnit = 2, kDayUnit = 3, kMonthUnit = 4, kYearUnit = 5 };

// Ticks every `multiplier` units.
struct DateTimeStep {
  int unit = kDayUnit;
  int multiplier = 1;
  bool operator==(const DateTimeStep&) const = default;
};

// Date-time ticks stand at least this many pixels apart when the step is automatic.
inline constexpr int kDateTimeHorizontalSpacing = 60;
inline constexpr int kDateTimeVerticalSpacing = 20;

// A step a caller may set: a unit of the table and a multiplier above zero.
bool is_valid_date_time_step(const DateTimeStep& step);

// The automatic step for the range and length of an axis. A zero or
// non-finite span keeps the unit with multiplier 1.
DateTimeStep automatic_date_time_step(const AxisScale& scale, int current_unit);

// The label format that goes with a unit ("%H:%M:%S" ... "%Y").
std::string automatic_date_time_format(int unit);

// The date `count` steps after (before, for a negative count) the date:
// whole seconds, minutes, hours and days are added to the day count,
// months and years are calendar months; the result is a whole second. NaN
// for an invalid step, or a date or result outside the accepted range.
double add_date_time_steps(double date, const DateTimeStep& step, long long count);

// The tick of the grid laid from the reference every step that belongs to
// the value: the reference plus the whole steps between the reference and
// the value, counted toward the reference, so after the reference the tick
// lies at or before the value and before the reference at or after it
// (to the second). NaN for an invalid step or date.
double date_time_grid_tick(double value, double reference, const DateTimeStep& step);

}  // namespace movaris::chart
