/*
 * Draws a line across the plotting area at a pixel position along one axis, which the mouse can
 * drag. A press near the line starts a drag. Each move then sets the line at the pointer and
 * reports the axis value there to listeners. A release ends the drag. With a null axis it neither
 * drags nor draws.
 */
#include "movaris/chart/drag_line_cursor.h"

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/chart_host.h"
#include "movaris/chart/drawing.h"

namespace movaris::chart {

CChartDragLineCursor::CChartDragLineCursor(ChartHost* chart, CChartAxis* axis) : CChartCursor(chart), axis_(axis) {}

void CChartDragLineCursor::on_button_down(QPoint point) {
  if (axis_ == nullptr) return;
  const int c = axis_->is_horizontal() ? point.x() : point.y();
  // Both ends are included, so with the line at 200 a press from 200 - kDragLineGrabDistance to
  // 200 + kDragLineGrabDistance grabs it. A press elsewhere clears any earlier drag.
  dragging_ = position_ - kDragLineGrabDistance <= c && c <= position_ + kDragLineGrabDistance;
}

void CChartDragLineCursor::on_button_up(QPoint) { dragging_ = false; }

void CChartDragLineCursor::on_mouse_move(QPoint point) {
  if (!dragging_ || axis_ == nullptr) return;
  if (axis_->is_horizontal()) {
    position_ = point.x();
    // Only the line's own axis carries a value; the other coordinate is reported as 0.
    notify_listeners(axis_->screen_to_value(point.x()), 0.0);
  } else {
    position_ = point.y();
    notify_listeners(0.0, axis_->screen_to_value(point.y()));
  }
}

void CChartDragLineCursor::draw(QPainter& painter) {
  if (chart() == nullptr || axis_ == nullptr) return;
  const ChartRect& plot = chart()->plotting_rect();
  painter.save();
  painter.setPen(thin_pen(colour()));
  if (axis_->is_horizontal()) {
    draw_segment(painter, position_, plot.top, position_, plot.bottom);
  } else {
    draw_segment(painter, plot.left, position_, plot.right, position_);
  }
  painter.restore();
}

void CChartDragLineCursor::replace_axis(CChartAxis* old_axis, CChartAxis* new_axis) {
  // Cursors on other axes keep theirs.
  if (axis_ == old_axis) axis_ = new_axis;
}

void CChartDragLineCursor::set_position(double value) {
  // position_ holds pixels, so a later change of the axis scale moves the line only when this is
  // called again.
  if (axis_ != nullptr) position_ = axis_->value_to_pixel(value);
}

}  // namespace movaris::chart
