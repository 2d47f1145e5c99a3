/*
 * Builds the ramp-test chart and refills it from a capture. setup_oscope_chart styles the chart,
 * adds bottom, left and right axes fixed to 0–10, and creates two unordered line series; it
 * returns their handles together with the bottom and left axes. plot_capture takes that returned
 * set, replaces both series' points with a capture's curves on one shared time axis, and puts all
 * three axes back on auto-ranging.
 */
#include "tunewright/tuning/oscope_chart.h"

#include "tunewright/text_lookup.h"

namespace tunewright {

namespace mc = movaris::chart;

OscopeChart setup_oscope_chart(mc::CChartWindow& chart) {
  const mc::RedrawHold hold(&chart);
  chart.title->add_line(lookup_text("Setting guide step2", "Chart title"));
  chart.title->set_colour(0xFFFFFF);
  const struct {
    int position;
    mc::COLORREF colour;
  } axes[] = {{mc::kBottomAxis, 0xFFFFFF}, {mc::kLeftAxis, 0xFF0000}, {mc::kRightAxis, 0x0000FF}};
  for (const auto& a : axes) {
    mc::CChartStandardAxis* axis = chart.add_standard_axis(a.position);
    axis->set_axis_colour(a.colour);
    axis->set_text_colour(a.colour);
    axis->set_range(0, 10);
  }
  chart.legend->set_visible(false);
  chart.background_colour = 0x000000;
  chart.background_gradient = false;
  chart.edge_type = 0;
  chart.zoom_enabled = true;
  chart.pan_enabled = false;

  OscopeChart series;
  series.bottom_axis = chart.bottom_axis();
  series.left_axis = chart.left_axis();
  series.blue = chart.add_line_series(false, false);
  series.blue->set_point_order(mc::kNoOrder);
  series.blue->set_colour(0xFF0000);
  series.blue->set_name("规划速度");
  series.red = chart.add_line_series(false, true);
  series.red->set_point_order(mc::kNoOrder);
  series.red->set_colour(0x0000FF);
  series.red->set_name("跟随误差");
  return series;
}

void plot_capture(mc::CChartWindow& chart, const OscopeChart& series, const RampCurves& curves) {
  // Only points present in both curves are drawn. count() is capped by the red curve's size, so a
  // count of 500 with 480 red samples draws 480 points of each curve.
  const int n = std::min(curves.count(), static_cast<int>(curves.red.size()));
  // An empty capture leaves the previous plot on screen.
  if (n <= 0) return;
  const mc::RedrawHold hold(&chart);
  series.blue->clear_points();
  series.red->clear_points();
  const std::vector<double> x = sample_times(n, curves.dt_ms);
  series.blue->add_points(x.data(), curves.blue.data(), static_cast<unsigned>(n));
  series.red->add_points(x.data(), curves.red.data(), static_cast<unsigned>(n));
  for (mc::CChartAxis* axis : {chart.left_axis(), chart.bottom_axis(), chart.right_axis()}) axis->set_auto_range(true);
}

}  // namespace tunewright
