// A line series drawn as a smooth curve: cubic Bezier segments through its
// points, in full, or for appended points only the segments whose control
// points they move. Keeps what the curve was last drawn through.
#pragma once

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <optional>
#include <vector>

#include "line_basis.h"

namespace movaris::chart {

// Consecutive points that both axes have a place for, as pixels; `first`
// is the index of the first of them.
struct PixelRun {
  unsigned first = 0;
  std::vector<QPointF> pixels;
};

class SmoothLine {
 public:
  // The whole curve from its runs (as CChartLineSerie::bezier_runs gives
  // them), the shadow first when there is one, moved by `depth` both ways.
  void draw(QPainter& painter, const std::vector<std::vector<QPointF>>& bezier_runs, const QPen& pen,
            const std::optional<QPen>& shadow_pen, int depth, const LineBasis& basis);
  // For points appended to those drawn: the first point whose pixels the
  // changed segments need, or nothing when the curve must be drawn in full
  // (never drawn, or drawn through other points or on other axes).
  std::optional<unsigned> tail_begin(const LineBasis& now) const;
  // Draws the changed segments over the curve from the runs of pixels from
  // tail_begin() on; `count` points are drawn then.
  void draw_tail(QPainter& painter, const std::vector<PixelRun>& runs, const QPen& pen, const QRect& clip,
                 unsigned count);
  // The number of points the curve was last drawn through.
  unsigned drawn_count() const { return drawn_.count; }

 private:
  // The first segment the appended points can move: a point moves the
  // control points of the segments before it by less than (2 - sqrt 3)^k at
  // k segments' distance, beyond kReach segments by nothing a double holds.
  // A system over kReach more points before it gives their control points
  // as the whole curve's system does.
  static constexpr unsigned kReach = 40;
  unsigned tail_from() const { return drawn_.count - 1 > kReach ? drawn_.count - 1 - kReach : 0; }

  LineBasis drawn_;
};

}  // namespace movaris::chart
