// A series of horizontal bars, one per time interval (start to end) at a
// row value Y, filled like bars with a border, a gradient and a shadow
// that is on from construction. The points are ordered by Y.
#pragma once

#include "movaris/chart/bar_style.h"
#include "movaris/chart/serie_base.h"

namespace movaris::chart {

class CChartGanttSerie : public CChartBarStyled<CChartSerieBase<SChartGanttPoint>> {
 public:
  explicit CChartGanttSerie(ChartHost* chart);

  // Half the height of a bar, in pixels.
  void set_bar_width(int half_height);
  int bar_width() const { return half_height_; }
  // Stores the point by the order, updates the axes and draws the new bar.
  void add_point(const SChartGanttPoint& point);
  void add_point(double start, double end, double y);
  // Index arguments must be below point_count().
  const SChartGanttPoint& point(unsigned index) const { return store_[index]; }

  // The first bar, among the visible ones and one on each side, that holds the point.
  bool hit_test(const QPoint& point, unsigned* index) const override;
  void draw_legend_sample(QPainter& painter, const ChartRect& area) override;
  void draw_new_points(QPainter& painter) override;
  void draw_all(QPainter& painter) override;

  // The bar of point `index`: start to end across, twice the half height high.
  ChartRect bar_rect(unsigned index) const;

 private:
  bool shows(const SChartGanttPoint& p) const;
  void draw_bars(QPainter& painter, unsigned first, unsigned end);

  int half_height_ = 10;
};

}  // namespace movaris::chart
