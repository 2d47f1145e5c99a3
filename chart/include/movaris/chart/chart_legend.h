// The legend: one entry (sample and name) per named, visible series, in a
// box docked to a side of the chart or at a free position. Hidden from
// construction.
#pragma once

#include <QPainter>
#include <QPoint>
#include <string>

#include "movaris/chart/chart_rect.h"
#include "movaris/chart/colour.h"

namespace movaris::chart {

class ChartHost;

enum LegendSide { kDockRight = 0, kDockLeft = 1, kDockTop = 2, kDockBottom = 3 };

class CChartLegend {
 public:
  explicit CChartLegend(ChartHost* chart) : chart_(chart) {}
  virtual ~CChartLegend() = default;

  void set_visible(bool visible);
  void dock(int side);
  // Undocks the legend to this top-left corner.
  void set_position(int left, int top);
  void set_font(int size, const std::string& face);
  void set_transparent(bool transparent);
  // Entries side by side instead of one below the other.
  void set_horizontal(bool horizontal);
  void set_shadow(bool shadow);
  void set_shadow_depth(int depth);
  void set_background_colour(COLORREF colour);
  void set_shadow_colour(COLORREF colour);

  // Computes the legend's rectangle inside the area; a docked legend takes
  // its side off the area. An empty legend takes nothing.
  void layout(ChartRect& area);
  void draw(QPainter& painter);
  bool contains_point(QPoint point) const { return rect_.contains(point); }

  const ChartRect& rect() const { return rect_; }
  bool is_visible() const { return visible_; }
  bool is_docked() const { return docked_; }
  int dock_side() const { return dock_side_; }

 private:
  void request_redraw();

  ChartHost* chart_;
  ChartRect rect_;
  std::string font_face_ = "Times New Roman";
  int font_size_ = 100;
  bool docked_ = true;
  int dock_side_ = kDockRight;
  int free_left_ = 0;
  int free_top_ = 0;
  bool visible_ = false;
  bool transparent_ = false;
  bool horizontal_ = false;
  bool shadow_ = true;
  int shadow_depth_ = 3;
  COLORREF background_colour_ = 0xFFFFFF;
  COLORREF shadow_colour_ = 0x808080;
  int sample_width_ = 16;
  int sample_height_ = 16;
};

}  // namespace movaris::chart
