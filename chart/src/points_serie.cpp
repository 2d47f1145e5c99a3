/*
 * Draws a point series as markers centred on each point's pixel, with an optional shadow copy
 * offset by the shadow depth, and finds the point under a click. Each setter stores its value and
 * asks for a redraw. draw_all and draw_new_points each hand index ranges to draw_points through
 * helpers that choose which points need drawing. The legend sample and hit_test use the same
 * marker size. hit_test scans only the visible index range.
 */
#include "movaris/chart/points_serie.h"

#include <QPolygon>
#include <cstdlib>

#include "movaris/chart/drawing.h"
#include "series_shapes.h"

namespace movaris::chart {

void CChartPointsSerie::set_point_size(int width, int height) {
  width_ = width;
  height_ = height;
  request_redraw();
}

void CChartPointsSerie::set_point_shape(int shape) {
  shape_ = shape;
  request_redraw();
}

void CChartPointsSerie::set_border_colour(COLORREF colour) {
  border_colour_ = colour;
  request_redraw();
}

ChartRect CChartPointsSerie::marker_rect(QPoint c) const {
  // Half sizes are truncated, so a width of 5 spans c-2 to c+2 and a width of 4 also spans c-2 to
  // c+2.
  return {c.x() - width_ / 2, c.y() - height_ / 2, c.x() + width_ / 2, c.y() + height_ / 2};
}

void CChartPointsSerie::draw_marker(QPainter& painter, const ChartRect& r) const {
  switch (shape_) {
    case kEllipseShape:
      draw_outlined_ellipse(painter, r);
      break;
    case kRectangleShape:
      draw_outlined_rectangle(painter, r);
      break;
    case kTriangleShape: {
      const QPolygon triangle({QPoint(r.left, r.bottom), QPoint(r.right, r.bottom),
                               QPoint(r.left + static_cast<int>(std::abs((r.left - r.right) * 0.5)), r.top)});
      painter.drawPolygon(triangle);
      break;
    }
    // Any other shape draws nothing.
    default:
      break;
  }
}

void CChartPointsSerie::draw_points(QPainter& painter, unsigned first, unsigned end) {
  // Saving and restoring keeps the clip, pens and brushes set here away from later drawing.
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  // IntersectClip narrows whatever clip the caller has already set.
  painter.setClipRect(clipping_rect().to_qrect(), Qt::IntersectClip);
  // Pens and brushes are built once, outside the point loop.
  const QPen marker_pen = thin_pen(border_colour_);
  const QBrush marker_brush(to_qcolor(colour()));
  const QPen shadow_pen = thin_pen(shadow_colour());
  const QBrush shadow_brush(to_qcolor(shadow_colour()));
  for (unsigned i = first; i < end; ++i) {
    const SChartXYPoint& p = store_[i];
    if (!shows_point(p.X, p.Y)) continue;
    const ChartRect r = marker_rect(value_to_screen(p.X, p.Y));
    if (has_shadow()) {
      painter.setPen(shadow_pen);
      painter.setBrush(shadow_brush);
      // The shadow is painted first, so the marker drawn next covers the part they share.
      draw_marker(painter, r.moved(shadow_depth(), shadow_depth()));
    }
    painter.setPen(marker_pen);
    painter.setBrush(marker_brush);
    draw_marker(painter, r);
  }
  painter.restore();
}

void CChartPointsSerie::draw_all(QPainter& painter) {
  draw_visible_points(painter, false, [&](unsigned first, unsigned end) { draw_points(painter, first, end); });
}

void CChartPointsSerie::draw_new_points(QPainter& painter) {
  draw_points_since_last(painter, [&](unsigned first, unsigned end) { draw_points(painter, first, end); });
}

void CChartPointsSerie::draw_legend_sample(QPainter& painter, const ChartRect& area) {
  // Unnamed series, and painters that are not active, get no legend sample.
  if (name().empty() || !painter.isActive()) return;
  ChartRect r = area;
  // A marker-sized sample is used only when the area is larger in both directions; otherwise the
  // marker fills the whole area.
  if (area.width() > width_ && area.height() > height_) {
    r = marker_rect({(area.left + area.right) / 2, (area.top + area.bottom) / 2});
  }
  painter.save();
  painter.setBrush(to_qcolor(colour()));
  draw_marker(painter, r);
  painter.restore();
}

namespace {
// A click this many pixels across and along from a point hits it.
constexpr int kTolerance = 5;
}  // namespace

bool CChartPointsSerie::hit_test(const QPoint& point, unsigned* index) const {
  *index = kNoPoint;
  unsigned first = 0;
  unsigned last = 0;
  if (!is_visible() || !visible_index_range(&first, &last)) return false;
  // The points drawn, the last one of the series included; on an ordered
  // store only those within the tolerance along the key.
  const bool by_x = store_.order() != kOrderByVertical;
  const int along = by_x ? point.x() : point.y();
  if (!narrow_by_key_pixels(by_x, along - kTolerance, along + kTolerance, 0, &first, &last)) return false;
  // The first match in index order is taken, not the nearest point.
  for (unsigned i = first; i <= last; ++i) {
    const SChartXYPoint& p = store_[i];
    if (!shows_point(p.X, p.Y)) continue;
    const QPoint pixel = value_to_screen(p.X, p.Y);
    // The tolerance is a square, so a click 5 pixels right and 5 pixels down still hits, about
    // 7.07 pixels away.
    if (std::abs(pixel.x() - point.x()) <= kTolerance && std::abs(pixel.y() - point.y()) <= kTolerance) {
      *index = i;
      return true;
    }
  }
  return false;
}

}  // namespace movaris::chart
