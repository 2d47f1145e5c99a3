// A series drawn as one marker (ellipse, rectangle or triangle) at each
// point, with an optional shadow.
#pragma once

#include "movaris/chart/xy_serie.h"

namespace movaris::chart {

enum PointShape { kEllipseShape = 0, kRectangleShape = 1, kTriangleShape = 2 };

class CChartPointsSerie : public CChartXYSerie {
 public:
  explicit CChartPointsSerie(ChartHost* chart) : CChartXYSerie(chart) {}

  void set_point_size(int width, int height);
  // PointShape; other values draw nothing.
  void set_point_shape(int shape);
  void set_border_colour(COLORREF colour);
  int point_width() const { return width_; }
  int point_height() const { return height_; }
  int point_shape() const { return shape_; }
  COLORREF border_colour() const { return border_colour_; }

  // The first visible point whose pixel lies within 5 pixels in x and in y.
  bool hit_test(const QPoint& point, unsigned* index) const override;
  void draw_legend_sample(QPainter& painter, const ChartRect& area) override;
  void draw_new_points(QPainter& painter) override;
  void draw_all(QPainter& painter) override;

  // The marker of the point size around a pixel (halves truncated).
  ChartRect marker_rect(QPoint centre) const;

 private:
  void draw_points(QPainter& painter, unsigned first, unsigned end);
  void draw_marker(QPainter& painter, const ChartRect& rect) const;

  int width_ = 5;
  int height_ = 5;
  int shape_ = kEllipseShape;
  COLORREF border_colour_ = 0;
};

}  // namespace movaris::chart
