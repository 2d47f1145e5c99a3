// The grid of an axis: dashed lines across the plotting area at the axis's
// tick positions (vertical lines for a horizontal axis).
#pragma once

#include <QPainter>
#include <vector>

#include "movaris/chart/colour.h"

namespace movaris::chart {

class ChartHost;

class CChartGrid {
 public:
  virtual ~CChartGrid() = default;

  void set_colour(COLORREF colour);
  void set_visible(bool visible);
  void clear_ticks() { ticks_.clear(); }
  void add_tick(int pixel) { ticks_.push_back(pixel); }
  // Dashes 3 pixels long every 6 pixels, clipped to the plotting rectangle.
  void draw(QPainter& painter);

  COLORREF colour() const { return colour_; }
  bool is_visible() const { return visible_; }
  const std::vector<int>& ticks() const { return ticks_; }

  // Set by the axis that owns the grid.
  void set_chart(ChartHost* chart) { chart_ = chart; }
  void set_horizontal(bool horizontal) { horizontal_ = horizontal; }

 private:
  COLORREF colour_ = 0x808080;
  ChartHost* chart_ = nullptr;
  bool visible_ = true;
  std::vector<int> ticks_;
  bool horizontal_ = true;
};

}  // namespace movaris::chart
