/*
 * Holds the linear value-to-pixel math for an axis, along with tick steps, tick positions, labels
 * and scroll metrics. An AxisScale carries a value range (minimum, maximum) and a pixel range
 * (start, end), plus horizontal and inverted flags. On a vertical axis, values grow as pixels
 * decrease. LinearPixelMap works out its constants once. When maximum minus minimum overflows, it
 * works with halved ends so the span stays finite. Ticks come from automatic_tick_step or
 * manual_tick_step, then first_tick and tick_values, and each label uses tick_label with the
 * step's decimals.
 */
#include "movaris/chart/scale_math.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace movaris::chart {

// For minimum -1e308 and maximum 1e308 the span overflows, so both ends are halved: the span is
// 1e308 and minimum_ is -5e307, which keeps the ratios right.
LinearPixelMap::LinearPixelMap(const AxisScale& scale)
    : has_span_(has_span(scale)),
      halved_(!std::isfinite(scale.maximum - scale.minimum)),
      minimum_(halved_ ? scale.minimum / 2 : scale.minimum),
      span_(halved_ ? scale.maximum / 2 - scale.minimum / 2 : scale.maximum - scale.minimum),
      inverse_span_(1 / span_),
      length_(axis_length(scale)),
      middle_(axis_middle(scale)),
      step_value_(length_ > 0 ? span_ / length_ : 0) {
  // Pixels count from start unless the axis is inverted. They grow rightward on horizontal axes
  // and upward on vertical ones.
  if (scale.horizontal) {
    origin_ = scale.inverted ? scale.end : scale.start;
    direction_ = scale.inverted ? -1.0 : 1.0;
  } else {
    origin_ = scale.inverted ? scale.end : scale.start;
    direction_ = scale.inverted ? 1.0 : -1.0;
  }
}

bool LinearPixelMap::band_within(double limit, double* low, double* high) const {
  // Halved maps, maps without span or length, and maps with non-finite constants have no band.
  if (!has_span_ || halved_ || !(length_ > 0) || !std::isfinite(minimum_) || !std::isfinite(span_)) return false;
  // The values a pixel inside either limit, pulled in by their margin; the
  // map only grows or shrinks, so the ends decide for every value between.
  const ValueSpan a = values_at(-limit + 1);
  const ValueSpan b = values_at(limit - 1);
  constexpr double kMax = std::numeric_limits<double>::max();
  *low = std::clamp(std::min(a.low, b.low) + std::max(a.margin, b.margin), -kMax, kMax);
  *high = std::clamp(std::max(a.high, b.high) - std::max(a.margin, b.margin), -kMax, kMax);
  const auto within = [&](double v) {
    const double p = exact_pixel_of(v);
    return p >= -limit && p <= limit;
  };
  // Both ends are mapped back and checked, so clamping or rounding that pushes either outside
  // ±limit, or an empty band, gives false.
  return *low <= *high && within(*low) && within(*high);
}

int axis_length(const AxisScale& scale) { return std::abs(scale.end - scale.start); }

int axis_middle(const AxisScale& scale) {
  // With start 400 and end 100 on a vertical axis, half is 150 and the middle is 250.
  const int half = std::abs((scale.end - scale.start) / 2);
  return scale.horizontal ? scale.start + half : scale.start - half;
}

bool has_span(const AxisScale& scale) { return scale.minimum != scale.maximum; }

bool on_axis(const AxisScale& scale, int pixel) {
  return pixel >= std::min(scale.start, scale.end) && pixel <= std::max(scale.start, scale.end);
}

double screen_to_value(const AxisScale& scale, int pixel) {
  const int length = axis_length(scale);
  // With no span or no length, every pixel reads as the minimum.
  if (!has_span(scale) || length == 0) return scale.minimum;
  int a;
  if (scale.horizontal) {
    a = scale.inverted ? scale.end - pixel : pixel - scale.start;
  } else {
    // a is the pixel distance from the end that holds the minimum value.
    a = scale.inverted ? pixel - scale.end : scale.start - pixel;
  }
  // For start 0, end 200, minimum 0 and maximum 10, pixel 50 gives f = 0.25 and the value 2.5.
  const double f = static_cast<double>(a) / length;
  const double span = scale.maximum - scale.minimum;
  if (std::isfinite(span)) return f * span + scale.minimum;
  // If the span overflows, the ends are weighted separately so no infinite value appears along the
  // way.
  return scale.minimum * (1 - f) + scale.maximum * f;
}

