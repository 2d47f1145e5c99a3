// A series drawn as one bar per point, vertical or horizontal, filled with
// a gradient or plainly, with a border and an optional shadow. Bar series
// of one chart that share a group id stand side by side around each
// point's pixel; the stacked ones of a group share one place and pile up.
//
// Every bar series is listed, in creation order, in one list of the process
// (all_bar_series); grouping and stacking look only at the series of the
// same chart in it.
#pragma once

#include <list>
#include <vector>

#include "movaris/chart/bar_style.h"
#include "movaris/chart/xy_serie.h"

namespace movaris::chart {

class CChartBarSerie : public CChartBarStyled<CChartXYSerie> {
 public:
  explicit CChartBarSerie(ChartHost* chart);
  ~CChartBarSerie() override;

  void set_bar_width(int width);
  void set_stacked(bool stacked);
  void set_group_id(int group);
  // Horizontal bars order the points by Y, vertical ones by X.
  void set_horizontal(bool horizontal);
  // Bars start at the axis line, or at the value when at_axis is false.
  void set_base(bool at_axis, double value);
  bool is_stacked() const { return stacked_; }
  bool is_horizontal() const { return horizontal_; }
  int group_id() const { return group_id_; }
  int bar_width() const { return bar_width_; }

  // Pixels between the bars of one group, for every bar series.
  static int bar_gap();
  static void set_bar_gap(int gap);
  static const std::list<CChartBarSerie*>& all_bar_series();

  // The stacked series of this one's chart and group, in creation order;
  // empty unless this series is stacked.
  std::vector<const CChartBarSerie*> stack_list() const;
  // Where this series' bars start across, relative to the point's pixel.
  int bar_offset() const;
  // The bar of point `index`.
  ChartRect bar_rect(unsigned index) const;

  // The first visible bar that holds the point.
  bool hit_test(const QPoint& point, unsigned* index) const override;
  void draw_legend_sample(QPainter& painter, const ChartRect& area) override;
  void draw_new_points(QPainter& painter) override;
  void draw_all(QPainter& painter) override;

 private:
  std::vector<const CChartBarSerie*> group() const;
  // Nothing when the point or the bar's ends have no pixel.
  bool bar_rect(unsigned index, int offset, const std::vector<const CChartBarSerie*>& stack, ChartRect* rect) const;
  void draw_bars(QPainter& painter, unsigned first, unsigned end);

  bool horizontal_ = false;
  double base_value_ = 0.0;
  bool base_at_axis_ = true;
  int group_id_ = 0;
  int bar_width_ = 20;
  bool stacked_ = false;
};

}  // namespace movaris::chart
