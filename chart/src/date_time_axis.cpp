/*
 * Places and labels the ticks of a date axis whose values count days, on a grid anchored at a
 * reference tick that starts as the date ole_date builds for 1 January 2000. compute_tick_step
 * picks the step first. compute_first_tick then snaps the minimum onto the grid and, when the
 * format is automatic, picks a label format from the step's unit. first_tick_value and
 * next_tick_value walk that grid one step at a time up to the maximum. Labels sit midway between a
 * tick and the next one.
 */
#include "movaris/chart/date_time_axis.h"

#include <cmath>

#include "movaris/chart/ole_date.h"

namespace movaris::chart {

CChartDateTimeAxis::CChartDateTimeAxis() : reference_tick_(*ole_date(2000, 1, 1)) {}

double CChartDateTimeAxis::first_tick_value() const {
  // With labels between ticks, month and year walks begin one step before the minimum's grid tick;
  // every other unit begins on it.
  if (labels_between_ticks() && (step_.unit == kMonthUnit || step_.unit == kYearUnit)) {
    return add_date_time_steps(first_tick_, step_, -1);
  }
  return first_tick_;
}

bool CChartDateTimeAxis::next_tick_value(double current, double* next) const {
  if (maximum() == minimum()) return false;
  *next = add_date_time_steps(current, step_, 1);
  // The step is taken before the check, so *next is written even when false is returned, and a
  // tick exactly on the maximum is kept.
  return *next <= maximum();
}

int CChartDateTimeAxis::tick_screen_position(double value) const { return value_to_screen(value); }

int CChartDateTimeAxis::label_screen_position(double value) const {
  const double tick = date_time_grid_tick(value, reference_tick_, step_);
  const int from = value_to_screen(tick);
  const int to = value_to_screen(add_date_time_steps(tick, step_, 1));
  // The label is centred on the span from the value's grid tick to one step later. For example,
  // ticks at screen 100 and 160 put it at 100 + 60 / 2 = 130.
  return from + (to - from) / 2;
}

std::string CChartDateTimeAxis::tick_label(double value) const { return format_ole_date(value, tick_format_); }

void CChartDateTimeAxis::compute_tick_step() {
  // Only an automatic step is recomputed, and it keeps the current unit when the range is empty or
  // not finite. A step set by set_tick_increment stays as it is.
  if (automatic_tick_step()) step_ = automatic_date_time_step(scale(), step_.unit);
}

void CChartDateTimeAxis::compute_first_tick() {
  // This depends on step_, so it belongs after compute_tick_step.
  first_tick_ = date_time_grid_tick(minimum(), reference_tick_, step_);
  if (automatic_format_) tick_format_ = automatic_date_time_format(step_.unit);
}

std::vector<double> CChartDateTimeAxis::tick_values() const {
  // An invalid minimum or step makes the grid tick NaN. The list is then empty rather than walked
  // from NaN.
  if (!std::isfinite(first_tick_value())) return {};
  return CChartAxis::tick_values();
}

bool CChartDateTimeAxis::set_tick_increment(bool automatic, int unit, int multiplier) {
  if (automatic) {
    set_automatic_tick_step(true);
    return true;
  }
  const DateTimeStep step{unit, multiplier};
  // An invalid unit, or a multiplier of zero or less, returns false before anything changes, so
  // the mode and step_ stay as they were.
  if (!is_valid_date_time_step(step)) return false;
  set_automatic_tick_step(false);
  step_ = step;
  return true;
}

void CChartDateTimeAxis::set_tick_format(bool automatic, const std::string& format) {
  automatic_format_ = automatic;
  tick_format_ = format;
  request_redraw();
}

bool CChartDateTimeAxis::set_reference_tick(double date) {
  // Only a date that ole_to_parts can split into calendar parts is taken; any other returns false
  // and keeps the old reference.
  if (!ole_to_parts(date)) return false;
  reference_tick_ = date;
  request_redraw();
  return true;
}

}  // namespace movaris::chart
