// The growable point store under every series: points kept in insertion
// order or ascending by their horizontal or vertical key, cached extents,
// and the bisection that finds the visible part of an ordered store.
//
// The reported capacity follows the store's growth-step arithmetic (1000,
// then +1000, or exactly count + n for a bulk add); the vector underneath
// grows geometrically, so appending stays amortised constant at any size.
// Points with a non-finite coordinate are stored but left out of the
// extents; ordering puts non-finite keys last.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace movaris::chart {

struct SChartXYPoint {
  double X = 0.0;
  double Y = 0.0;
  std::int32_t tag = 0;
};

struct SChartCandlestickPoint {
  double X = 0.0;
  double low = 0.0;
  double high = 0.0;
  double open = 0.0;
  double close = 0.0;
};

struct SChartGanttPoint {
  double start = 0.0;
  double end = 0.0;
  double Y = 0.0;
};

// What the store takes from each point type: its ordering keys and the
// fields that make up its extents.
template <class T>
struct ChartPointTraits;

template <>
struct ChartPointTraits<SChartXYPoint> {
  static double horizontal_key(const SChartXYPoint& p) { return p.X; }
  static double vertical_key(const SChartXYPoint& p) { return p.Y; }
  static double horizontal_low(const SChartXYPoint& p) { return p.X; }
  static double horizontal_high(const SChartXYPoint& p) { return p.X; }
  static double vertical_low(const SChartXYPoint& p) { return p.Y; }
  static double vertical_high(const SChartXYPoint& p) { return p.Y; }
  static bool is_finite(const SChartXYPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }
};

template <>
struct ChartPointTraits<SChartCandlestickPoint> {
  static double horizontal_key(const SChartCandlestickPoint& p) { return p.X; }
  static double vertical_key(const SChartCandlestickPoint& p) { return (p.low + p.high) * 0.5; }
  static double horizontal_low(const SChartCandlestickPoint& p) { return p.X; }
  static double horizontal_high(const SChartCandlestickPoint& p) { return p.X; }
  static double vertical_low(const SChartCandlestickPoint& p) { return p.low; }
  static double vertical_high(const SChartCandlestickPoint& p) { return p.high; }
  static bool is_finite(const SChartCandlestickPoint& p) {
    return std::isfinite(p.X) && std::isfinite(p.low) && std::isfinite(p.high) && std::isfinite(p.open) &&
           std::isfinite(p.close);
  }
};

template <>
struct ChartPointTraits<SChartGanttPoint> {
  static double horizontal_key(const SChartGanttPoint& p) { return (p.start + p.end) * 0.5; }
  static double vertical_key(const SChartGanttPoint& p) { return p.Y; }
  static double horizontal_low(const SChartGanttPoint& p) { return p.start; }
  static double horizontal_high(const SChartGanttPoint& p) { return p.end; }
  static double vertical_low(const SChartGanttPoint& p) { return p.Y; }
  static double vertical_high(const SChartGanttPoint& p) { return p.Y; }
  static bool is_finite(const SChartGanttPoint& p) {
    return std::isfinite(p.start) && std::isfinite(p.end) && std::isfinite(p.Y);
  }
};

// Point orders.
enum PointOrder { kNoOrder = 0, kOrderByHorizontal = 1, kOrderByVertical = 2 };

inline constexpr unsigned kStoreGrowthStep = 1000;

template <class T>
class CChartPointStore {
  using Traits = ChartPointTraits<T>;

 public:
  CChartPointStore() { points_.reserve(kStoreGrowthStep); }

  // Stores the point by the order and returns the index it took; equal keys
  // keep insertion order, the newest last.
  unsigned add_point(const T& point) {
    const unsigned count = this->count();
    unsigned index = count;
    if (order_ != kNoOrder && count > 0) {
      const double k = key(point);
      if (key_less(k, key(points_.back()))) {
        const auto at = std::upper_bound(points_.begin(), points_.end(), k,
                                         [this](double value, const T& p) { return key_less(value, key(p)); });
        index = static_cast<unsigned>(at - points_.begin());
      }
    }
    points_.insert(points_.begin() + index, point);
    if (count == capacity_) capacity_ += growth_step_;
    widen_extents(point);
    return index;
  }

  // Adds n points in the given order. Returns the lowest index at which a
  // point went in before points already stored, or kNoInsert when every
  // point was appended.
  static constexpr unsigned kNoInsert = 0xFFFFFFFF;
  unsigned add_points(const T* points, unsigned n) {
    if (static_cast<unsigned long long>(count()) + n > capacity_) {
      points_.reserve(static_cast<std::size_t>(count()) + n);
      capacity_ = count() + n;
    }
    if (appends_in_order(points, n)) {
      // The common case of a capture: one copy and one pass over the extents.
      points_.insert(points_.end(), points, points + n);
      for (unsigned i = 0; i < n; ++i) widen_extents(points[i]);
      return kNoInsert;
    }
    unsigned lowest = kNoInsert;
    for (unsigned i = 0; i < n; ++i) {
      const unsigned before = count();
      const unsigned index = add_point(points[i]);
      if (index < before) lowest = std::min(lowest, index);
    }
    return lowest;
  }

