// The creators of the axis, series and cursor kinds beyond the standard
// axis and the line series.
#include "movaris/chart/chart_window.h"

namespace movaris::chart {

namespace {

// Rejects positions outside kLeftAxis..kTopAxis before allocating anything. It then gives
// ownership to attach_axis, which moves the series and cursors of any axis already in that slot
// onto the new one, and returns the raw pointer.
template <class Axis>
Axis* add_axis(CChartWindow& chart, int position) {
  if (position < kLeftAxis || position > kTopAxis) return nullptr;
  auto axis = std::make_unique<Axis>();
  Axis* raw = axis.get();
  chart.attach_axis(std::move(axis), position);
  return raw;
}

template <class Series>
Series* add_series(CChartWindow& chart, bool secondary_horizontal, bool secondary_vertical) {
  // The static_cast holds because attach_series returns the object it was handed, or null when an
  // axis the series needs is missing. The series is created with a pointer to this chart.
  return static_cast<Series*>(
      chart.attach_series(std::make_unique<Series>(&chart), secondary_horizontal, secondary_vertical));
}

}  // namespace

CChartLogarithmicAxis* CChartWindow::add_logarithmic_axis(int position) {
  return add_axis<CChartLogarithmicAxis>(*this, position);
}

CChartDateTimeAxis* CChartWindow::add_date_time_axis(int position) {
  return add_axis<CChartDateTimeAxis>(*this, position);
}

CChartPointsSerie* CChartWindow::add_points_series(bool secondary_horizontal, bool secondary_vertical) {
  return add_series<CChartPointsSerie>(*this, secondary_horizontal, secondary_vertical);
}

CChartSurfaceSerie* CChartWindow::add_surface_series(bool secondary_horizontal, bool secondary_vertical) {
  return add_series<CChartSurfaceSerie>(*this, secondary_horizontal, secondary_vertical);
}

CChartBarSerie* CChartWindow::add_bar_series(bool secondary_horizontal, bool secondary_vertical) {
  return add_series<CChartBarSerie>(*this, secondary_horizontal, secondary_vertical);
}

CChartCandlestickSerie* CChartWindow::add_candlestick_series(bool secondary_horizontal, bool secondary_vertical) {
  return add_series<CChartCandlestickSerie>(*this, secondary_horizontal, secondary_vertical);
}

CChartGanttSerie* CChartWindow::add_gantt_series(bool secondary_horizontal, bool secondary_vertical) {
  return add_series<CChartGanttSerie>(*this, secondary_horizontal, secondary_vertical);
}

CChartCrossHairCursor* CChartWindow::add_cross_hair_cursor(bool secondary_horizontal, bool secondary_vertical) {
  // Picks the axes the same way attach_series does: top or bottom, right or left. It creates no
  // cursor and returns null when either axis is absent.
  CChartAxis* horizontal = secondary_horizontal ? top_axis() : bottom_axis();
  CChartAxis* vertical = secondary_vertical ? right_axis() : left_axis();
  if (horizontal == nullptr || vertical == nullptr) return nullptr;
  return static_cast<CChartCrossHairCursor*>(
      attach_cursor(std::make_unique<CChartCrossHairCursor>(this, horizontal, vertical)));
}

CChartDragLineCursor* CChartWindow::add_drag_line_cursor(int position) {
  // axis() gives null for an out-of-range position or an empty slot, so the cursor is only created
  // when that one axis exists.
  CChartAxis* bound = axis(position);
  if (bound == nullptr) return nullptr;
  return static_cast<CChartDragLineCursor*>(attach_cursor(std::make_unique<CChartDragLineCursor>(this, bound)));
}

}  // namespace movaris::chart
