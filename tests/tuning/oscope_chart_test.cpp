// The PID page's chart: three axes, hidden legend, black background, two
// line series of 2,750 captured points, rendered to a screenshot.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <cmath>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"

namespace mc = movaris::chart;

namespace {

constexpr int kSamples = 2750;
constexpr float kSampleMs = 0.25f;  // decimation 4

struct PidChart {
  mc::CChartLineSerie* blue = nullptr;
  mc::CChartLineSerie* red = nullptr;
};

// As the PID page sets its chart up.
PidChart setup_oscope_chart(mc::CChartWindow& chart) {
  chart.title->add_line("参数优化曲线");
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
  PidChart pid;
  pid.blue = chart.add_line_series(false, false);
  pid.blue->set_point_order(mc::kNoOrder);
  pid.blue->set_colour(0xFF0000);
  pid.blue->set_name("规划速度");
  pid.red = chart.add_line_series(false, true);
  pid.red->set_point_order(mc::kNoOrder);
  pid.red->set_colour(0x0000FF);
  pid.red->set_name("跟随误差");
  chart.redraw();
  return pid;
}

// As the PID page plots a capture.
void plot_capture(mc::CChartWindow& chart, const PidChart& pid, const std::vector<double>& blue,
                  const std::vector<double>& red, int n, float dt) {
  if (n <= 0) return;
  chart.enable_redraw(false);
  pid.blue->clear_points();
  pid.red->clear_points();
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(i * dt);
  pid.blue->add_points(x.data(), blue.data(), n);
  pid.red->add_points(x.data(), red.data(), n);
  for (mc::CChartAxis* axis : {chart.left_axis(), chart.bottom_axis(), chart.right_axis()}) axis->set_auto_range(true);
  chart.enable_redraw(true);
}

// A ramp test: planned speed up to 10 mm/s, held, back down; the following
// error swings with the acceleration.
void synthetic_ramp(std::vector<double>& speed, std::vector<double>& error) {
  speed.resize(kSamples);
  error.resize(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kSamples;
    speed[i] = t < 0.25 ? 40 * t : (t < 0.75 ? 10 : 40 * (1 - t));
    const double push = t < 0.25 ? 1 : (t < 0.75 ? 0 : -1);
    error[i] = 0.004 * push + 0.002 * std::sin(2 * M_PI * 6 * t) * std::exp(-3 * std::fmod(t, 0.25));
  }
}

TEST(PidChart, RendersBothCurvesOnTheirAxes) {
  mc::CChartWindow chart;
  chart.resize(760, 380);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  const PidChart pid = setup_oscope_chart(chart);
  EXPECT_EQ(pid.blue->vertical_axis(), chart.left_axis());
  EXPECT_EQ(pid.red->vertical_axis(), chart.right_axis());

  std::vector<double> speed;
  std::vector<double> error;
  synthetic_ramp(speed, error);
  plot_capture(chart, pid, speed, error, kSamples, kSampleMs);

  EXPECT_EQ(pid.blue->point_count(), static_cast<unsigned>(kSamples));
  EXPECT_EQ(chart.bottom_axis()->minimum(), 0);
  EXPECT_EQ(chart.bottom_axis()->maximum(), 687.25);
  EXPECT_EQ(chart.left_axis()->maximum(), 10);
  EXPECT_TRUE(chart.legend->rect().is_empty());

  const QImage image = chart.grab().toImage();
  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  ASSERT_TRUE(image.save(MOVARIS_SCREENSHOT_DIR "/chart-pid.png"));

  // Points of each curve where the other one is far away.
  for (const int i : {100, 300, 1375, 2000, 2600}) {
    EXPECT_TRUE(chart_test::colour_near(image, pid.blue->point_screen_position(i), 0xFF0000)) << "blue " << i;
  }
  for (const int i : {200, 500, 900, 1800, 2200}) {
    EXPECT_TRUE(chart_test::colour_near(image, pid.red->point_screen_position(i), 0x0000FF)) << "red " << i;
  }
  EXPECT_EQ(chart_test::pixel(image, 1, 1), 0x000000u) << "black background, no edge";
  const mc::ChartRect title = chart.title->rect();
  bool white_title = false;
  for (int x = title.left; x < title.right && !white_title; ++x) {
    for (int y = title.top; y < title.bottom && !white_title; ++y)
      white_title = chart_test::pixel(image, x, y) == 0xFFFFFFu;
  }
  EXPECT_TRUE(white_title);
}

TEST(PidChart, ACaptureOfNoSamplesLeavesTheCurves) {
  mc::CChartWindow chart;
  chart.resize(400, 300);
  const PidChart pid = setup_oscope_chart(chart);
  std::vector<double> speed;
  std::vector<double> error;
  synthetic_ramp(speed, error);
  plot_capture(chart, pid, speed, error, kSamples, kSampleMs);
  plot_capture(chart, pid, speed, error, 0, kSampleMs);
  EXPECT_EQ(pid.red->point_count(), static_cast<unsigned>(kSamples));
}

}  // namespace
