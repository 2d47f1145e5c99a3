/*
 * Fills the area between a series' curve and an axis line. horizontal_ chooses which axis the area
 * runs along and the order the points are sorted in. area_polygons closes each run of shown points
 * down to the edge pixel, and draw_all fills them with a pattern brush. Appended points trigger a
 * full redraw. hit_test finds the segment across a click and checks the click's side of it.
 */
#include "movaris/chart/surface_serie.h"

#include <cstdlib>

#include "movaris/chart/chart_axis.h"
#include "series_shapes.h"

namespace movaris::chart {

// Style 5 and any number not listed give horizontal lines.
QBrush surface_brush(int fill_style, COLORREF colour) {
  Qt::BrushStyle style;
  switch (fill_style) {
    case 0:
      style = Qt::SolidPattern;
      break;
    case 1:
      style = Qt::FDiagPattern;
      break;
    case 2:
      style = Qt::BDiagPattern;
      break;
    case 3:
      style = Qt::CrossPattern;
      break;
    case 4:
      style = Qt::DiagCrossPattern;
      break;
    case 6:
      style = Qt::VerPattern;
      break;
    default:
      style = Qt::HorPattern;
      break;
  }
  return QBrush(to_qcolor(colour), style);
}

void CChartSurfaceSerie::set_fill_style(int style) {
  fill_style_ = style;
  request_redraw();
}

void CChartSurfaceSerie::set_horizontal(bool horizontal) {
  horizontal_ = horizontal;
  // Sorting by the key axis keeps each polygon's curve going one way along it.
  store_.set_order(horizontal ? kOrderByHorizontal : kOrderByVertical);
  store_.sort();
  request_redraw();
}

std::vector<QPolygon> CChartSurfaceSerie::area_polygons() const {
  std::vector<QPolygon> polygons;
  unsigned first = 0;
  unsigned last = 0;
  // With either axis missing or no range of points, the result is no polygons.
  if (horizontal_axis() == nullptr || vertical_axis() == nullptr || !widened_visible_range(&first, &last)) {
    return polygons;
  }
  const int edge = horizontal_ ? axis_edge_pixel(*horizontal_axis(), clipping_rect())
                               : axis_edge_pixel(*vertical_axis(), clipping_rect());
  QPolygon curve;
  const auto close = [&] {
    if (curve.isEmpty()) return;
    QPolygon polygon;
    polygon.reserve(curve.size() + 2);
    // Horizontal, with curve (10,50), (20,40), (30,45) and edge 200, the result is (10,200),
    // (10,50), (20,40), (30,45), (30,200). drawPolygon then closes it back to the start.
    polygon << (horizontal_ ? QPoint(curve.first().x(), edge) : QPoint(edge, curve.first().y()));
    polygon << curve;
    polygon << (horizontal_ ? QPoint(curve.last().x(), edge) : QPoint(edge, curve.last().y()));
    polygons.push_back(std::move(polygon));
    curve.clear();
  };
  for (unsigned i = first; i <= last; ++i) {
    const SChartXYPoint& p = store_[i];
    // A point that is not shown splits the area: the polygon so far is closed and the next shown
    // point starts a new one.
    if (!shows_point(p.X, p.Y)) {
      close();
      continue;
    }
    curve << value_to_screen(p.X, p.Y);
  }
  close();
  return polygons;
}

void CChartSurfaceSerie::draw_all(QPainter& painter) {
  if (!is_visible() || !painter.isActive()) return;
  // The area is always drawn whole, so every point counts as drawn: a point
  // that goes in before them changes the area already on the screen.
  last_drawn_index_ = store_.count();
  const std::vector<QPolygon> polygons = area_polygons();
  if (polygons.empty()) return;
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  // Deflating the clip by one keeps the fill off the plot's border.
  painter.setClipRect(clipping_rect().deflated(1).to_qrect(), Qt::IntersectClip);
  painter.setBrush(surface_brush(fill_style_, colour()));
  for (const QPolygon& polygon : polygons) painter.drawPolygon(polygon);
  painter.restore();
}

void CChartSurfaceSerie::draw_new_points(QPainter& painter) { draw_all(painter); }

void CChartSurfaceSerie::draw_legend_sample(QPainter& painter, const ChartRect& area) {
  if (name().empty() || !painter.isActive()) return;
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setBrush(surface_brush(fill_style_, colour()));
  draw_outlined_rectangle(painter, area);
  painter.restore();
}

bool CChartSurfaceSerie::hit_test(const QPoint& point, unsigned* index) const {
  *index = kNoPoint;
  unsigned first = 0;
  unsigned last = 0;
  if (!is_visible() || horizontal_axis() == nullptr || vertical_axis() == nullptr ||
      !visible_index_range(&first, &last)) {
    return false;
  }
  // Starting one point earlier also tests the segment that enters the view from before the first
  // visible point.
  if (first > 0) --first;
  // Only the segments that span the click along the key: from the point
  // before it to the point after it.
  const int along = horizontal_ ? point.x() : point.y();
  if (!narrow_by_key_pixels(horizontal_, along, along, 1, &first, &last)) return false;
  // One past the visible points, or the count: segments end below it.
  const unsigned end = std::min(last + 1, store_.count());
  const double px = point.x();
  const double py = point.y();
  const int edge = horizontal_ ? horizontal_axis()->edge_percent() : vertical_axis()->edge_percent();
  for (unsigned i = first; i + 1 < end; ++i) {
    const SChartXYPoint& pa = store_[i];
    const SChartXYPoint& pb = store_[i + 1];
    if (!shows_point(pa.X, pa.Y) || !shows_point(pb.X, pb.Y)) continue;
    const QPoint a = value_to_screen(pa.X, pa.Y);
    const QPoint b = value_to_screen(pb.X, pb.Y);
    bool hit = false;
    if (horizontal_) {
      // Beside the segment across x; inside when on the axis line's side of it.
      if (a.x() <= px && px <= b.x() && a.x() != b.x()) {
        const double line_y = a.y() + (px - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
        // Edge 100 puts the axis line at the bottom, so the inside is below the curve, where py >
        // line_y. From a=(10,50) to b=(30,30) at px 20, line_y is 40, so a click at y 45 hits.
        // Edges other than 0 and 100 never hit.
        hit = edge == 100 ? py > line_y : (edge == 0 && py < line_y);
      }
    } else if (a.y() >= py && py >= b.y() && a.y() != b.y()) {
      const double line_x = a.x() + (py - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
      hit = edge == 100 ? px > line_x : (edge == 0 && px < line_x);
    }
    if (!hit) continue;
    // The index is set when the click is within 5 pixels of an end; b is tested last, so it wins
    // when both are near. A hit away from both ends still returns true, with kNoPoint.
    if (std::abs(point.x() - a.x()) <= 5 && std::abs(point.y() - a.y()) <= 5) *index = i;
    if (std::abs(point.x() - b.x()) <= 5 && std::abs(point.y() - b.y()) <= 5) *index = i + 1;
    return true;
  }
  return false;
}

}  // namespace movaris::chart
