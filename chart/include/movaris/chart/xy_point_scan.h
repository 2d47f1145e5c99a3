// One pass over a stretch of XY points as a new set is copied in: the
// extents of the points finite in both coordinates and whether the keys
// stay in order. Lanes hold X and Y side by side, two points at a time,
// so a long set costs a fraction of widening the extents point by point.
#pragma once

#include <cmath>
#include <cstddef>

namespace movaris::chart {

struct SChartXYPoint;

// The point store's order of keys: a total order with every NaN after
// every number.
inline bool key_less(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

struct XYPointScan {
  // Of the points finite in both coordinates; index 0 is X, 1 is Y.
  bool found = false;
  double low[2] = {HUGE_VAL, HUGE_VAL};
  double high[2] = {-HUGE_VAL, -HUGE_VAL};
  // The lowest value above zero, or infinity.
  double lowest_positive[2] = {HUGE_VAL, HUGE_VAL};
  // The keys (X, or Y for a vertical order), NaN after every number.
  bool in_order = true;
  double previous_key = -HUGE_VAL;
};

// Takes n more points into the scan; the key is X, or Y when by_vertical.
void scan_xy_points(const SChartXYPoint* points, std::size_t n, bool by_vertical, XYPointScan& scan);

}  // namespace movaris::chart
