// A series over a typed point store: point count and positions, extents,
// the visible index range, point labels and the mouse listener. The series
// kinds derive from it and add their drawing and hit test.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/chart_serie.h"
#include "movaris/chart/point_store.h"

namespace movaris::chart {

template <class T>
class CChartSerieBase : public CChartSerie {
  using Traits = ChartPointTraits<T>;

 public:
  explicit CChartSerieBase(ChartHost* chart) : CChartSerie(chart) {}

  unsigned point_count() const override { return store_.count(); }

  QPoint point_screen_position(unsigned index) const override {
    const T& p = store_[index];
    return value_to_screen(Traits::horizontal_key(p), Traits::vertical_key(p));
  }

  bool vertical_extent(double* minimum, double* maximum) const override {
    return is_visible() && store_.vertical_extent(minimum, maximum);
  }

  bool horizontal_extent(double* minimum, double* maximum) const override {
    return is_visible() && store_.horizontal_extent(minimum, maximum);
  }

  // Only for a store ordered by the vertical key: the horizontal extent of
  // the points that are visible on the vertical axis.
  bool visible_horizontal_extent(double* minimum, double* maximum) const override {
    if (!is_visible() || store_.order() != kOrderByVertical) return false;
    return visible_extent(Traits::horizontal_low, Traits::horizontal_high, false, minimum, maximum);
  }

  // Only for a store ordered by the horizontal key: the vertical extent of
  // the points that are visible on the horizontal axis (a series drawn as a
  // line adds where it crosses the plot's edges).
  bool visible_vertical_extent(double* minimum, double* maximum) const override {
    if (!is_visible() || store_.order() != kOrderByHorizontal) return false;
    return visible_extent(Traits::vertical_low, Traits::vertical_high, false, minimum, maximum);
  }

  bool positive_extent(bool horizontal, bool visible_only, double* minimum, double* maximum) const override {
    if (!is_visible()) return false;
    if (!visible_only) {
      return horizontal ? store_.positive_horizontal_extent(minimum, maximum)
                        : store_.positive_vertical_extent(minimum, maximum);
    }
    if (store_.order() != (horizontal ? kOrderByVertical : kOrderByHorizontal)) return false;
    return horizontal ? visible_extent(Traits::horizontal_low, Traits::horizontal_high, true, minimum, maximum)
                      : visible_extent(Traits::vertical_low, Traits::vertical_high, true, minimum, maximum);
  }

  bool visible_index_range(unsigned* first, unsigned* last) const override {
    const CChartAxis* axis = nullptr;
    if (store_.order() == kOrderByHorizontal) axis = horizontal_axis();
    if (store_.order() == kOrderByVertical) axis = vertical_axis();
    if (store_.order() != kNoOrder && axis == nullptr) return false;
    const double minimum = axis != nullptr ? axis->minimum() : 0.0;
    const double maximum = axis != nullptr ? axis->maximum() : 0.0;
    return store_.visible_range(minimum, maximum, first, last);
  }

  void draw_point_labels(QPainter& painter) override {
    for (auto& [index, label] : labels_) label->draw(painter, index);
  }

  bool on_mouse_event(int event, const QPoint& point) override {
    if (listener_ == nullptr) return false;
    if (event == kMouseMove ? !notify_on_move() : !notify_on_click()) return false;
    unsigned index = kNoPoint;
    if (!hit_test(point, &index)) return false;
    listener_->on_series_mouse_event(event, point, this, index);
    return true;
  }

  // Re-sorts the points by the new order; no redraw.
  virtual void set_point_order(int order) {
    store_.set_order(order);
    store_.sort();
  }

  // Empties the series (capacity back to one growth step) and updates the axes with a redraw.
  void clear_points() {
    store_.reset();
    labels_.clear();
    last_drawn_index_ = 0;
    update_axes(true);
  }

  void set_mouse_listener(CChartSeriesMouseListener* listener) { listener_ = listener; }
  void set_point_label(unsigned index, std::unique_ptr<CChartPointLabel> label) { labels_[index] = std::move(label); }

  const CChartPointStore<T>& store() const { return store_; }
  // After the chart drew what waits to be drawn.
  unsigned last_drawn_index() const {
    draw_pending_points();
    return last_drawn_index_;
  }

 protected:
  // The visible index range widened by one point on each side where there is one.
  bool widened_visible_range(unsigned* first, unsigned* last) const {
    if (!visible_index_range(first, last)) return false;
    if (*first > 0) --*first;
    if (*last + 1 < store_.count()) ++*last;
    return true;
  }

