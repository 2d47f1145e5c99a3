// The series over X/Y points: putting points in (one, many, or replacing
// all), reading them back, and the control points of a smooth curve.
// Points series, bar series and surface series build on it as the line
// series does.
#pragma once

#include <QPointF>
#include <vector>

#include "movaris/chart/serie_base.h"

namespace movaris::chart {

class CChartXYSerie : public CChartSerieBase<SChartXYPoint> {
 public:
  explicit CChartXYSerie(ChartHost* chart) : CChartSerieBase(chart) {}

  // Adding stores the points, updates the axes and draws only the new
  // segments into the chart's back buffer; a point that goes in before the
  // last point already drawn makes the chart redraw in full instead.
  void add_point(const SChartXYPoint& point);
  void add_point(double x, double y);
  void add_points(const SChartXYPoint* points, unsigned n);
  void add_points(const double* x, const double* y, unsigned n);
  // Replaces every point, sorts them by the order and redraws.
  void set_points(const SChartXYPoint* points, unsigned n);
  void set_points(const double* x, const double* y, unsigned n);

  // Index arguments must be below point_count().
  double point_x(unsigned index) const { return store_[index].X; }
  double point_y(unsigned index) const { return store_[index].Y; }
  int point_tag(unsigned index) const { return store_[index].tag; }
  void set_point_tag(unsigned index, int tag) { store_.point_to_change(index).tag = tag; }
  // Stores the value, re-sorts, recomputes the extents and redraws.
  void set_point_x(unsigned index, double value);
  void set_point_y(unsigned index, double value);

  // Control points of the cubic Bezier segments of a smooth curve through
  // P0 .. Pm (m >= 1): first[i] and second[i] belong to the segment from Pi
  // to P(i+1). Two points give a straight segment.
  struct BezierControls {
    std::vector<QPointF> first;
    std::vector<QPointF> second;
  };
  static BezierControls bezier_controls(const std::vector<QPointF>& points);
  // Solves the tridiagonal system of one coordinate for the first control points.
  static std::vector<double> solve_bezier_system(const std::vector<double>& rhs);

 private:
  void show_added_points(unsigned lowest_insert);
};

}  // namespace movaris::chart
