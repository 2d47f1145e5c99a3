// A cursor of one line across the plotting area that the user drags along
// its axis: pressed within 3 pixels of the line, it follows the mouse
// until the button goes up and reports the axis value under it (the other
// value as 0).
#pragma once

#include "movaris/chart/chart_cursor.h"

namespace movaris::chart {

// How far from the line, in pixels, a press still grabs it.
inline constexpr int kDragLineGrabDistance = 3;

class CChartDragLineCursor : public CChartCursor {
 public:
  CChartDragLineCursor(ChartHost* chart, CChartAxis* axis);

  void on_button_down(QPoint point) override;
  void on_button_up(QPoint point) override;
  void on_mouse_move(QPoint point) override;
  void draw(QPainter& painter) override;
  void replace_axis(CChartAxis* old_axis, CChartAxis* new_axis) override;

  // Moves the line to the value's pixel on the axis; no redraw.
  void set_position(double value);
  // The line's pixel along the axis.
  int position() const { return position_; }
  bool is_dragging() const { return dragging_; }
  CChartAxis* axis() const { return axis_; }

 private:
  CChartAxis* axis_;
  bool dragging_ = false;
  int position_ = 0;
};

}  // namespace movaris::chart
