#include "movaris/chart/line_serie.h"

#include <QLine>
#include <QPainterPath>
#include <cmath>
#include <memory>

#include "movaris/chart/chart_window.h"
#include "movaris/chart/drawing.h"

namespace movaris::chart {

void CChartLineSerie::set_pen_width(int width) {
  pen_width_ = width;
  request_redraw();
}

void CChartLineSerie::set_pen_style(int style) {
  pen_style_ = style;
  request_redraw();
}

void CChartLineSerie::set_smooth(bool smooth) {
  smooth_ = smooth;
  request_redraw();
}

QPen CChartLineSerie::pen(COLORREF colour) const { return series_pen(colour, pen_width_, pen_style_, pen_style_ != 0); }

CChartLineSerie::Runs CChartLineSerie::polylines(unsigned first, unsigned last) const {
  Runs runs;
  if (horizontal_axis() == nullptr || vertical_axis() == nullptr) return runs;
  // Converted in blocks: one call per axis and block instead of one per point.
  const unsigned block = std::min(4096u, last - first + 1);
  const auto xs = std::make_unique_for_overwrite<double[]>(block);
  const auto ys = std::make_unique_for_overwrite<double[]>(block);
  const auto px = std::make_unique_for_overwrite<int[]>(block);
  const auto py = std::make_unique_for_overwrite<int[]>(block);
  bool in_run = false;
  for (unsigned begin = first; begin <= last; begin += block) {
    const unsigned n = std::min(block, last - begin + 1);
    for (unsigned i = 0; i < n; ++i) {
      xs[i] = store_[begin + i].X;
      ys[i] = store_[begin + i].Y;
    }
    horizontal_axis()->values_to_pixels(xs.get(), n, px.get());
    vertical_axis()->values_to_pixels(ys.get(), n, py.get());
    for (unsigned i = 0; i < n; ++i) {
      if (!shows_point(xs[i], ys[i])) {
        in_run = false;
        continue;
      }
      const QPoint pixel(px[i], py[i]);
      // The first pixel of a run is always kept, wherever it lies.
      if (!in_run) {
        runs.starts.push_back(runs.vertices.size());
        runs.vertices.push_back(pixel);
        in_run = true;
      } else if (pixel != runs.vertices.back()) {
        runs.vertices.push_back(pixel);
      }
    }
    if (last - begin < block) break;  // also ends when last is the largest index
  }
  return runs;
}

void CChartLineSerie::draw_runs(QPainter& painter, const Runs& runs) {
  for (std::size_t k = 0; k < runs.starts.size(); ++k) {
    const std::size_t end = k + 1 < runs.starts.size() ? runs.starts[k + 1] : runs.vertices.size();
    painter.drawPolyline(runs.vertices.data() + runs.starts[k], static_cast<int>(end - runs.starts[k]));
  }
}

std::vector<QPolygon> CChartLineSerie::visible_polylines() const {
  unsigned first = 0;
  unsigned last = 0;
  if (!widened_visible_range(&first, &last)) return {};
  const Runs runs = polylines(first, last);
  std::vector<QPolygon> result;
  for (std::size_t k = 0; k < runs.starts.size(); ++k) {
    const std::size_t end = k + 1 < runs.starts.size() ? runs.starts[k + 1] : runs.vertices.size();
    result.emplace_back(QList<QPoint>(runs.vertices.begin() + static_cast<long>(runs.starts[k]),
                                      runs.vertices.begin() + static_cast<long>(end)));
  }
  return result;
}

std::vector<std::vector<QPointF>> CChartLineSerie::bezier_runs() const {
  std::vector<std::vector<QPointF>> runs;
  std::vector<QPointF> run;
  const auto flush = [&] {
    if (run.size() >= 2) {
      const BezierControls controls = bezier_controls(run);
      std::vector<QPointF> sequence{run.front()};
      for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        sequence.push_back(controls.first[i]);
        sequence.push_back(controls.second[i]);
        sequence.push_back(run[i + 1]);
      }
      runs.push_back(std::move(sequence));
    }
    run.clear();
  };
  for (unsigned i = 0; i < store_.count(); ++i) {
    const SChartXYPoint& p = store_[i];
    if (!shows_point(p.X, p.Y)) {
      flush();
      continue;
    }
    run.push_back(value_to_screen(p.X, p.Y));
  }
  flush();
  return runs;
}