TickStep automatic_tick_step(const AxisScale& scale, TickStep current) {
  if (!has_span(scale) || !std::isfinite(scale.minimum) || !std::isfinite(scale.maximum)) {
    return {0.0, current.decimals};
  }
  const int n =
      std::abs((scale.end - scale.start) / (scale.horizontal ? kHorizontalTickSpacing : kVerticalTickSpacing));
  // An axis shorter than one tick spacing keeps the current step.
  if (n == 0) return current;
  double raw = (scale.maximum - scale.minimum) / n;
  if (!std::isfinite(raw)) raw = scale.maximum / n - scale.minimum / n;
  raw = std::fabs(raw);
  if (!std::isfinite(raw) || raw == 0.0) return {0.0, current.decimals};
  // The step is rounded up to 1, 2, 5 or 10 times a power of ten. Raw 0.7 gives d = 0.1 with 1
  // decimal; since 5d < 0.7, the result is a step of 1.0 with 0 decimals.
  const double x = std::floor(std::log10(raw));
  const double d = std::pow(10.0, x);
  int decimals = x < 0 ? static_cast<int>(-x) : 0;
  TickStep result;
  if (d >= raw) {
    result = {d, decimals};
  } else if (2 * d >= raw) {
    result = {2 * d, decimals};
  } else if (5 * d >= raw) {
    result = {5 * d, decimals};
  } else {
    result = {10 * d, std::max(decimals - 1, 0)};
  }
  if (!std::isfinite(result.step) || result.step <= 0.0) result.step = 0.0;
  return result;
}

std::optional<TickStep> manual_tick_step(double step) {
  if (!std::isfinite(step) || step <= 0.0) return std::nullopt;
  // Decimals come from the step's decade: 0.25 gives 1 and 5 gives 0.
  const double x = -std::floor(std::log10(step));
  return TickStep{step, x > 0 ? static_cast<int>(x) : 0};
}

double first_tick(double minimum, double step) {
  if (step == 0.0 || !std::isfinite(step) || !std::isfinite(minimum)) return minimum;
  // A zero minimum is returned at once.
  if (minimum == 0.0) return 0.0;
  const double q = minimum / step;
  // Beyond 2^53 consecutive multiples are no longer distinct doubles.
  if (!std::isfinite(q) || std::fabs(q) > 9007199254740992.0) return minimum;
  // The smallest multiple of the step at or above the minimum, corrected by one multiple either
  // way for rounding in the division. Minimum 7 with step 2 gives q 3.5, k 4 and a first tick of
  // 8.
  const double k = std::ceil(q);
  double first = k * step;
  if (first < minimum) {
    first = (k + 1) * step;
  } else if ((k - 1) * step >= minimum) {
    first = (k - 1) * step;
  }
  return std::isfinite(first) ? first : minimum;
}

std::vector<double> tick_values(double first, double step, double maximum) {
  // The first value is always returned, even when the step is invalid, and the count stops at
  // kMaxTickCount.
  std::vector<double> values{first};
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(first)) return values;
  // first + i * step can land a rounding error above a maximum that is a
  // whole multiple of the step (7 * 0.05 > 0.35); such a tick still counts.
  const double limit = maximum + step * 1e-9;
  for (std::size_t i = 1; i < kMaxTickCount; ++i) {
    // One rounding, and no overflow of i * step on its way to a finite tick.
    const double v = std::fma(static_cast<double>(i), step, first);
    if (!(v <= limit) || !std::isfinite(v)) break;
    values.push_back(v);
  }
  return values;
}

double between_ticks_value(double value, double step) {
  if (!(step > 0.0) || !std::isfinite(step)) return value;
  const double e = value < 0 ? -1e-10 : 1e-10;
  // The value is nudged away from zero, so one a hair below a multiple lands in the band above it.
  // Value 7 with step 2 gives q 3 and the midpoint 7.
  const double q = std::trunc((value + e) / step);
  if (!std::isfinite(q)) return value;
  return q * step + step / 2;
}

std::string tick_label(double value, int decimals) {
  // Large enough for DBL_MAX in fixed notation with the decimals of the
  // smallest subnormal step.
  char buffer[1024];
  // Decimals are clamped to the range 0 to 400.
  const int precision = std::clamp(decimals, 0, 400);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  std::string text(buffer, result.ptr);
  // A minus sign followed only by zeros and points is dropped, so "-0.00" shows as "0.00".
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

ScrollMetrics scroll_metrics(double minimum, double maximum, double full_minimum, double full_maximum) {
  const double span = maximum - minimum;
  const double full = full_maximum - full_minimum;
  // A zero or non-finite span gives a single step at position 1.
  if (span == 0.0 || full == 0.0 || !std::isfinite(span) || !std::isfinite(full)) return {1, 1};
  // Scroll ranges are ints; a deep zoom into a wide range saturates.
  constexpr double kLimit = 1e9;
  // The full range counted in tenths of the visible span: full 0..100 and visible 20..40 give
  // span/10 = 2, 50 steps and position trunc(20/100*50) = 10.
  const double steps = std::clamp(std::ceil(full / (span / 10)), 1.0, kLimit);
  double position = std::trunc((minimum - full_minimum) / full * steps);
  // A NaN position is read as 0.
  if (std::isnan(position)) position = 0;
  return {static_cast<int>(steps), static_cast<int>(std::clamp(position, -kLimit, kLimit))};
}

}  // namespace movaris::chart
