// A cursor of two lines across the plotting area that follow the mouse and
// report the horizontal and the vertical axis value under it.
#pragma once

#include "movaris/chart/chart_cursor.h"

namespace movaris::chart {

class CChartCrossHairCursor : public CChartCursor {
 public:
  CChartCrossHairCursor(ChartHost* chart, CChartAxis* horizontal, CChartAxis* vertical);

  void on_mouse_move(QPoint point) override;
  void draw(QPainter& painter) override;
  void replace_axis(CChartAxis* old_axis, CChartAxis* new_axis) override;

  QPoint position() const { return position_; }
  CChartAxis* horizontal_axis() const { return horizontal_; }
  CChartAxis* vertical_axis() const { return vertical_; }

 private:
  CChartAxis* horizontal_;
  CChartAxis* vertical_;
  QPoint position_{0, 0};
};

}  // namespace movaris::chart
