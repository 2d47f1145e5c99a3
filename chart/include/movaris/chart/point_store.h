// The growable point store under every series: points kept in insertion
// order or ascending by their horizontal or vertical key, cached extents,
// and the bisection that finds the visible part of an ordered store.
//
// The reported capacity follows the store's growth-step arithmetic (1000,
// then +1000, or exactly count + n for a bulk add); the array underneath
// grows geometrically, so appending stays amortised constant at any size.
// Points with a non-finite coordinate are stored but left out of the
// extents; ordering puts non-finite keys last. The revision counts the
// changes other than appending, for what is kept about the points. A store
// of XY points takes the runs of its values (ValueBlocks) while it copies
// in a new set of points, which passes the values by anyway.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "movaris/chart/point_buffer.h"
#include "movaris/chart/value_blocks.h"
#include "movaris/chart/xy_point_scan.h"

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
    if (index < count) ++revision_;
    points_.insert(points_.begin() + index, point);
    if (count == capacity_) capacity_ += growth_step_;
    extents_.widen(point);
    return index;
  }

  // Room for n more points, the reported capacity growing as for one bulk
  // add of n: for adding them in parts. The vector underneath at least
  // doubles, so that many small bulk adds do not each move every point.
  void reserve_more(unsigned n) {
    const std::size_t wanted = static_cast<std::size_t>(count()) + n;
    if (wanted > capacity_) capacity_ = static_cast<unsigned>(wanted);
    if (wanted > points_.capacity()) points_.reserve(std::max(wanted, 2 * points_.capacity()));
  }

  // Adds n points in the given order. Returns the lowest index at which a
  // point went in before points already stored, or kNoInsert when every
  // point was appended.
  static constexpr unsigned kNoInsert = 0xFFFFFFFF;
  unsigned add_points(const T* points, unsigned n) {
    return add_made_points(n, [points](unsigned i) { return points[i]; });
  }
  // The same with point i made by make(i).
  template <class Make>
  unsigned add_made_points(unsigned n, Make make) {
    reserve_more(n);
    // One pass for the order and the extents: a capture comes in order
    // after the last point, and then nothing more is done.
    const unsigned before = count();
    bool in_order = true;
    double previous = points_.empty() || order_ == kNoOrder ? -HUGE_VAL : key(points_.back());
    for (unsigned i = 0; i < n; ++i) {
      const T& p = points_.emplace_back(make(i));
      if (order_ != kNoOrder && in_order) {
        const double k = key(p);
        in_order = !key_less(k, previous);
        previous = k;
      }
      extents_.widen(p);
    }
    if (in_order) return kNoInsert;
    // Where point by point each would have gone: the new points among
    // themselves in key order, equal keys as given, then merged after the
    // stored points of equal keys.
    const auto less = [this](const T& a, const T& b) { return key_less(key(a), key(b)); };
    const auto middle = points_.begin() + before;
    std::stable_sort(middle, points_.end(), less);
    unsigned lowest = kNoInsert;
    // Sorted stably, the new points stand as given up to the first whose key differs.
    for (unsigned i = 0; i < n; ++i) {
      const double sorted = key(points_[before + i]);
      const double given = key(make(i));
      if (key_less(sorted, given) || key_less(given, sorted)) {
        lowest = before + i;
        break;
      }
    }
    const auto after_equal = std::upper_bound(points_.begin(), middle, *middle, less);
    if (after_equal != middle) lowest = static_cast<unsigned>(after_equal - points_.begin());
    std::inplace_merge(points_.begin(), middle, points_.end(), less);
    if (lowest != kNoInsert) ++revision_;
    return lowest;
  }

  // Replaces every point, sorts by the order and recomputes the extents.
  void set_points(const T* points, unsigned n) {
    set_made_points(n, [points](unsigned i) { return points[i]; });
  }
  // The same with point i made by make(i): one pass that copies, checks
  // the order and takes the extents; sorted only when out of order.
  template <class Make>
  void set_made_points(unsigned n, Make make) {
    ++revision_;
    points_.clear();
    T* const out = points_.grow_unwritten(n);
    capacity_ = std::max(capacity_, n);
    restart_value_runs(n);
    // Taken in locals that stay in registers: the points written through
    // a pointer might otherwise alias the members.
    Extents extents;
    bool in_order = true;
    double previous = -HUGE_VAL;
    XYPointScan scan;
    // The runs of each stretch are taken while it is still in the nearer
    // caches; a sort renews the revision, and the runs then.
    constexpr unsigned kStretch = 256 * ValueBlocks::kSize;
    for (unsigned begin = 0; begin < n; begin += kStretch) {
      const unsigned end = std::min(n - begin, kStretch) + begin;
      if constexpr (std::is_same_v<T, SChartXYPoint>) {
        for (unsigned i = begin; i < end; ++i) out[i] = make(i);
        scan_xy_points(out + begin, end - begin, order_ == kOrderByVertical, scan);
        in_order = scan.in_order;
      } else {
        for (unsigned i = begin; i < end; ++i) {
          const T p = make(i);
          out[i] = p;
          if (in_order) {
            const double k = key(p);
            in_order = !key_less(k, previous);
            previous = k;
          }
          extents.widen(p);
        }
      }
      if (in_order) extend_value_runs(end);
    }
    if constexpr (std::is_same_v<T, SChartXYPoint>) extents.take(scan);
    extents_ = extents;
    if (!in_order) sort();
  }

  void recompute_extents() {
    extents_ = Extents();
    for (const T& p : points_) extents_.widen(p);
  }

  // Back to an empty store of one growth step.
  void reset() {
    ++revision_;
    points_.release();
    points_.reserve(growth_step_);
    capacity_ = growth_step_;
    extents_ = Extents();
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
    ++revision_;
    std::stable_sort(points_.begin(), points_.end(),
                     [this](const T& a, const T& b) { return key_less(key(a), key(b)); });
  }

  void set_order(int order) {
    ++revision_;
    order_ = order;
  }

  bool horizontal_extent(double* minimum, double* maximum) const {
    if (count() == 0 || !extents_.found) return false;
    *minimum = extents_.horizontal_minimum;
    *maximum = extents_.horizontal_maximum;
    return true;
  }

  bool vertical_extent(double* minimum, double* maximum) const {
    if (count() == 0 || !extents_.found) return false;
    *minimum = extents_.vertical_minimum;
    *maximum = extents_.vertical_maximum;
    return true;
  }

  // The same over the values above zero alone (what a logarithmic axis
  // shows); false when there are none.
  bool positive_horizontal_extent(double* minimum, double* maximum) const {
    return count() > 0 && extents_.horizontal_positive.get(minimum, maximum);
  }
  bool positive_vertical_extent(double* minimum, double* maximum) const {
    return count() > 0 && extents_.vertical_positive.get(minimum, maximum);
  }

  unsigned count() const { return static_cast<unsigned>(points_.size()); }
  unsigned capacity() const { return capacity_; }
  unsigned growth_step() const { return growth_step_; }
  int order() const { return order_; }
  const T& operator[](unsigned index) const { return points_[index]; }
  // A point to change in place; the caller re-sorts where its key changed.
  T& point_to_change(unsigned index) {
    ++revision_;
    return points_[index];
  }
  // Changes since the store was made, appending not counted.
  std::uint64_t revision() const { return revision_; }
  // The runs of an XY store's values, as far as they were taken; brought
  // up to every point on request.
  const ValueBlocks& value_blocks() const { return value_blocks_; }
  void update_value_blocks() { value_blocks_.update(points_.begin(), points_.size(), revision_); }

  // The key the order sorts by.
  double key(const T& p) const {
    return order_ == kOrderByVertical ? Traits::vertical_key(p) : Traits::horizontal_key(p);
  }

 private:
  // The lowest and the highest of the values above zero.
  struct PositiveRange {
    // Empty while the maximum is not positive.
    double minimum = HUGE_VAL;
    double maximum = -HUGE_VAL;

    // Of a finite value, without a branch: a noisy line about zero would
    // mispredict one at every other point. The maximum of all values is
    // that of the positive ones where there is one; the minimum takes a
    // value that is not positive (as whole-number bits, not above zero) as
    // infinity.
    void widen(double v) {
      const auto bits = std::bit_cast<std::int64_t>(v);
      const std::int64_t keep = -static_cast<std::int64_t>(bits > 0);
      minimum =
          std::min(minimum, std::bit_cast<double>((bits & keep) | (std::bit_cast<std::int64_t>(HUGE_VAL) & ~keep)));
      maximum = std::max(maximum, v);
    }
    bool get(double* low, double* high) const {
      if (!(maximum > 0)) return false;
      *low = minimum;
      *high = maximum;
      return true;
    }
  };

  // The extents of the finite points.
  struct Extents {
    bool found = false;
    double horizontal_minimum = 0.0;
    double horizontal_maximum = 0.0;
    double vertical_minimum = 0.0;
    double vertical_maximum = 0.0;
    PositiveRange horizontal_positive;
    PositiveRange vertical_positive;

    void widen(const T& p) {
      if (!Traits::is_finite(p)) return;
      horizontal_positive.widen(Traits::horizontal_low(p));
      horizontal_positive.widen(Traits::horizontal_high(p));
      vertical_positive.widen(Traits::vertical_low(p));
      vertical_positive.widen(Traits::vertical_high(p));
      if (!found) {
        horizontal_minimum = Traits::horizontal_low(p);
        horizontal_maximum = Traits::horizontal_high(p);
        vertical_minimum = Traits::vertical_low(p);
        vertical_maximum = Traits::vertical_high(p);
        found = true;
        return;
      }
      horizontal_minimum = std::min(horizontal_minimum, Traits::horizontal_low(p));
      horizontal_maximum = std::max(horizontal_maximum, Traits::horizontal_high(p));
      vertical_minimum = std::min(vertical_minimum, Traits::vertical_low(p));
      vertical_maximum = std::max(vertical_maximum, Traits::vertical_high(p));
    }
    // Of XY points only, into empty extents.
    void take(const XYPointScan& scan) {
      found = scan.found;
      if (!found) return;
      horizontal_minimum = scan.low[0];
      horizontal_maximum = scan.high[0];
      vertical_minimum = scan.low[1];
      vertical_maximum = scan.high[1];
      horizontal_positive = PositiveRange{scan.lowest_positive[0], scan.high[0]};
      vertical_positive = PositiveRange{scan.lowest_positive[1], scan.high[1]};
    }
  };

  Extents extents_;
  PointBuffer<T> points_;
  unsigned capacity_ = kStoreGrowthStep;
  unsigned growth_step_ = kStoreGrowthStep;
  int order_ = kOrderByHorizontal;
  std::uint64_t revision_ = 0;
  ValueBlocks value_blocks_;
  static constexpr bool takes_value_runs() { return std::is_same_v<T, SChartXYPoint>; }
  void restart_value_runs(std::size_t n) {
    if constexpr (takes_value_runs()) value_blocks_.restart(revision_, n);
  }
  void extend_value_runs(std::size_t n) {
    if constexpr (takes_value_runs()) value_blocks_.extend(points_.begin(), n);
  }
};

}  // namespace movaris::chart
