/*
 * Draws a line series as a smooth Bezier curve and remembers the basis it was drawn on. draw lays
 * down the whole curve and records its basis. tail_begin asks whether only appended points differ
 * and from which point the pixels are needed. draw_tail then redraws from kReach segments before
 * the old last point and records the new count.
 */
#include "smooth_line.h"

#include <QBrush>
#include <QPainterPath>

#include "movaris/chart/xy_serie.h"

namespace movaris::chart {

void SmoothLine::draw(QPainter& painter, const std::vector<std::vector<QPointF>>& bezier_runs, const QPen& pen,
                      const std::optional<QPen>& shadow_pen, int depth, const LineBasis& basis) {
  drawn_ = basis;
  QPainterPath path;
  for (const std::vector<QPointF>& sequence : bezier_runs) {
    path.moveTo(sequence[0]);
    // Each run is a start point followed by triples of control, control and end. Seven points give
    // two segments, and a trailing incomplete triple is skipped.
    for (std::size_t i = 1; i + 2 < sequence.size(); i += 3)
      path.cubicTo(sequence[i], sequence[i + 1], sequence[i + 2]);
  }
  // The brush is cleared so the open path is not filled, then restored for the caller.
  const QBrush previous_brush = painter.brush();
  painter.setBrush(Qt::NoBrush);
  if (shadow_pen) {
    painter.setPen(*shadow_pen);
    painter.drawPath(path.translated(depth, depth));
  }
  painter.setPen(pen);
  painter.drawPath(path);
  painter.setBrush(previous_brush);
}

std::optional<unsigned> SmoothLine::tail_begin(const LineBasis& now) const {
  LineBasis before = now;
  // Copying the old count into the new basis compares every field except the count.
  before.count = drawn_.count;
  if (drawn_.count < 2 || drawn_.count > now.count || !(before == drawn_)) return std::nullopt;
  const unsigned from = tail_from();
  // For 100 drawn points, tail_from() is 99 - 40 = 59 and the pixels are needed from point 19, so
  // the controls of segments from 59 on come out as in a full drawing.
  return from > kReach ? from - kReach : 0;
}

void SmoothLine::draw_tail(QPainter& painter, const std::vector<PixelRun>& runs, const QPen& pen, const QRect& clip,
                           unsigned count) {
  const unsigned from = tail_from();
  QPainterPath path;
  // Each run draws its segments from `from` on.
  for (const PixelRun& run : runs) {
    if (run.pixels.size() < 2) continue;
    const CChartXYSerie::BezierControls controls = CChartXYSerie::bezier_controls(run.pixels);
    // The index of `from` within this run, or the run's start when the run begins after it.
    const std::size_t first = from > run.first ? from - run.first : 0;
    if (first + 1 < run.pixels.size()) path.moveTo(run.pixels[first]);
    for (std::size_t i = first; i + 1 < run.pixels.size(); ++i) {
      path.cubicTo(controls.first[i], controls.second[i], run.pixels[i + 1]);
    }
  }
  painter.save();
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setClipRect(clip, Qt::IntersectClip);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(pen);
  painter.drawPath(path);
  painter.restore();
  // Later tails are measured from the points drawn now.
  drawn_.count = count;
}

}  // namespace movaris::chart
