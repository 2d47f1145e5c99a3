// Tick arithmetic and value <-> pixel conversion of a linear axis, as pure
// functions of numbers. The axis classes keep their state and call these;
// tests call them directly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace movaris::chart {

// Where an axis lies and which values it shows. Start is the pixel of the
// minimum and end the pixel of the maximum while the axis is not inverted:
// plot left and right for a horizontal axis, plot bottom and top for a
// vertical one.
struct AxisScale {
  double minimum = 0.0;
  double maximum = 0.0;
  int start = 0;
  int end = 0;
  bool horizontal = true;
  bool inverted = false;
  bool operator==(const AxisScale&) const = default;
};

// Pixels are clamped to this many pixels either side of the origin before
// they become ints: far enough out that a clamped line still leaves the
// plot at the right slope, near enough that neither int nor the raster
// engine overflows.
inline constexpr double kPixelLimit = 1'000'000.0;

// Tick enumeration stops after this many values whatever the step says.
inline constexpr std::size_t kMaxTickCount = 1000;

// Ticks stand at least this many pixels apart when the step is automatic.
inline constexpr int kHorizontalTickSpacing = 30;
inline constexpr int kVerticalTickSpacing = 20;

int axis_length(const AxisScale& scale);
// Start plus (horizontal) or minus (vertical) half the length, the half truncated.
int axis_middle(const AxisScale& scale);
bool has_span(const AxisScale& scale);
// True when the pixel lies between start and end, both included.
bool on_axis(const AxisScale& scale, int pixel);

// The pixel of a value: floor(length x (value - minimum) / span) from the
// minimum's end of the axis. A zero span, a NaN value or a NaN range gives
// the middle of the axis; far-off and infinite values clamp to kPixelLimit.
// The map is set up once per axis and then converts many values cheaply.
class LinearPixelMap {
 public:
  explicit LinearPixelMap(const AxisScale& scale);

  int operator()(double value) const {
    int pixel;
    map(&value, 1, &pixel);
    return pixel;
  }

  void map(const double* values, std::size_t n, int* pixels) const {
    for (std::size_t i = 0; i < n; ++i) pixels[i] = pixel_of(values[i]);
  }

  // The same pixels as doubles and without the clamp, so that geometry far
  // off the plot keeps its slope: a whole number for a finite value, NaN
  // for a NaN value, an infinity for an infinite one. Within kPixelLimit
  // they equal the int pixels.
  void map_exact(const double* values, std::size_t n, double* pixels) const {
    for (std::size_t i = 0; i < n; ++i) pixels[i] = exact_pixel_of(values[i]);
  }
  double exact_pixel(double value) const { return exact_pixel_of(value); }
  // Long lines compare values with the limits of pixels instead of
  // converting every value. For a map with a span, a length and no halving
  // (one that only grows or only shrinks with the value): a band of values
  // [*low, *high] whose exact pixels all lie within +-limit. False for
  // other maps.
  bool band_within(double limit, double* low, double* high) const;
  // For such a map, the values map_exact() puts on a pixel: those between
  // low + margin and high - margin do, those below low - margin or above
  // high + margin do not; only values within a margin of an edge need
  // converting to tell.
  struct ValueSpan {
    double low;
    double high;
    double margin;
    bool surely_on(double v) const { return v > low + margin && v < high - margin; }
    bool surely_off(double v) const { return v < low - margin || v > high + margin; }
  };
  // Inline: a long line asks it for every pixel column and row it reduces.
  ValueSpan values_at(double pixel) const {
    // The inverse of the map at the pixel's two step edges.
    const double steps = (pixel - origin_) * direction_;
    const double a = minimum_ + steps * step_value_;
    const double b = minimum_ + (steps + 1) * step_value_;
    // The map's roundings (of the difference to the minimum, the product and
    // the quotient) and those of the inverse stay within a few units in the
    // last place of these magnitudes; the margin is a thousand times that.
    constexpr double kRelativeMargin = 0x1p-40;
    const double margin =
        kRelativeMargin * (std::fabs(minimum_) + std::fabs(a) + std::fabs(b) + std::fabs(steps * step_value_));
    return {std::min(a, b), std::max(a, b), margin};
  }