  // Replaces every point, sorts by the order and recomputes the extents.
  void set_points(const T* points, unsigned n) {
    points_.assign(points, points + n);
    capacity_ = std::max(capacity_, n);
    sort();
    recompute_extents();
  }

  void recompute_extents() {
    has_extents_ = false;
    for (const T& p : points_) widen_extents(p);
  }

  // Back to an empty store of one growth step.
  void reset() {
    std::vector<T>().swap(points_);
    points_.reserve(growth_step_);
    capacity_ = growth_step_;
    has_extents_ = false;
  }

  // On a sorted store: the first index in [lo, hi] whose key is strictly
  // greater than the value, or hi when there is none.
  unsigned search(unsigned lo, unsigned hi, double value) const {
    unsigned a = lo;
    unsigned b = hi + 1;
    while (a < b) {
      const unsigned mid = a + (b - a) / 2;
      const double k = order_ == kNoOrder ? 0.0 : key(points_[mid]);
      if (key_less(value, k)) {
        b = mid;
      } else {
        a = mid + 1;
      }
    }
    return std::min(a, hi);
  }

  // On a sorted store: the points [*begin, *end) whose key lies between
  // the minimum and the maximum, both included.
  void points_within(double minimum, double maximum, unsigned* begin, unsigned* end) const {
    const auto below = [this](const T& p, double value) { return key_less(key(p), value); };
    const auto above = [this](double value, const T& p) { return key_less(value, key(p)); };
    *begin = static_cast<unsigned>(std::lower_bound(points_.begin(), points_.end(), minimum, below) - points_.begin());
    *end = static_cast<unsigned>(std::upper_bound(points_.begin() + *begin, points_.end(), maximum, above) -
                                 points_.begin());
  }

  // The points between the axis minimum and maximum of the ordered key
  // (before widening by one point on each side).
  bool visible_range(double minimum, double maximum, unsigned* first, unsigned* last) const {
    const unsigned count = this->count();
    if (count == 0) return false;
    if (order_ == kNoOrder) {
      *first = 0;
      *last = count - 1;
      return true;
    }
    if (order_ != kOrderByHorizontal && order_ != kOrderByVertical) return false;
    *first = search(0, count - 1, minimum);
    *last = search(*first, count - 1, maximum);
    return true;
  }

  void sort() {
    if (order_ == kNoOrder) return;
    std::stable_sort(points_.begin(), points_.end(),
                     [this](const T& a, const T& b) { return key_less(key(a), key(b)); });
  }

  void set_order(int order) { order_ = order; }

  bool horizontal_extent(double* minimum, double* maximum) const {
    if (count() == 0 || !has_extents_) return false;
    *minimum = horizontal_minimum_;
    *maximum = horizontal_maximum_;
    return true;
  }

  bool vertical_extent(double* minimum, double* maximum) const {
    if (count() == 0 || !has_extents_) return false;
    *minimum = vertical_minimum_;
    *maximum = vertical_maximum_;
    return true;
  }

  unsigned count() const { return static_cast<unsigned>(points_.size()); }
  unsigned capacity() const { return capacity_; }
  unsigned growth_step() const { return growth_step_; }
  int order() const { return order_; }
  const T& operator[](unsigned index) const { return points_[index]; }
  T& operator[](unsigned index) { return points_[index]; }

  // The key the order sorts by.
  double key(const T& p) const {
    return order_ == kOrderByVertical ? Traits::vertical_key(p) : Traits::horizontal_key(p);
  }

 private:
  bool appends_in_order(const T* points, unsigned n) const {
    if (order_ == kNoOrder) return true;
    for (unsigned i = 0; i < n; ++i) {
      const double previous = i > 0 ? key(points[i - 1]) : (points_.empty() ? -HUGE_VAL : key(points_.back()));
      if (key_less(key(points[i]), previous)) return false;
    }
    return true;
  }

  // A total order on keys with every NaN after every number.
  static bool key_less(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

  void widen_extents(const T& p) {
    if (!Traits::is_finite(p)) return;
    if (!has_extents_) {
      horizontal_minimum_ = Traits::horizontal_low(p);
      horizontal_maximum_ = Traits::horizontal_high(p);
      vertical_minimum_ = Traits::vertical_low(p);
      vertical_maximum_ = Traits::vertical_high(p);
      has_extents_ = true;
      return;
    }
    horizontal_minimum_ = std::min(horizontal_minimum_, Traits::horizontal_low(p));
    horizontal_maximum_ = std::max(horizontal_maximum_, Traits::horizontal_high(p));
    vertical_minimum_ = std::min(vertical_minimum_, Traits::vertical_low(p));
    vertical_maximum_ = std::max(vertical_maximum_, Traits::vertical_high(p));
  }

  double horizontal_minimum_ = 0.0;
  double horizontal_maximum_ = 0.0;
  double vertical_minimum_ = 0.0;
  double vertical_maximum_ = 0.0;
  bool has_extents_ = false;
  std::vector<T> points_;
  unsigned capacity_ = kStoreGrowthStep;
  unsigned growth_step_ = kStoreGrowthStep;
  int order_ = kOrderByHorizontal;
};

}  // namespace movaris::chart
