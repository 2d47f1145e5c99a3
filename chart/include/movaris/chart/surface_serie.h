// A series drawn as the area between its curve and an axis line, filled
// solidly or hatched in the series colour. With the horizontal flag the
// area closes toward the horizontal axis and the points are ordered by X;
// without it toward the vertical axis, ordered by Y.
#pragma once

#include <QBrush>
#include <QPolygon>
#include <vector>

#include "movaris/chart/xy_serie.h"

namespace movaris::chart {

// Fill styles: 0 solid, 1 forward diagonal, 2 backward diagonal, 3 cross,
// 4 diagonal cross, 6 vertical lines, anything else horizontal lines.
QBrush surface_brush(int fill_style, COLORREF colour);

class CChartSurfaceSerie : public CChartXYSerie {
 public:
  explicit CChartSurfaceSerie(ChartHost* chart) : CChartXYSerie(chart) {}

  void set_fill_style(int style);
  void set_horizontal(bool horizontal);
  int fill_style() const { return fill_style_; }
  bool is_horizontal() const { return horizontal_; }
  // The order follows the horizontal flag and cannot be set otherwise.
  void set_point_order(int) override {}

  // A point between the curve and the axis line, for the segment it lies beside.
  bool hit_test(const QPoint& point, unsigned* index) const override;
  void draw_legend_sample(QPainter& painter, const ChartRect& area) override;
  // Always the whole area again.
  void draw_new_points(QPainter& painter) override;
  void draw_all(QPainter& painter) override;

  // The filled polygons as drawn: the pixels of the visible points plus one
  // on each side, closed at both ends along the axis line. A point that an
  // axis has no place for ends one polygon and starts the next.
  std::vector<QPolygon> area_polygons() const;

 private:
  int fill_style_ = 1;
  bool horizontal_ = true;
};

}  // namespace movaris::chart