 private:
  // Converts a band's values in bulk with the map's own terms (band_pixels.h).
  template <class Item>
  friend std::size_t band_pixels(const LinearPixelMap& map, const Item* items, double Item::*value, std::size_t n,
                                 double low, double high, int* pixels);

  double exact_pixel_of(double value) const {
    if (!has_span_) return middle_;
    if (halved_) return origin_ + direction_ * std::floor(length_ * ((value / 2 - minimum_) / span_));
    // Multiplied by the inverse, the quotient is off by a few units in the
    // last place at most: it lies on the same step unless it is that near a
    // step's edge, where it is divided out.
    const double scaled = length_ * (value - minimum_);
    const double d = scaled * inverse_span_;
    if (d > -2e9 && d < 2e9) {
      double steps = static_cast<double>(static_cast<long long>(d));
      if (steps > d) steps -= 1;  // floor, without a library call for the common case
      const double margin = std::fabs(d) * 1e-12 + 1e-300;
      if (d - steps > margin && steps + 1 - d > margin) return origin_ + direction_ * steps;
    }
    return origin_ + direction_ * std::floor(scaled / span_);  // also NaN and the infinities
  }

  int pixel_of(double value) const {
    if (!has_span_) return middle_;
    double d = halved_ ? length_ * ((value / 2 - minimum_) / span_) : length_ * (value - minimum_) / span_;
    if (d != d) return middle_;
    // Far enough out to clamp to the same side as the exact result would.
    constexpr double kReach = 4 * kPixelLimit;
    d = std::clamp(d, -kReach, kReach);
    double steps = static_cast<double>(static_cast<int>(d));
    if (steps > d) steps -= 1;  // floor
    return static_cast<int>(std::clamp(origin_ + direction_ * steps, -kPixelLimit, kPixelLimit));
  }

  bool has_span_;
  // A span too wide for a double is taken in halves.
  bool halved_;
  double minimum_;
  double span_;
  double inverse_span_;
  double length_;
  double origin_;
  double direction_;
  int middle_;
  // Value per step, for first guesses only.
  double step_value_;
};

inline int value_to_screen(const AxisScale& scale, double value) { return LinearPixelMap(scale)(value); }
// The value at a pixel; the minimum when the span or the length is zero.
double screen_to_value(const AxisScale& scale, int pixel);

struct TickStep {
  double step = 1.0;
  int decimals = 0;  // digits after the point in the labels
  bool operator==(const TickStep&) const = default;
};

// The automatic step: the first of 1, 2 and 5 times a power of ten that
// keeps ticks kHorizontalTickSpacing (kVerticalTickSpacing) pixels apart.
// A zero or non-finite span gives step 0; an axis too short for one tick
// spacing keeps `current`.
TickStep automatic_tick_step(const AxisScale& scale, TickStep current);
// A step chosen by the caller, with its decimals; nothing for a step that
// is zero, negative or not finite.
std::optional<TickStep> manual_tick_step(double step);
// The smallest multiple of the step at or above the minimum; the minimum
// itself when the step is 0 or the multiple cannot be represented.
double first_tick(double minimum, double step);
// first, first + step, first + 2 step ... up to the maximum, never more than
// kMaxTickCount values. The first value is always present.
std::vector<double> tick_values(double first, double step, double maximum);
// The middle of the tick interval that holds the value.
double between_ticks_value(double value, double step);
// Fixed notation with exactly `decimals` digits after the point, C locale;
// a value that rounds to zero never shows a minus sign.
std::string tick_label(double value, int decimals);

// One scroll step is a tenth of the visible span.
struct ScrollMetrics {
  int steps = 1;
  int position = 1;
  bool operator==(const ScrollMetrics&) const = default;
};
ScrollMetrics scroll_metrics(double minimum, double maximum, double full_minimum, double full_maximum);

}  // namespace movaris::chart
