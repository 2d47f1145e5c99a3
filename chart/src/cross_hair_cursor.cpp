/*
 * Tracks a cross-hair over the chart's plotting area: a mouse move stores the point and reports it
 * to listeners as axis values, and drawing paints a vertical and a horizontal thin line through
 * that point across the plotting rectangle.
 */
#include "movaris/chart/cross_hair_cursor.h"

#include "movaris/chart/chart_axis.h"
#include "movaris/chart/chart_host.h"
#include "movaris/chart/drawing.h"

namespace movaris::chart {

CChartCrossHairCursor::CChartCrossHairCursor(ChartHost* chart, CChartAxis* horizontal, CChartAxis* vertical)
    : CChartCursor(chart), horizontal_(horizontal), vertical_(vertical) {}

void CChartCrossHairCursor::on_mouse_move(QPoint point) {
  position_ = point;
  // A missing axis reports 0.0 for its coordinate.
  notify_listeners(horizontal_ != nullptr ? horizontal_->screen_to_value(point.x()) : 0.0,
                   vertical_ != nullptr ? vertical_->screen_to_value(point.y()) : 0.0);
}

void CChartCrossHairCursor::draw(QPainter& painter) {
  if (chart() == nullptr) return;
  const ChartRect& plot = chart()->plotting_rect();
  // Saving and restoring keeps the thin pen from reaching later drawing.
  painter.save();
  painter.setPen(thin_pen(colour()));
  draw_segment(painter, position_.x(), plot.top, position_.x(), plot.bottom);
  draw_segment(painter, plot.left, position_.y(), plot.right, position_.y());
  painter.restore();
}

void CChartCrossHairCursor::replace_axis(CChartAxis* old_axis, CChartAxis* new_axis) {
  // Both checks run, so one axis serving both directions is replaced in both.
  if (horizontal_ == old_axis) horizontal_ = new_axis;
  if (vertical_ == old_axis) vertical_ = new_axis;
}

}  // namespace movaris::chart
