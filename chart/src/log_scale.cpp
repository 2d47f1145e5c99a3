#include "movaris/chart/log_scale.h"

#include <cmath>
#include <limits>

namespace movaris::chart {

namespace {

AxisScale log_space(const AxisScale& scale) {
  AxisScale log = scale;
  log.minimum = std::log10(scale.minimum);
  log.maximum = std::log10(scale.maximum);
  return log;
}

bool positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool has_log_range(double minimum, double maximum) { return positive(minimum) && positive(maximum); }

int log_value_to_screen(const AxisScale& scale, double value) {
  if (!has_log_range(scale.minimum, scale.maximum)) return axis_middle(scale);
  // log10 of zero is minus infinity, which the linear map clamps; a
  // negative value would give NaN and land in the middle instead.
  const double log = value > 0 ? std::log10(value) : -std::numeric_limits<double>::infinity();
  return LinearPixelMap(log_space(scale))(log);
}

void log_values_to_exact_pixels(const AxisScale& scale, const double* values, std::size_t n, double* pixels) {
  const LinearPixelMap map(log_space(scale));
  for (std::size_t i = 0; i < n; ++i) {
    const double log = positive(values[i]) ? std::log10(values[i]) : std::numeric_limits<double>::quiet_NaN();
    map.map_exact(&log, 1, &pixels[i]);
  }
}

double log_screen_to_value(const AxisScale& scale, int pixel) {
  if (!has_log_range(scale.minimum, scale.maximum)) return scale.minimum;
  if (scale.minimum == scale.maximum || axis_length(scale) == 0) return scale.minimum;
  return std::pow(10.0, screen_to_value(log_space(scale), pixel));
}

double log_first_tick(double minimum) {
  if (!positive(minimum)) return std::nan("");
  return std::pow(10.0, std::trunc(std::log10(minimum)));
}

double log_next_tick(double tick) {
  // Whole decades from pow() rather than repeated products, which drift.
  return std::pow(10.0, std::round(std::log10(tick)) + 1);
}

std::vector<double> log_tick_values(double first, double maximum) {
  std::vector<double> values;
  if (!positive(first)) return values;
  values.push_back(first);
  while (values.size() < kMaxTickCount) {
    const double next = log_next_tick(values.back());
    if (!(next <= maximum) || !(next > values.back())) break;
    values.push_back(next);
  }
  return values;
}

std::string log_tick_label(double value) {
  if (!positive(value)) return {};
  const double log = std::log10(value);
  return tick_label(value, log < 0 ? static_cast<int>(std::trunc(std::fabs(log) + 0.1)) : 0);
}

ScrollMetrics log_scroll_metrics(double minimum, double maximum, double full_minimum, double full_maximum) {
  if (!(maximum - minimum > 0) || !(full_maximum - full_minimum > 0) || !positive(full_minimum) || !positive(minimum) ||
      !positive(full_maximum) || !positive(maximum)) {
    return {1, 1};
  }
  // A step multiplies the range by a tenth of its ratio: log10 of that is a
  // tenth of the visible decades. Counted as 10 x decades / visible decades,
  // so whole decades give whole steps.
  const double visible_decades = std::log10(maximum / minimum);
  if (!(visible_decades > 0) || !std::isfinite(visible_decades)) return {1, 1};
  // Scroll ranges are ints; a deep zoom into a wide range saturates.
  constexpr double kLimit = 1e9;
  const double steps =
      std::clamp(std::ceil(10 * std::log10(full_maximum / full_minimum) / visible_decades), 1.0, kLimit);
  const double position =
      std::clamp(std::trunc(10 * std::log10(minimum / full_minimum) / visible_decades), -kLimit, kLimit);
  return {static_cast<int>(steps), static_cast<int>(position)};
}

}  // namespace movaris::chart
