/*
 * Draws a series as bars, each placed at a point's key plus a pixel offset, and finds the bar
 * under a click. Every bar series adds itself to one shared list when it is built and leaves it
 * when it is destroyed. Series with the same chart and group id share the space at each key.
 * Stacked members of a group pile into one column that takes the first place, and the others stand
 * side by side after it, spaced by a gap that all bar series share. bar_offset and stack_list are
 * worked out once per drawing pass or hit test and handed to bar_rect for each index, which builds
 * the rectangle from the axes' pixel mapping.
 */
#include "movaris/chart/bar_serie.h"

#include <algorithm>
#include <cstdlib>

#include "movaris/chart/chart_axis.h"
#include "series_shapes.h"

namespace movaris::chart {

namespace {

// Filled and emptied on the UI thread only, as every chart call.
std::list<CChartBarSerie*>& bar_series_list() {
  // Holds every live bar series in construction order, which is also the order group() and
  // stack_list() return them in, so it sets which stacked bar is the bottom one.
  static std::list<CChartBarSerie*> list;
  return list;
}

// One pixel gap for all bar series, not one per series; changing it moves the bars of every chart
// at its next redraw.
int g_bar_gap = 0;

}  // namespace

CChartBarSerie::CChartBarSerie(ChartHost* chart) : CChartBarStyled(chart) {
  set_shadow_depth(3);
  // Registering here is what lets group() find this series; the destructor removes it, so the list
  // never keeps a destroyed series.
  bar_series_list().push_back(this);
}

CChartBarSerie::~CChartBarSerie() { bar_series_list().remove(this); }

const std::list<CChartBarSerie*>& CChartBarSerie::all_bar_series() { return bar_series_list(); }

int CChartBarSerie::bar_gap() { return g_bar_gap; }

void CChartBarSerie::set_bar_gap(int gap) { g_bar_gap = gap; }

void CChartBarSerie::set_bar_width(int width) {
  bar_width_ = width;
  request_redraw();
}

void CChartBarSerie::set_stacked(bool stacked) {
  stacked_ = stacked;
  request_redraw();
}

void CChartBarSerie::set_group_id(int group) {
  group_id_ = group;
  request_redraw();
}

void CChartBarSerie::set_horizontal(bool horizontal) {
  horizontal_ = horizontal;
  // Horizontal bars take their key from Y, so the store is ordered along Y; hit_test's narrowing
  // relies on this order matching the bars' row.
  set_point_order(horizontal ? kOrderByVertical : kOrderByHorizontal);
  request_redraw();
}

void CChartBarSerie::set_base(bool at_axis, double value) {
  base_at_axis_ = at_axis;
  base_value_ = value;
  request_redraw();
}

std::vector<const CChartBarSerie*> CChartBarSerie::group() const {
  std::vector<const CChartBarSerie*> members;
  for (const CChartBarSerie* s : bar_series_list()) {
    if (s->chart() == chart() && s->group_id_ == group_id_) members.push_back(s);
  }
  return members;
}

std::vector<const CChartBarSerie*> CChartBarSerie::stack_list() const {
  std::vector<const CChartBarSerie*> stack;
  if (!stacked_) return stack;
  for (const CChartBarSerie* s : group()) {
    if (s->stacked_) stack.push_back(s);
  }
  return stack;
}

// Bars of the group, with widths 10 and 10 and a gap of 2 and no stack: total is 12 + 12 - 2 = 22,
// the first bar gets 0 - 11 = -11 (spanning -11..-1) and the second gets 12 - 11 = 1 (spanning
// 1..11), centring the group on the key. A series' own width is not counted in before, because
// this_seen is set before the check.
int CChartBarSerie::bar_offset() const {
  const int gap = g_bar_gap;
  int stack_width = 0;
  int total = 0;
  int before = 0;
  bool this_seen = false;
  for (const CChartBarSerie* s : group()) {
    if (s == this) this_seen = true;
    if (s->stacked_) {
      stack_width = std::max(stack_width, s->bar_width_);
      continue;
    }
    total += s->bar_width_ + gap;
    if (!this_seen) before += s->bar_width_ + gap;
  }
  // With a stack, its width (the widest stacked bar) ends the total, so the trailing gap stays;
  // without one, the last bar's trailing gap is taken back off.
  if (stack_width > 0) {
    total += stack_width;
  } else {
    total -= gap;
  }
  // Stack width 8 plus one unstacked bar of 10, gap 2: total is 12 + 8 = 20, the stack starts at
  // -10 and the other bar at 0 - 10 + 2 + 8 = 0.
  if (stacked_) return -total / 2;
  // The stack takes the first place of the group.
  return before - total / 2 + (stack_width > 0 ? gap + stack_width : 0);
}

bool CChartBarSerie::bar_rect(unsigned index, int offset, const std::vector<const CChartBarSerie*>& stack,
                              ChartRect* rect) const {
  const SChartXYPoint& p = store_[index];
  if (!shows_point(p.X, p.Y) || horizontal_axis() == nullptr || vertical_axis() == nullptr) return false;
  // An upper bar of a stack starts where the bars below it at this index end.
  const bool upper = !stack.empty() && stack.front() != this;
  // Sums of the values of the stack members ahead of this one at the same index; members with
  // fewer points add nothing there.
  double sum_x = 0;
  double sum_y = 0;
  if (upper) {
    for (const CChartBarSerie* s : stack) {
      if (s == this) break;
      if (s->point_count() > index) {
        sum_x += s->point_x(index);
        sum_y += s->point_y(index);
      }
    }
  }
  const CChartAxis& h = *horizontal_axis();
  const CChartAxis& v = *vertical_axis();
  ChartRect r;
  // Vertical bars run from the base up to the value; the else branch is the same along the
  // horizontal axis.
  if (!horizontal_) {
    const double end = upper ? p.Y + sum_y : p.Y;
    if (!v.shows_value(end) || (upper && !v.shows_value(sum_y))) return false;
    // Only the bottom bar of a stack, or an unstacked one, uses the base; with base_at_axis_ it
    // starts at the horizontal axis's edge pixel instead of at base_value_.
    if (!upper && !base_at_axis_ && !v.shows_value(base_value_)) return false;
    r.top = v.value_to_pixel(end);
    r.bottom = upper ? v.value_to_pixel(sum_y)
                     : (base_at_axis_ ? axis_edge_pixel(h, clipping_rect()) : v.value_to_pixel(base_value_));
    r.left = h.value_to_pixel(p.X) + offset;
    r.right = r.left + bar_width_;
  } else {
    const double end = upper ? p.X + sum_x : p.X;
    if (!h.shows_value(end) || (upper && !h.shows_value(sum_x))) return false;
    if (!upper && !base_at_axis_ && !h.shows_value(base_value_)) return false;
    r.right = h.value_to_pixel(end);
    r.left = upper ? h.value_to_pixel(sum_x)
                   : (base_at_axis_ ? axis_edge_pixel(v, clipping_rect()) : h.value_to_pixel(base_value_));
    r.top = v.value_to_pixel(p.Y) + offset;
    r.bottom = r.top + bar_width_;
  }
  *rect = normalised(r);
  return true;
}

ChartRect CChartBarSerie::bar_rect(unsigned index) const {
  ChartRect r;
  bar_rect(index, bar_offset(), stack_list(), &r);
  return r;
}

void CChartBarSerie::draw_bars(QPainter& painter, unsigned first, unsigned end) {
  const int offset = bar_offset();
  const std::vector<const CChartBarSerie*> stack = stack_list();
  // The look is taken once, so every bar of one pass is drawn alike.
  const BarLook look{has_shadow(), shadow_depth(), shadow_colour(), colour(), style_};
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  // Deflating by one pixel keeps the bars off the plot's border.
  painter.setClipRect(clipping_rect().deflated(1).to_qrect(), Qt::IntersectClip);
  for (unsigned i = first; i < end; ++i) {
    ChartRect r;
    if (bar_rect(i, offset, stack, &r)) fill_bar(painter, r, look);
  }
  painter.restore();
}

void CChartBarSerie::draw_all(QPainter& painter) {
  draw_visible_points(painter, true, [&](unsigned first, unsigned end) { draw_bars(painter, first, end); });
}

void CChartBarSerie::draw_new_points(QPainter& painter) {
  draw_points_since_last(painter, [&](unsigned first, unsigned end) { draw_bars(painter, first, end); });
}

void CChartBarSerie::draw_legend_sample(QPainter& painter, const ChartRect& area) {
  // An unnamed series has no legend entry, so it draws no sample; the sample has no shadow.
  if (name().empty() || !painter.isActive()) return;
  fill_bar(painter, area, {false, 0, 0, colour(), style_});
}

bool CChartBarSerie::hit_test(const QPoint& point, unsigned* index) const {
  *index = kNoPoint;
  unsigned first = 0;
  unsigned last = 0;
  if (!is_visible() || !visible_index_range(&first, &last)) return false;
  const int offset = bar_offset();
  const std::vector<const CChartBarSerie*> stack = stack_list();
  // The visible bars, the last one of the series included; on a store
  // ordered along the bars' row only those whose place can take the click.
  const int along = horizontal_ ? point.y() : point.x();
  const int reach = std::abs(bar_width_);
  if (!narrow_by_key_pixels(!horizontal_, along - offset - reach, along - offset + reach, 0, &first, &last)) {
    return false;
  }
  for (unsigned i = first; i <= last; ++i) {
    ChartRect r;
    if (bar_rect(i, offset, stack, &r) && r.contains(point)) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace movaris::chart