void CChartLineSerie::draw_all(QPainter& painter) {
  if (!is_visible() || !painter.isActive()) return;
  unsigned first = 0;
  unsigned last = 0;
  if (!widened_visible_range(&first, &last) || last - first < 1) return;

  const QPen series = pen(colour());
  const QPen shadow = pen(shadow_colour());
  const int depth = shadow_depth();
  const QPen previous_pen = painter.pen();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setClipRect(clipping_rect().to_qrect(), Qt::IntersectClip);
  if (!smooth_) {
    const Runs runs = polylines(first, last);
    last_drawn_index_ = last;
    if (has_shadow()) {
      Runs moved = runs;
      for (QPoint& p : moved.vertices) p += QPoint(depth, depth);
      painter.setPen(shadow);
      draw_runs(painter, moved);
    }
    painter.setPen(series);
    draw_runs(painter, runs);
  } else {
    QPainterPath path;
    for (const std::vector<QPointF>& sequence : bezier_runs()) {
      path.moveTo(sequence[0]);
      for (std::size_t i = 1; i + 2 < sequence.size(); i += 3) {
        path.cubicTo(sequence[i], sequence[i + 1], sequence[i + 2]);
      }
    }
    const QBrush previous_brush = painter.brush();
    painter.setBrush(Qt::NoBrush);
    if (has_shadow()) {
      painter.setPen(shadow);
      painter.drawPath(path.translated(depth, depth));
    }
    painter.setPen(series);
    painter.drawPath(path);
    painter.setBrush(previous_brush);
  }
  painter.setClipping(false);
  painter.setPen(previous_pen);
}

void CChartLineSerie::draw_new_points(QPainter& painter) {
  if (!is_visible()) return;
  if (has_shadow() || smooth_) {
    draw_all(painter);
    return;
  }
  if (!painter.isActive() || store_.count() < 2 || chart() == nullptr) return;
  std::vector<QLine> segments;
  while (last_drawn_index_ + 1 < store_.count()) {
    const SChartXYPoint& a = store_[last_drawn_index_];
    const SChartXYPoint& b = store_[last_drawn_index_ + 1];
    if (shows_point(a.X, a.Y) && shows_point(b.X, b.Y)) {
      segments.emplace_back(value_to_screen(a.X, a.Y), value_to_screen(b.X, b.Y));
    }
    ++last_drawn_index_;
  }
  if (segments.empty()) return;
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setClipRect(chart()->plotting_rect().to_qrect(), Qt::IntersectClip);
  painter.setPen(pen(colour()));
  painter.drawLines(segments.data(), static_cast<int>(segments.size()));
  painter.restore();
}

void CChartLineSerie::draw_legend_sample(QPainter& painter, const ChartRect& area) {
  if (name().empty() || !painter.isActive()) return;
  painter.save();
  painter.setPen(series_pen(colour(), pen_width_, pen_style_, true));
  const int y = (area.top + area.bottom) / 2;
  draw_segment(painter, area.left, y, area.right, y);
  painter.restore();
}

bool CChartLineSerie::hit_test(const QPoint& point, unsigned* index) const {
  *index = kNoPoint;
  unsigned first = 0;
  unsigned last = 0;
  if (!is_visible() || !widened_visible_range(&first, &last)) return false;
  const double px = point.x();
  const double py = point.y();
  for (unsigned i = first; i < last; ++i) {
    const SChartXYPoint& pa = store_[i];
    const SChartXYPoint& pb = store_[i + 1];
    if (!shows_point(pa.X, pa.Y) || !shows_point(pb.X, pb.Y)) continue;
    const QPoint a = value_to_screen(pa.X, pa.Y);
    const QPoint b = value_to_screen(pb.X, pb.Y);
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0) continue;
    const double u = ((px - a.x()) * dx + (py - a.y()) * dy) / length2;
    if (u < 0 || u > 1) continue;
    if (std::fabs(px - (a.x() + u * dx)) > 3 || std::fabs(py - (a.y() + u * dy)) > 3) continue;
    if (std::fabs(px - a.x()) <= 5 && std::fabs(py - a.y()) <= 5) *index = i;
    if (std::fabs(px - b.x()) <= 5 && std::fabs(py - b.y()) <= 5) *index = i + 1;
    return true;
  }
  return false;
}

}  // namespace movaris::chart
