// The date-time axis: values are OLE Automation dates (ole_date.h), ticks
// stand on a grid of whole seconds, minutes, hours, days, calendar months
// or years laid from a reference date, and labels are the dates formatted
// strftime-style in the C locale. Layout, drawing, ranges, zoom and
// scrolling are those of every axis.
#pragma once

#include <string>
#include <vector>

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/date_time_scale.h"
#include "movaris/chart/ole_date.h"

namespace movaris::chart {

class CChartDateTimeAxis : public CChartAxis {
 public:
  CChartDateTimeAxis();

  double first_tick_value() const override;
  bool next_tick_value(double current, double* next) const override;
  int tick_screen_position(double value) const override;
  int label_screen_position(double value) const override;
  std::string tick_label(double value) const override;
  void compute_tick_step() override;
  void compute_first_tick() override;
  // None while the minimum is no date the conversions accept.
  std::vector<double> tick_values() const override;

  // Automatic: the step follows the range and the axis length. Manual: a
  // unit of DateTimeUnit and a multiplier above zero; anything else is
  // refused, nothing changes and the result is false. No redraw.
  bool set_tick_increment(bool automatic, int unit, int multiplier);
  // Automatic: the format follows the unit at the next layout.
  void set_tick_format(bool automatic, const std::string& format);
  // Ticks lie a whole number of steps from this date. A date the
  // conversions do not accept is refused and the result is false.
  bool set_reference_tick(double date);

  DateTimeStep tick_step() const { return step_; }
  const std::string& tick_format() const { return tick_format_; }
  bool automatic_format() const { return automatic_format_; }
  double first_tick() const { return first_tick_; }
  double reference_tick() const { return reference_tick_; }

 private:
  std::string tick_format_;
  bool automatic_format_ = true;
  DateTimeStep step_{kDayUnit, 1};
  double first_tick_ = 0.0;
  double reference_tick_;
};

}  // namespace movaris::chart
