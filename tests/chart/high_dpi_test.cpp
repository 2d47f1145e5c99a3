// The chart on a screen scaled by 2: the back buffer has the screen's
// pixels, so thin lines stay one screen pixel wide and text is drawn at
// the screen's resolution. A program of its own, as the scale is set before
// the application starts.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <vector>

#include "chart_test_support.h"

namespace mc = movaris::chart;

namespace {

[[maybe_unused]] const bool scaled_screen = qputenv("QT_SCALE_FACTOR", "2");

TEST(HighDpi, BackBufferFollowsTheDevicePixelRatio) {
  mc::CChartWindow chart;
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  chart.resize(380, 240);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  ASSERT_EQ(chart.devicePixelRatioF(), 2.0);
  chart.enable_redraw(false);
  chart.title->add_line("Tracking curves");
  chart.title->set_colour(0xFFFFFF);
  for (const int position : {mc::kBottomAxis, mc::kLeftAxis}) {
    mc::CChartAxis* axis = chart.add_standard_axis(position);
    axis->set_axis_colour(0xFFFFFF);
    axis->set_text_colour(0xFFFFFF);
    axis->set_auto_range(true);
  }
  mc::CChartLineSerie* speed = chart.add_line_series(false, false);
  std::vector<double> xs(2750);
  std::vector<double> ys(2750);
  for (int i = 0; i < 2750; ++i) {
    const double t = i / 2750.0;
    xs[i] = i * 0.25;
    ys[i] = t < 0.25 ? 40 * t : (t < 0.75 ? 10 : 40 * (1 - t));
  }
  speed->add_points(xs.data(), ys.data(), 2750);
  chart.enable_redraw(true);

  const QImage& buffer = *chart.memory_dc();
  EXPECT_EQ(buffer.size(), QSize(760, 480));
  EXPECT_EQ(buffer.devicePixelRatio(), 2.0);
  const QImage shown = chart.grab().toImage();
  chart_test::save_screenshot(shown, "chart-high-dpi.png");
  ASSERT_EQ(shown.size(), QSize(760, 480));

  // Thin lines stay thin: one screen pixel, not two.
  const mc::ChartRect plot = chart.plotting_rect();
  const int x = plot.left + plot.right;  // the middle, in screen pixels
  int lit_rows = 0;
  const int axis_row = 2 * plot.bottom + 2;  // the bottom axis line, one pixel below the plot
  for (int y = axis_row - 2; y <= axis_row + 2; ++y) lit_rows += chart_test::pixel(shown, x, y) == 0xFFFFFFu ? 1 : 0;
  EXPECT_EQ(lit_rows, 1) << "the axis line is one screen pixel high";
}

}  // namespace
