// The PID page's chart as setup_oscope_chart builds it and plot_capture fills
// it: three axes, hidden legend, black background, the two curves of 2,750
// captured points on their axes, rendered to a screenshot.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <cmath>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"
#include "temp_dir.h"
#include "tunewright/tuning/oscope_chart.h"

namespace tunewright {
namespace {

namespace mc = movaris::chart;

constexpr int kSamples = 2750;
constexpr float kSampleMs = 0.25f;  // decimation 4

// A ramp test: planned speed up to 10 mm/s, held, back down; the following
// error swings with the acceleration.
RampCurves synthetic_ramp() {
  RampCurves curves;
  curves.dt_ms = kSampleMs;
  for (int i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kSamples;
    curves.blue.push_back(t < 0.25 ? 40 * t : (t < 0.75 ? 10 : 40 * (1 - t)));
    const double push = t < 0.25 ? 1 : (t < 0.75 ? 0 : -1);
    curves.red.push_back(0.004 * push + 0.002 * std::sin(2 * M_PI * 6 * t) * std::exp(-3 * std::fmod(t, 0.25)));
  }
  return curves;
}

TEST(OscopeChart, RendersBothCurvesOnTheirAxes) {
  // The title comes from the language file of the working directory.
  testing::TempDir dir;
  dir.write("Language.ini",
            testing::read_bytes(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini"));
  dir.enter();
  mc::CChartWindow chart;
  chart.resize(760, 380);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  const OscopeChart series = setup_oscope_chart(chart);
  EXPECT_EQ(series.bottom_axis, chart.bottom_axis());
  EXPECT_EQ(series.left_axis, chart.left_axis());
  EXPECT_EQ(series.blue->vertical_axis(), chart.left_axis());
  EXPECT_EQ(series.red->vertical_axis(), chart.right_axis());

  plot_capture(chart, series, synthetic_ramp());

  EXPECT_EQ(series.blue->point_count(), static_cast<unsigned>(kSamples));
  EXPECT_EQ(series.red->point_count(), static_cast<unsigned>(kSamples));
  EXPECT_EQ(chart.bottom_axis()->minimum(), 0);
  EXPECT_EQ(chart.bottom_axis()->maximum(), (kSamples - 1) * kSampleMs);
  EXPECT_EQ(chart.left_axis()->maximum(), 10);
  EXPECT_TRUE(chart.legend->rect().is_empty());

  const QImage image = chart.grab().toImage();
  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  ASSERT_TRUE(image.save(MOVARIS_SCREENSHOT_DIR "/chart-pid.png"));

  // Points of each curve where the other one is far away.
  for (const int i : {100, 300, 1375, 2000, 2600}) {
    EXPECT_TRUE(chart_test::colour_near(image, series.blue->point_screen_position(i), 0xFF0000)) << "blue " << i;
  }
  for (const int i : {200, 500, 900, 1800, 2200}) {
    EXPECT_TRUE(chart_test::colour_near(image, series.red->point_screen_position(i), 0x0000FF)) << "red " << i;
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

TEST(OscopeChart, ACaptureOfNoSamplesLeavesTheCurves) {
  mc::CChartWindow chart;
  chart.resize(400, 300);
  const OscopeChart series = setup_oscope_chart(chart);
  plot_capture(chart, series, synthetic_ramp());
  plot_capture(chart, series, RampCurves{{}, {}, kSampleMs});
  EXPECT_EQ(series.red->point_count(), static_cast<unsigned>(kSamples));
  // A red curve shorter than the blue one: both are cut to it.
  RampCurves uneven = synthetic_ramp();
  uneven.red.resize(100);
  plot_capture(chart, series, uneven);
  EXPECT_EQ(series.blue->point_count(), 100u);
  EXPECT_EQ(series.red->point_count(), 100u);
}

}  // namespace
}  // namespace tunewright
