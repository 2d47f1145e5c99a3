/*
 * A series of horizontal bars, each running from a start to an end value at one Y value. Bars are
 * drawn styled with a shadow by default, and points are ordered by the vertical value. An added
 * point is drawn alone unless it lands before points already drawn. Full and incremental redraws
 * both hand index ranges to draw_bars. hit_test narrows the candidates to bars near the click's
 * row, then tests each bar's rectangle.
 */
#include "movaris/chart/gantt_serie.h"

#include <cstdlib>

#include "series_shapes.h"

namespace movaris::chart {

CChartGanttSerie::CChartGanttSerie(ChartHost* chart) : CChartBarStyled(chart) {
  set_shadow(true);
  set_point_order(kOrderByVertical);
}

void CChartGanttSerie::set_bar_width(int half_height) {
  // The bar reaches half_height pixels above and below its Y position.
  half_height_ = half_height;
  request_redraw();
}

void CChartGanttSerie::add_point(const SChartGanttPoint& point) {
  const unsigned index = store_.add_point(point);
  // A bar that went in before bars already drawn shifts them: draw all again.
  show_added_points(*this, index < last_drawn_index_);
}

void CChartGanttSerie::add_point(double start, double end, double y) { add_point(SChartGanttPoint{start, end, y}); }

bool CChartGanttSerie::shows(const SChartGanttPoint& p) const {
  // A bar is drawn or hit only when both its ends pass shows_point at its Y.
  return shows_point(p.start, p.Y) && shows_point(p.end, p.Y);
}

ChartRect CChartGanttSerie::bar_rect(unsigned index) const {
  const SChartGanttPoint& p = store_[index];
  const QPoint start = value_to_screen(p.start, p.Y);
  const QPoint end = value_to_screen(p.end, p.Y);
  // Both ends share one Y, so the start's y places the bar. For example, start at x 40, end at x
  // 90, y 100 and half height 5 give corners (40,95) and (90,105).
  return normalised({start.x(), start.y() - half_height_, end.x(), start.y() + half_height_});
}

void CChartGanttSerie::draw_bars(QPainter& painter, unsigned first, unsigned end) {
  const BarLook look{has_shadow(), shadow_depth(), shadow_colour(), colour(), style_};
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  // The clip lies one pixel inside the clipping rectangle and is intersected with any clip already
  // set. restore drops it afterwards.
  painter.setClipRect(clipping_rect().deflated(1).to_qrect(), Qt::IntersectClip);
  for (unsigned i = first; i < end; ++i) {
    if (shows(store_[i])) fill_bar(painter, bar_rect(i), look);
  }
  painter.restore();
}

void CChartGanttSerie::draw_all(QPainter& painter) {
  draw_visible_points(painter, true, [&](unsigned first, unsigned end) { draw_bars(painter, first, end); });
}

void CChartGanttSerie::draw_new_points(QPainter& painter) {
  draw_points_since_last(painter, [&](unsigned first, unsigned end) { draw_bars(painter, first, end); });
}

void CChartGanttSerie::draw_legend_sample(QPainter& painter, const ChartRect& area) {
  if (name().empty() || !painter.isActive()) return;
  // The legend sample is the bar without a shadow, filling the given area. An unnamed series draws
  // none.
  fill_bar(painter, area, {false, 0, 0, colour(), style_});
}

bool CChartGanttSerie::hit_test(const QPoint& point, unsigned* index) const {
  *index = kNoPoint;
  // When no bar is hit, *index stays at kNoPoint.
  unsigned first = 0;
  unsigned last = 0;
  if (!is_visible() || !widened_visible_range(&first, &last)) return false;
  // On a store ordered by Y only the bars whose row can take the click.
  const int reach = std::abs(half_height_);
  if (!narrow_by_key_pixels(false, point.y() - reach, point.y() + reach, 0, &first, &last)) return false;
  // last is inclusive here, unlike the end bound given to draw_bars.
  for (unsigned i = first; i <= last; ++i) {
    if (shows(store_[i]) && bar_rect(i).contains(point)) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace movaris::chart
