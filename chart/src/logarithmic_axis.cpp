/*
 * Maps a logarithmic axis by passing the axis's current scale, minimum and maximum to the
 * log_scale helpers. Ticks start from first_tick_, which compute_first_tick must fill from the
 * minimum before first_tick_value or tick_values read it, and each next tick is one decade up.
 * When labels sit between ticks, the first tick drops a decade and each label is centred in its
 * decade. Scrolling and panning multiply both ends of the zoom range by one factor, so the number
 * of visible decades stays the same.
 */
#include "movaris/chart/logarithmic_axis.h"

#include <cmath>

#include "movaris/chart/log_scale.h"

namespace movaris::chart {

bool CChartLogarithmicAxis::has_positive_range() const { return has_log_range(minimum(), maximum()); }

double CChartLogarithmicAxis::screen_to_value(int pixel) const { return log_screen_to_value(scale(), pixel); }

int CChartLogarithmicAxis::value_to_screen(double value) const { return log_value_to_screen(scale(), value); }

double CChartLogarithmicAxis::first_tick_value() const {
  // With labels between ticks the start is one decade lower, so a first tick of 100 becomes 10.
  return labels_between_ticks() ? first_tick_ / 10 : first_tick_;
}

bool CChartLogarithmicAxis::next_tick_value(double current, double* next) const {
  *next = log_next_tick(current);
  // The next value is always written, even when it lies past the maximum and false is returned.
  return *next <= maximum();
}

int CChartLogarithmicAxis::tick_screen_position(double value) const { return value_to_screen(value); }

int CChartLogarithmicAxis::label_screen_position(double value) const {
  // Zero, negative and NaN values have no decade and take the plain tick position.
  if (!(value > 0)) return value_to_screen(value);
  const double decade = std::floor(std::log10(value));
  const int from = value_to_screen(std::pow(10.0, decade));
  const int to = value_to_screen(std::pow(10.0, decade + 1));
  // Halfway between the pixels of the value's decade and the next one: 350 is placed midway
  // between 100 and 1000, with the halving truncated toward zero.
  return from + (to - from) / 2;
}

std::string CChartLogarithmicAxis::tick_label(double value) const { return log_tick_label(value); }

void CChartLogarithmicAxis::compute_first_tick() { first_tick_ = log_first_tick(minimum()); }

std::vector<double> CChartLogarithmicAxis::tick_values() const {
  if (!has_positive_range()) return {};
  return log_tick_values(first_tick_value(), maximum());
}

void CChartLogarithmicAxis::values_to_exact_pixels(const double* values, std::size_t n, double* pixels) const {
  // When labels lie between ticks, or the range is not all positive, the base class's mapping is
  // used instead of the logarithmic one.
  if (labels_between_ticks() || !has_positive_range()) {
    CChartAxis::values_to_exact_pixels(values, n, pixels);
    return;
  }
  log_values_to_exact_pixels(scale(), values, n, pixels);
}

bool CChartLogarithmicAxis::shows_value(double value) const {
  return std::isfinite(value) && value > 0 && has_positive_range();
}

void CChartLogarithmicAxis::scroll_metrics(int* steps, int* position) const {
  double full_minimum = 0;
  double full_maximum = 0;
  series_extent(&full_minimum, &full_maximum);
  const ScrollMetrics metrics = log_scroll_metrics(minimum(), maximum(), full_minimum, full_maximum);
  *steps = metrics.steps;
  *position = metrics.position;
}

void CChartLogarithmicAxis::scroll_by_steps(int from, int to, bool backwards) {
  if (!has_positive_range()) return;
  // One step multiplies the range by a tenth of its ratio. For 1..1000 that is 1000^0.1, about
  // 1.995, and two steps give about 3.98, matching the step count from log_scroll_metrics.
  const double f = std::pow(std::pow(maximum() / minimum(), 0.1), to - from);
  // If pow overflows or underflows, the range is left unchanged.
  if (!std::isfinite(f) || !(f > 0)) return;
  if (backwards) {
    set_zoom_range(minimum() / f, maximum() / f);
  } else {
    set_zoom_range(minimum() * f, maximum() * f);
  }
}

void CChartLogarithmicAxis::pan_by_pixels(int from, int to) {
  if (!has_positive_range()) return;
  // Ratio of the values under the two pixels: dragging from 20 to 10 gives 2, and both ends of the
  // range double.
  const double r = screen_to_value(from) / screen_to_value(to);
  if (!std::isfinite(r) || !(r > 0)) return;
  set_zoom_range(minimum() * r, maximum() * r);
}

}  // namespace movaris::chart
