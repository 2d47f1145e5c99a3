#include "movaris/chart/standard_axis.h"

namespace movaris::chart {

double CChartStandardAxis::first_tick_value() const {
  return labels_between_ticks() ? first_tick_ - tick_.step : first_tick_;
}

bool CChartStandardAxis::next_tick_value(double current, double* next) const {
  if (tick_.step == 0.0) return false;
  *next = current + tick_.step;
  return *next <= maximum();
}

int CChartStandardAxis::tick_screen_position(double value) const { return value_to_screen(value); }

int CChartStandardAxis::label_screen_position(double value) const {
  return value_to_screen(between_ticks_value(value, tick_.step));
}

std::string CChartStandardAxis::tick_label(double value) const { return chart::tick_label(value, tick_.decimals); }

void CChartStandardAxis::compute_tick_step() {
  if (automatic_tick_step()) tick_ = chart::automatic_tick_step(scale(), tick_);
}

void CChartStandardAxis::compute_first_tick() { first_tick_ = chart::first_tick(minimum(), tick_.step); }

std::vector<double> CChartStandardAxis::tick_values() const {
  return chart::tick_values(first_tick_value(), tick_.step, maximum());
}

void CChartStandardAxis::values_to_pixels(const double* values, std::size_t n, int* pixels) const {
  if (labels_between_ticks()) {
    CChartAxis::values_to_pixels(values, n, pixels);
    return;
  }
  // The same map value_to_screen() uses, set up once.
  LinearPixelMap(scale()).map(values, n, pixels);
}

bool CChartStandardAxis::set_tick_increment(bool automatic, double step) {
  if (automatic) {
    set_automatic_tick_step(true);
    return true;
  }
  const std::optional<TickStep> manual = manual_tick_step(step);
  if (!manual) return false;
  set_automatic_tick_step(false);
  tick_ = *manual;
  return true;
}

}  // namespace movaris::chart
