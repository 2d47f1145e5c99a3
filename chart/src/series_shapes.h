// Drawing pieces shared by the marker, bar, area, candle and Gantt series:
// outlined shapes that cover the same pixels as the platform's Rectangle and
// Ellipse calls, the pixel where an axis line stands, and the bar fill.
#pragma once

#include <QPainter>

#include "movaris/chart/bar_style.h"
#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"

namespace movaris::chart {

class CChartAxis;
class CChartSerie;

// Left <= right and top <= bottom.
ChartRect normalised(const ChartRect& rect);

// Outline in the current pen and inside in the current brush, together
// covering [left, right) x [top, bottom).
void draw_outlined_rectangle(QPainter& painter, const ChartRect& rect);
void draw_outlined_ellipse(QPainter& painter, const ChartRect& rect);

// Where the axis line stands across the clipping rectangle: its top or
// bottom for a horizontal axis, its left or right for a vertical one.
int axis_edge_pixel(const CChartAxis& axis, const ChartRect& clip);

// The fill of one bar: the shadow (when on), the border, then inside the
// border the gradient or the plain series colour.
struct BarLook {
  bool shadow = false;
  int shadow_depth = 0;
  COLORREF shadow_colour = 0;
  COLORREF colour = 0;
  BarStyle style;
};
void fill_bar(QPainter& painter, const ChartRect& rect, const BarLook& look);

// Brings newly stored points on the screen: updates the axes, then draws
// the new points into the chart's back buffer, or redraws the chart in full
// when a point went in before points already drawn.
void show_added_points(CChartSerie& series, bool inserted_before_drawn);

}  // namespace movaris::chart