  // Full redraw of a series drawn point by point: draw_range(first, end) over
  // the visible points (widened by one on each side where asked); they then
  // count as drawn.
  template <class DrawRange>
  void draw_visible_points(QPainter& painter, bool widened, DrawRange&& draw_range) {
    if (!is_visible() || !painter.isActive()) return;
    unsigned first = 0;
    unsigned last = 0;
    if (!(widened ? widened_visible_range(&first, &last) : visible_index_range(&first, &last))) return;
    draw_range(first, last + 1);
    last_drawn_index_ = last + 1;
  }

  // Incremental drawing of the same: the points added since the last drawing.
  template <class DrawRange>
  void draw_points_since_last(QPainter& painter, DrawRange&& draw_range) {
    if (!is_visible() || !painter.isActive()) return;
    draw_range(last_drawn_index_, store_.count());
    last_drawn_index_ = store_.count();
  }

  // On a store ordered by a key: the points [*begin, *end) whose key lies
  // between the pixels low and high (both included) of the key's axis,
  // found by bisection, as pixels follow the keys' order. False on an
  // unordered store.
  bool points_between_key_pixels(int low, int high, unsigned* begin, unsigned* end) const {
    const CChartAxis* axis = store_.order() == kOrderByHorizontal ? horizontal_axis()
                             : store_.order() == kOrderByVertical ? vertical_axis()
                                                                  : nullptr;
    if (axis == nullptr) return false;
    const bool increasing = axis->is_horizontal() != axis->is_inverted();
    // Pixels along the store's order; a point without one goes to the end
    // its key sorts it to.
    const auto along = [&](unsigned i) {
      const double key = store_.key(store_[i]);
      double pixel = 0;
      axis->values_to_exact_pixels(&key, 1, &pixel);
      if (std::isnan(pixel)) return (std::isnan(key) || key > 0) ? HUGE_VAL : -HUGE_VAL;
      return increasing ? pixel : -pixel;
    };
    const double from = increasing ? low : -static_cast<double>(high);
    const double to = increasing ? high : -static_cast<double>(low);
    unsigned lo = 0;
    unsigned hi = store_.count();
    while (lo < hi) {
      const unsigned mid = lo + (hi - lo) / 2;
      if (along(mid) < from) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    *begin = lo;
    hi = store_.count();
    while (lo < hi) {
      const unsigned mid = lo + (hi - lo) / 2;
      if (along(mid) <= to) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    *end = lo;
    return true;
  }

  // For a hit test: narrows [*first, *last] to the points whose key lies
  // between the pixels low and high (both included) of the horizontal axis
  // (or the vertical one), and `widen` points more on each side, when the
  // store is ordered by that axis's key; else leaves the range. False when
  // no point is left.
  bool narrow_by_key_pixels(bool horizontal, int low, int high, unsigned widen, unsigned* first, unsigned* last) const {
    unsigned begin = 0;
    unsigned end = 0;
    if (store_.order() != (horizontal ? kOrderByHorizontal : kOrderByVertical) ||
        !points_between_key_pixels(low, high, &begin, &end)) {
      return *first <= *last;
    }
    *first = std::max(*first, begin >= widen ? begin - widen : 0u);
    const unsigned long long past = static_cast<unsigned long long>(end) + widen;
    if (past == 0) return false;
    *last = static_cast<unsigned>(std::min<unsigned long long>(*last, past - 1));
    return *first <= *last;
  }

  CChartPointStore<T> store_;
  unsigned last_drawn_index_ = 0;

 private:
  // Over the points whose key lies within the other axis's range, both
  // ends included; when none does, the point after that range (or the last
  // point), towards which the series runs. Positive only: the values above
  // zero alone.
  template <class Low, class High>
  bool visible_extent(Low low, High high, bool positive_only, double* minimum, double* maximum) const {
    const CChartAxis* axis = store_.order() == kOrderByHorizontal ? horizontal_axis() : vertical_axis();
    if (axis == nullptr || store_.count() == 0) return false;
    unsigned first = 0;
    unsigned end = 0;
    store_.points_within(axis->minimum(), axis->maximum(), &first, &end);
    if (first == end) {
      first = std::min(first, store_.count() - 1);
      end = first + 1;
    }
    bool found = false;
    for (unsigned i = first; i < end; ++i) {
      const T& p = store_[i];
      if (!Traits::is_finite(p)) continue;
      for (const double v : {low(p), high(p)}) {
        if (positive_only && !(v > 0)) continue;
        *minimum = found ? std::min(*minimum, v) : v;
        *maximum = found ? std::max(*maximum, v) : v;
        found = true;
      }
    }
    return found;
  }

  std::map<unsigned, std::unique_ptr<CChartPointLabel>> labels_;
  CChartSeriesMouseListener* listener_ = nullptr;
};

}  // namespace movaris::chart
