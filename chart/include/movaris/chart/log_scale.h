// Tick arithmetic and value <-> pixel conversion of a logarithmic axis, as
// pure functions of numbers. Values are spread by decades; the conversion
// is the linear one of scale_math.h applied to the values' logarithms, so
// it is defined only while minimum and maximum are both positive.
#pragma once

#include <string>
#include <vector>

#include "movaris/chart/scale_math.h"

namespace movaris::chart {

// True when both ends of the range are positive and finite.
bool has_log_range(double minimum, double maximum);

// The pixel of a value. A range that is not positive, or a zero span,
// gives the middle of the axis; a value at or below zero lies far off the
// minimum's end of the axis (it has no pixel of its own).
int log_value_to_screen(const AxisScale& scale, double value);
// log_value_to_screen() of many values as unclamped doubles (see
// CChartAxis::values_to_exact_pixels); NaN for a value at or below zero or
// not finite. The range must be positive.
void log_values_to_exact_pixels(const AxisScale& scale, const double* values, std::size_t n, double* pixels);
// The value at a pixel; the minimum when the range is not positive or the span is zero.
double log_screen_to_value(const AxisScale& scale, int pixel);

// The decade at or below a positive minimum, the exponent truncated toward
// zero (0.05 gives 0.1, 20 gives 10); NaN for a minimum at or below zero.
double log_first_tick(double minimum);
// The decade after a decade.
double log_next_tick(double tick);
// first, 10 first, 100 first ... up to the maximum, at most kMaxTickCount
// values; none when first is not positive.
std::vector<double> log_tick_values(double first, double maximum);
// Fixed notation with as many decimals as a decade below 1 needs (0.01),
// none from 1 up; empty for a value at or below zero.
std::string log_tick_label(double value);

// One scroll step is a tenth of the visible range's ratio; 1 and 1 unless
// the visible range, the full range and the full minimum are positive.
ScrollMetrics log_scroll_metrics(double minimum, double maximum, double full_minimum, double full_maximum);

}  // namespace movaris::chart
