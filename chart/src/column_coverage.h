// Which pixels of a plot's columns the dashes of a thin line given out so
// far paint: the dasher asks it for every piece down a column, so it is
// known to the dasher by its type and its answers are inlined.
#pragma once

#include <QLineF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "movaris/chart/line_geometry.h"

namespace movaris::chart {

// The pixels of the plot's columns that the dashes given out so far paint,
// as runs of rows per column. A thin flat-capped dash down a column paints
// the rows whose middle lies below its upper end and at or above its lower
// one (rows counted downwards). The stroke moves a dash's start back by
// half a pixel at most (after a dash the other way), and a dash starts
// within its segment: what it may paint lies within the rows its segment
// touches. What it surely paints is taken a little narrower, so both
// answers hold. Columns outside the clip are covered: nothing drawn there
// shows.
class ColumnCoverage final : public DashCoverage {
 public:
  // `flat`: the pen's caps are flat.
  ColumnCoverage(const QRect& area, bool flat) : area_(area), flat_(flat), columns_(std::max(area_.width(), 0)) {}

  bool covers(double x, double low, double high) override {
    const int column = static_cast<int>(x);
    if (column != x) return false;
    if (column < area_.left() || column > area_.right()) return true;
    return rows_covered(column, static_cast<int>(std::floor(low)), static_cast<int>(std::ceil(high)));
  }

  bool covers_dash(double x, double start, double end) override {
    const int column = static_cast<int>(x);
    const int from = fixed(start);
    const int to = fixed(end);
    if (!flat_ || column != x || from == to) return covers(x, std::min(start, end), std::max(start, end));
    if (column < area_.left() || column > area_.right()) return true;
    // Flat-capped, a dash is capped only at its start (where it turns
    // back from the dash before it): going down it may paint from half a
    // pixel above its start to its end, going up from its end to half a
    // pixel below its start, in the stroke's fixed point.
    return rows_covered(column, to > from ? from >> 6 : (to + 32) >> 6,
                        to > from ? ((to + 32) >> 6) - 1 : ((from + 64) >> 6) - 1);
  }

  std::pair<double, double> covered_span(double x, double at) override {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    constexpr double kAll = std::numeric_limits<double>::infinity();
    const int column = static_cast<int>(x);
    if (column != x || column < area_.left() || column > area_.right()) return {kNone, kNone};
    const std::vector<std::pair<int, int>>& runs = runs_of(column);
    const int row = static_cast<int>(std::floor(at));
    const auto after = std::upper_bound(runs.begin(), runs.end(), row - 1,
                                        [](int v, const std::pair<int, int>& run) { return v < run.first; });
    if (after == runs.begin()) return {kNone, kNone};
    const std::pair<int, int>& run = *std::prev(after);
    // covers() asks for no row beyond the area.
    return {run.first == area_.top() ? -kAll : run.first, run.second == area_.bottom() ? kAll : run.second};
  }

  void given(double x, double low, double high) override {
    const int column = static_cast<int>(x);
    if (column != x || column < area_.left() || column > area_.right()) return;
    cover(column, static_cast<int>(std::floor(low + kSlack - 0.5)) + 1,
          static_cast<int>(std::floor(high - kSlack - 0.5)));
  }

  void given_after(const QLineF* before, double x, double start, double end) override {
    // A dash that turns back from a dash that painted, both down columns
    // within the area (the stroke cuts neither), has its start capped: it
    // then paints the rows from half a pixel before its start, in the
    // stroke's own fixed point. Going up, that is a row more than
    // otherwise (the row it starts on).
    const auto within = [&](double y) { return y >= area_.top() && y <= area_.bottom() + 1; };
    const int column = static_cast<int>(x);
    if (before == nullptr || before->x1() != before->x2() || column != x || !within(start) || !within(end) ||
        !within(before->y1()) || !within(before->y2())) {
      given(x, std::min(start, end), std::max(start, end));
      return;
    }
    const int before_start = fixed(before->y1());
    const int before_end = fixed(before->y2());
    const int from = fixed(start);
    const int to = fixed(end);
    const bool before_painted =
        (std::min(before_start, before_end) + 32) >> 6 != (std::max(before_start, before_end) + 32) >> 6;
    const bool turns_back = from != to && before_end != before_start && (to > from) != (before_end > before_start);
    if (!turns_back || !before_painted || column < area_.left() || column > area_.right()) {
      given(x, std::min(start, end), std::max(start, end));
      return;
    }
    const int low = to > from ? from - 32 : to;
    const int high = to > from ? to : from + 32;
    cover(column, (low + 32) >> 6, ((high + 32) >> 6) - 1);
  }

 private:
  // Whether rows top to bottom of a column within the area are all covered.
  bool rows_covered(int column, int top, int bottom) {
    top = std::max(top, area_.top());
    bottom = std::min(bottom, area_.bottom());
    if (top > bottom) return true;
    const std::vector<std::pair<int, int>>& runs = runs_of(column);
    const auto after = std::upper_bound(runs.begin(), runs.end(), top,
                                        [](int v, const std::pair<int, int>& run) { return v < run.first; });
    return after != runs.begin() && std::prev(after)->second >= bottom;
  }

  // Rows top to bottom of a column within the area are covered.
  void cover(int column, int top, int bottom) {
    top = std::max(top, area_.top());
    bottom = std::min(bottom, area_.bottom());
    if (top > bottom) return;
    // Joins every run that overlaps or borders the new one.
    std::vector<std::pair<int, int>>& runs = runs_of(column);
    auto first = std::lower_bound(runs.begin(), runs.end(), top,
                                  [](const std::pair<int, int>& run, int v) { return run.second + 1 < v; });
    auto last = first;
    int from = top;
    int to = bottom;
    while (last != runs.end() && last->first <= to + 1) {
      from = std::min(from, last->first);
      to = std::max(to, last->second);
      ++last;
    }
    first = runs.erase(first, last);
    runs.insert(first, {from, to});
  }

  // The stroke's 26.6 fixed point.
  static int fixed(double v) { return static_cast<int>(v * 64); }
  // More than the raster engine's rounding of a line's ends (to 1/64 pixel).
  static constexpr double kSlack = 1.0 / 32;
  // Rows, both ends included; apart, ascending.
  std::vector<std::pair<int, int>>& runs_of(int x) { return columns_[static_cast<std::size_t>(x - area_.left())]; }

  QRect area_;
  bool flat_;
  std::vector<std::vector<std::pair<int, int>>> columns_;
};

}  // namespace movaris::chart
