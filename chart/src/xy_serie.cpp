/*
 * Changes a series' points through its point store, then updates the axes and tells the host chart
 * what to draw. Appends that land after what is on screen are queued to be drawn on their own,
 * while an insert at or before the last drawn index forces a full redraw. Replacing or editing
 * points updates the axes with true instead. The rest computes control points for a smooth cubic
 * Bezier curve through screen points by solving one tridiagonal system per coordinate.
 */
#include "movaris/chart/xy_serie.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "movaris/chart/chart_host.h"

namespace movaris::chart {

void CChartXYSerie::add_point(const SChartXYPoint& point) {
  const unsigned before = store_.count();
  const unsigned index = store_.add_point(point);
  // A returned index below the old count means the point went in among the existing ones rather
  // than at the end; with 10 points, index 4 is an insert and index 10 an append.
  show_added_points(index < before ? index : CChartPointStore<SChartXYPoint>::kNoInsert);
}

void CChartXYSerie::add_point(double x, double y) { add_point(SChartXYPoint{x, y, 0}); }

void CChartXYSerie::add_points(const SChartXYPoint* points, unsigned n) {
  show_added_points(store_.add_points(points, n));
}

void CChartXYSerie::add_points(const double* x, const double* y, unsigned n) {
  show_added_points(store_.add_made_points(n, [x, y](unsigned i) { return SChartXYPoint{x[i], y[i], 0}; }));
}

void CChartXYSerie::set_points(const SChartXYPoint* points, unsigned n) {
  store_.set_points(points, n);
  // None of the new points is on the screen until the redraw below.
  last_drawn_index_ = 0;
  update_axes(true);
}

void CChartXYSerie::set_points(const double* x, const double* y, unsigned n) {
  store_.set_made_points(n, [x, y](unsigned i) { return SChartXYPoint{x[i], y[i], 0}; });
  last_drawn_index_ = 0;
  update_axes(true);
}

void CChartXYSerie::set_point_x(unsigned index, double value) {
  store_.point_to_change(index).X = value;
  // A changed coordinate can break the store's order and extents, so both are rebuilt before the
  // axes are updated.
  store_.sort();
  store_.recompute_extents();
  update_axes(true);
}

void CChartXYSerie::set_point_y(unsigned index, double value) {
  store_.point_to_change(index).Y = value;
  store_.sort();
  store_.recompute_extents();
  update_axes(true);
}

void CChartXYSerie::show_added_points(unsigned lowest_insert) {
  update_axes(false);
  ChartHost* host = chart();
  if (host == nullptr) return;
  // Segments already on the screen moved along with the inserted point:
  // only a full redraw shows them right.
  if (lowest_insert != CChartPointStore<SChartXYPoint>::kNoInsert && lowest_insert <= last_drawn_index_) {
    host->redraw();
    return;
  }
  host->draw_new_points_later(this);
}

// Solves the tridiagonal system with ones beside the diagonal and 2, 4, ..., 4, 2 on it, by
// forward elimination and back substitution; t[i] keeps 1/b of row i-1 for the back pass. For m =
// 2: c0 = r0/2, then b = 1.5 and c1 = (r1 - r0/2)/1.5, then c0 -= c1/2.
std::vector<double> CChartXYSerie::solve_bezier_system(const std::vector<double>& rhs) {
  const std::size_t m = rhs.size();
  std::vector<double> c(m);
  if (m == 0) return c;
  std::vector<double> t(m);
  double b = 2.0;
  c[0] = rhs[0] / b;
  for (std::size_t i = 1; i < m; ++i) {
    t[i] = 1 / b;
    // Each diagonal entry exceeds the sum of its neighbours, so the pivot never drops below 1.5
    // and no division is by zero.
    b = (i < m - 1 ? 4.0 : 2.0) - t[i];
    c[i] = (rhs[i] - c[i - 1]) / b;
  }
  // Runs i from m - 2 down to 0; with m = 1 it does nothing.
  for (std::size_t i = m - 1; i-- > 0;) c[i] -= t[i + 1] * c[i + 1];
  return c;
}

CChartXYSerie::BezierControls CChartXYSerie::bezier_controls(const std::vector<QPointF>& p) {
  BezierControls controls;
  if (p.size() < 2) return controls;
  const std::size_t m = p.size() - 1;
  if (m == 1) {
    // The system degenerates for one segment; a straight segment is the
    // smooth curve through two points.
    controls.first.push_back((2 * p[0] + p[1]) / 3);
    // For example, p0 = (0, 0) and p1 = (3, 3) give (1, 1) and (2, 2).
    controls.second.push_back((p[0] + 2 * p[1]) / 3);
    return controls;
  }
  std::vector<double> rx(m);
  std::vector<double> ry(m);
  // Right-hand sides for the first control points: the first row is p0 + 2 p1, middle rows are 4
  // p[i] + 2 p[i+1], and the last row is 3 p[m-1].
  rx[0] = p[0].x() + 2 * p[1].x();
  ry[0] = p[0].y() + 2 * p[1].y();
  for (std::size_t i = 1; i + 1 < m; ++i) {
    rx[i] = 4 * p[i].x() + 2 * p[i + 1].x();
    ry[i] = 4 * p[i].y() + 2 * p[i + 1].y();
  }
  rx[m - 1] = 3 * p[m - 1].x();
  ry[m - 1] = 3 * p[m - 1].y();
  const std::vector<double> cx = solve_bezier_system(rx);
  const std::vector<double> cy = solve_bezier_system(ry);
  controls.first.resize(m);
  controls.second.resize(m);
  for (std::size_t i = 0; i < m; ++i) controls.first[i] = QPointF(cx[i], cy[i]);
  // Mirroring the next segment's first control about their shared point gives both segments the
  // same tangent there.
  for (std::size_t i = 0; i + 1 < m; ++i) controls.second[i] = 2 * p[i + 1] - controls.first[i + 1];
  // The last segment's second control lies halfway between its first control and the end point.
  controls.second[m - 1] = (p[m] + controls.first[m - 1]) / 2;
  return controls;
}

}  // namespace movaris::chart
