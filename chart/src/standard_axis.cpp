/*
 * Implements a numeric axis with ticks a fixed step apart. The step is computed automatically from
 * the scale or set by hand, and the first tick is derived from the minimum. Value-to-pixel mapping
 * goes through one LinearPixelMap unless labels sit between ticks, where the base class's
 * per-value path is used instead.
 */
#include "movaris/chart/standard_axis.h"

#include <cmath>
#include <limits>

namespace movaris::chart {

double CChartStandardAxis::first_tick_value() const {
  // With labels between ticks, counting starts one step early so the label in the gap before the
  // first tick has a tick to sit after.
  return labels_between_ticks() ? first_tick_ - tick_.step : first_tick_;
}

bool CChartStandardAxis::next_tick_value(double current, double* next) const {
  // A zero step would never reach the maximum.
  if (tick_.step == 0.0) return false;
  *next = current + tick_.step;
  // With step 0.5 and maximum 2, 1.5 gives 2 and true, and 2 gives 2.5 and false.
  return *next <= maximum();
}

int CChartStandardAxis::tick_screen_position(double value) const { return value_to_screen(value); }

int CChartStandardAxis::label_screen_position(double value) const {
  return value_to_screen(between_ticks_value(value, tick_.step));
}

std::string CChartStandardAxis::tick_label(double value) const { return chart::tick_label(value, tick_.decimals); }

void CChartStandardAxis::compute_tick_step() {
  // A manual step stays as set_tick_increment stored it.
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

void CChartStandardAxis::values_to_exact_pixels(const double* values, std::size_t n, double* pixels) const {
  if (labels_between_ticks()) {
    CChartAxis::values_to_exact_pixels(values, n, pixels);
    return;
  }
  LinearPixelMap(scale()).map_exact(values, n, pixels);
  // Infinite values have no place; NaN ones came out as NaN already.
  for (std::size_t i = 0; i < n; ++i) {
    // Infinite values become NaN, so they get no pixel.
    if (std::isinf(values[i])) pixels[i] = std::numeric_limits<double>::quiet_NaN();
  }
}

std::optional<LinearPixelMap> CChartStandardAxis::linear_pixel_map() const {
  // Without a map, callers fall back to the per-value conversions.
  if (labels_between_ticks()) return std::nullopt;
  return LinearPixelMap(scale());
}

bool CChartStandardAxis::set_tick_increment(bool automatic, double step) {
  if (automatic) {
    set_automatic_tick_step(true);
    return true;
  }
  const std::optional<TickStep> manual = manual_tick_step(step);
  // A rejected step leaves both the automatic setting and the current step unchanged.
  if (!manual) return false;
  set_automatic_tick_step(false);
  tick_ = *manual;
  return true;
}

}  // namespace movaris::chart
