// Logarithmic axis: decade ticks and labels, conversions, ranges at or
// below zero, scrolling, zoom and pan, series points it has no place for,
// and a render.
#include <gtest/gtest.h>

#include <QPolygon>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

// Every test on this fixture works on one bottom logarithmic axis. Redraw is switched off before
// the axis is added, and the tests call refresh_ticks themselves after changing the range.
class LogAxis : public ::testing::Test {
 protected:
  // A bottom axis 300 pixels long, from x 0 to 300.
  void SetUp() override {
    chart.enable_redraw(false);
    axis = chart.add_logarithmic_axis(mc::kBottomAxis);
    // The second rectangle gives the 300-pixel span that the expectations are worked from. On a
    // range of 1 .. 1000 each decade takes 100 pixels, so 10 sits at 100 and 100 at 200.
    axis->set_axis_rect({0, 0, 400, 400}, {0, 0, 300, 300});
  }
  // Each range is set and then refresh_ticks is called before the tick values are read.
  std::vector<double> ticks(double minimum, double maximum) {
    axis->set_range(minimum, maximum);
    axis->refresh_ticks();
    return axis->tick_values();
  }
  mc::CChartWindow chart;
  mc::CChartLogarithmicAxis* axis = nullptr;
};

// Ticks start at ten to the power of the minimum's log10, truncated toward zero, and rise by tens
// while they stay at or below the maximum. For 0.05 .. 50 that gives 0.1, 1 and 10, since 100 is
// past 50. For 3 .. 3, log10 3 = 0.48 truncates to 0, so the only tick is 1, below the range.
TEST_F(LogAxis, TicksStandAtWholeDecadesFromTheMinimumsDecade) {
  const struct {
    double minimum;
    double maximum;
    std::vector<double> ticks;
    std::vector<std::string> labels;
  } cases[] = {
      {1, 1000, {1, 10, 100, 1000}, {"1", "10", "100", "1000"}},
      // log10 0.05 = -1.3 truncates to -1: the first tick is 0.1.
      {0.05, 50, {0.1, 1, 10}, {"0.1", "1", "10"}},
      {0.001, 0.5, {0.001, 0.01, 0.1}, {"0.001", "0.01", "0.1"}},
      // log10 20 = 1.3 truncates to 1: the first tick, 10, lies below the minimum.
      {20, 5000, {10, 100, 1000}, {"10", "100", "1000"}},
      {1e-5, 1e-4, {1e-5, 1e-4}, {"0.00001", "0.0001"}},
      {3, 3, {1}, {"1"}},
  };
  for (const auto& c : cases) {
    const std::vector<double> values = ticks(c.minimum, c.maximum);
    ASSERT_EQ(values.size(), c.ticks.size()) << c.minimum << " .. " << c.maximum;
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_DOUBLE_EQ(values[i], c.ticks[i]) << c.minimum << " .. " << c.maximum;
      // Labels are plain decimals without exponent notation, so 1e-5 reads 0.00001.
      EXPECT_EQ(axis->tick_label(values[i]), c.labels[i]);
    }
  }
  axis->set_range(1, 1000);
  // With labels between ticks the first tick moves a decade below the minimum, to 0.1 for 1. A
  // label then stands halfway between its decade's ticks: 20 lies between 10 at pixel 100 and 100
  // at pixel 200, so 150. The test expects value_to_pixel to give that same 150, where the
  // logarithmic conversion alone puts 20 near 130.
  axis->set_labels_between_ticks(true);
  axis->refresh_ticks();
  EXPECT_DOUBLE_EQ(axis->first_tick_value(), 0.1);
  EXPECT_EQ(axis->label_screen_position(20), 150) << "halfway between the pixels of 10 and 100";
  EXPECT_EQ(axis->value_to_pixel(20), 150);
}

// Pixel = 300 * log10(value / 1) / log10(1000 / 1), 100 per decade, so sqrt(10), half a decade,
// lands on 50. Values outside the range extrapolate rather than clamp: 0.1 goes to -100 and 1e4 to
// 400. screen_to_value inverts each of them within a relative 1e-9.
TEST_F(LogAxis, ValuesSpreadByDecadesBothWays) {
  axis->set_range(1, 1000);
  const struct {
    double value;
    int pixel;
  } cases[] = {{1, 0}, {10, 100}, {100, 200}, {1000, 300}, {std::sqrt(10.0), 50}, {0.1, -100}, {1e4, 400}};
  for (const auto& c : cases) {
    EXPECT_EQ(axis->value_to_screen(c.value), c.pixel) << c.value;
    EXPECT_NEAR(axis->screen_to_value(c.pixel), c.value, c.value * 1e-9) << c.pixel;
  }
  // Inverted, pixels count from the maximum's end: 10 is one decade from 1, so 300 - 100 = 200.
  axis->set_inverted(true);
  EXPECT_EQ(axis->value_to_screen(10), 200);
  EXPECT_NEAR(axis->screen_to_value(200), 10, 1e-9);

  // A left axis on the same 300-pixel span with 0.01 .. 10 covers three decades. 0.1 is one decade
  // up from the bottom edge, 300 - 100 = 200, and 1 is two decades up, 100.
  mc::CChartLogarithmicAxis* left = chart.add_logarithmic_axis(mc::kLeftAxis);
  left->set_axis_rect({0, 0, 400, 400}, {0, 0, 300, 300});
  left->set_range(0.01, 10);
  EXPECT_EQ(left->value_to_screen(0.1), 200) << "a vertical axis grows upwards";
  EXPECT_EQ(left->value_to_screen(1), 100);
}

// A minimum of zero or below has no logarithm, so the axis places nothing. It gives no ticks, a
// NaN first tick, the middle pixel for any value, the minimum back from any pixel and a zero label
// extent. The elapsed-time check fails the test if tick generation does not end on such a range.
TEST_F(LogAxis, ARangeAtOrBelowZeroPlacesNothingAndEndsItsTicks) {
  for (const double minimum : {0.0, -5.0}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ticks(minimum, 1000).empty()) << minimum;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(std::isnan(axis->first_tick())) << minimum;
    EXPECT_EQ(axis->value_to_screen(10), 150) << "the middle, for want of a conversion";
    EXPECT_FALSE(axis->shows_value(10));
    EXPECT_EQ(axis->screen_to_value(100), minimum);
    EXPECT_EQ(axis->largest_label_extent(), QSize(0, 0));
  }
  // On a positive range, values at or below zero and NaN have no logarithm either. They are not
  // shown, get an empty label and land far beyond the minimum's end, below -1000.
  axis->set_range(1, 1000);
  for (const double v : {0.0, -1.0, std::nan("")}) {
    EXPECT_FALSE(axis->shows_value(v)) << v;
    EXPECT_EQ(axis->tick_label(v), "") << v;
    EXPECT_LT(axis->value_to_screen(v), -1000) << "far off the minimum's end";
  }
  // A new axis has the range 0 .. 0 until a series or a caller gives it one.
  mc::CChartLogarithmicAxis* fresh = chart.add_logarithmic_axis(mc::kTopAxis);
  // This axis has no axis rectangle and no range set. Ticks, labels and label width must all still
  // come out empty on 0 .. 0.
  fresh->refresh_ticks();
  EXPECT_TRUE(fresh->tick_values().empty());
  EXPECT_EQ(fresh->tick_label(fresh->minimum()), "");
  EXPECT_EQ(fresh->largest_label_extent().width(), 0);
}

// Every valid case has a three-decade full range and a first member of 30. The second member steps
// by 10 for each decade the visible minimum sits above the full minimum: 10 .. 100 gives 10 and
// 100 .. 1000 gives 20. Any bound at or below zero, or a visible or full range of zero width,
// yields {1, 1}.
TEST(LogScale, ScrollMetricsCountTenthsOfTheVisibleRatio) {
  const struct {
    double minimum, maximum, full_minimum, full_maximum;
    mc::ScrollMetrics metrics;
  } cases[] = {
      {1, 10, 1, 1000, {30, 0}}, {10, 100, 1, 1000, {30, 10}}, {100, 1000, 1, 1000, {30, 20}}, {1, 10, 0, 1000, {1, 1}},
      {1, 10, -1, 1000, {1, 1}}, {1, 10, 5, 5, {1, 1}},        {0, 10, 1, 1000, {1, 1}},       {5, 5, 1, 1000, {1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mc::log_scroll_metrics(c.minimum, c.maximum, c.full_minimum, c.full_maximum), c.metrics)
        << c.minimum << " .. " << c.maximum << " in " << c.full_minimum << " .. " << c.full_maximum;
  }
}

// Scrolling by n tenths multiplies both bounds by the visible ratio to the power n / 10. Ten
// tenths of 1000 is a factor of 1000, so 1 .. 1000 becomes 1000 .. 1e6. The true flag divides
// instead.
TEST_F(LogAxis, ScrollingAndPanningMultiplyTheRange) {
  axis->set_range(1, 1000);
  axis->scroll_by_steps(0, 10, false);  // ten tenths of a ratio of 1000
  EXPECT_NEAR(axis->minimum(), 1000, 1e-6);
  EXPECT_NEAR(axis->maximum(), 1e6, 1e-3);
  axis->set_range(1, 1000);
  axis->scroll_by_steps(0, 10, true);
  EXPECT_NEAR(axis->minimum(), 0.001, 1e-12);
  EXPECT_NEAR(axis->maximum(), 1, 1e-9);
  // Dragging the mouse from the pixel of 10 to that of 100 shows the values a decade lower.
  axis->set_range(1, 1000);
  // Panning from the pixel of 10 to that of 100 divides both bounds by 100 / 10, so 1 .. 1000
  // becomes 0.1 .. 100.
  axis->pan_by_pixels(100, 200);
  EXPECT_NEAR(axis->minimum(), 0.1, 1e-12);
  EXPECT_NEAR(axis->maximum(), 100, 1e-9);
  // Without a positive range nothing moves.
  axis->set_range(0, 1000);
  // With a minimum of zero, neither call changes the range, and the bounds compare exactly.
  axis->scroll_by_steps(0, 3, false);
  axis->pan_by_pixels(100, 200);
  EXPECT_EQ(axis->minimum(), 0);
  EXPECT_EQ(axis->maximum(), 1000);
}

// An empty fixture that only groups the series tests under one name.
class LogSeries : public ::testing::Test {};

TEST_F(LogSeries, PointsAtOrBelowZeroAreLeftOutOfTheCurve) {
  mc::CChartWindow chart;
  chart.enable_redraw(false);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  mc::CChartLogarithmicAxis* left = chart.add_logarithmic_axis(mc::kLeftAxis);
  // The bottom axis gives 50 pixels per unit on 0 .. 5 over 250 pixels. The left axis spans three
  // decades over 300 pixels, growing upwards, so 10 is at 200, 100 at 100 and 1000 at 0.
  bottom->set_range(0, 5);
  left->set_range(1, 1000);
  bottom->set_axis_rect({0, 0, 400, 400}, {0, 0, 250, 300});
  left->set_axis_rect({0, 0, 400, 400}, {0, 0, 250, 300});
  mc::CChartLineSerie* line = chart.add_line_series(false, false);
  const double xs[] = {0, 1, 2, 3, 4, 5};
  const double ys[] = {10, 100, 0, 100, 1000, -3};
  line->add_points(xs, ys, 6);
  // The point with y 0 at x 2 splits the curve into x 0 .. 1 and x 3 .. 4. The point with y -3 at
  // x 5 just drops off the end.
  const std::vector<QPolygon> runs = line->visible_polylines();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], QPolygon({{0, 200}, {50, 100}}));
  EXPECT_EQ(runs[1], QPolygon({{150, 100}, {200, 0}}));
  unsigned index = 0;
  EXPECT_FALSE(line->hit_test({100, 250}, &index)) << "no segment runs to the point at zero";

  mc::CChartPointsSerie* points = chart.add_points_series(false, false);
  points->add_points(xs, ys, 6);
  // A points series gives no hit at the bottom edge below x 2, but it hits the drawn point (1,
  // 100) at pixel (50, 100).
  EXPECT_FALSE(points->hit_test({100, 300}, &index));
  EXPECT_TRUE(points->hit_test({50, 100}, &index));
}

// An automatic range on a logarithmic axis comes from the values it can
// show, those above zero, from all points or from the visible ones.
TEST_F(LogSeries, AutomaticRangeComesFromThePositiveValues) {
  // Zeros and negatives sit among the values of every case. The expected bounds are the smallest
  // and largest values above zero, and with none the range stays 0 .. 0.
  const struct {
    const char* name;
    bool vertical;
    int mode;
    std::vector<double> values;
    double minimum;
    double maximum;
  } cases[] = {
      {"vertical, all points", true, mc::kRangeFromAllPoints, {-3, 0, 5, 3.98e6, 20}, 5, 3.98e6},
      {"horizontal, all points", false, mc::kRangeFromAllPoints, {-3, 0, 0.25, 40, 7}, 0.25, 40},
      {"vertical, visible points", true, mc::kRangeFromVisiblePoints, {-3, 0, 5, 3.98e6, 20}, 5, 3.98e6},
      {"only values at or below zero", true, mc::kRangeFromAllPoints, {-3, 0, -7}, 0, 0},
  };
  for (const auto& c : cases) {
    mc::CChartWindow chart;
    chart_test::show_chart(chart, 400, 300);
    chart.enable_redraw(false);
    // The logarithmic axis carries the tested values, and the standard axis carries the point
    // indices 0 .. 4.
    mc::CChartAxis* bottom = c.vertical ? static_cast<mc::CChartAxis*>(chart.add_standard_axis(mc::kBottomAxis))
                                        : chart.add_logarithmic_axis(mc::kBottomAxis);
    mc::CChartAxis* left = c.vertical ? static_cast<mc::CChartAxis*>(chart.add_logarithmic_axis(mc::kLeftAxis))
                                      : chart.add_standard_axis(mc::kLeftAxis);
    mc::CChartLineSerie* line = chart.add_line_series(false, false);
    // With the logarithmic axis horizontal, the X values are unsorted. Ordering by Y, the indices,
    // keeps the points in the order given.
    if (!c.vertical) line->set_point_order(mc::kOrderByVertical);
    std::vector<double> others(c.values.size());
    for (std::size_t i = 0; i < others.size(); ++i) others[i] = static_cast<double>(i);
    const std::vector<double>& xs = c.vertical ? others : c.values;
    const std::vector<double>& ys = c.vertical ? c.values : others;
    line->set_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
    mc::CChartAxis* logarithmic = c.vertical ? left : bottom;
    mc::CChartAxis* linear = c.vertical ? bottom : left;
    // The range -1 .. n holds every index from 0 to 4.
    linear->set_range(-1, static_cast<double>(others.size()));
    logarithmic->set_auto_mode(c.mode);
    // The automatic range is read only after redraw is turned back on.
    chart.enable_redraw(true);
    EXPECT_EQ(logarithmic->minimum(), c.minimum) << c.name;
    EXPECT_EQ(logarithmic->maximum(), c.maximum) << c.name;
    // Labels and a drawn line are checked only when a positive range was found. Point 3 holds the
    // maximum, 3.98e6 or 40, so its pixel lies at the axis' far end.
    if (c.minimum > 0) {
      EXPECT_FALSE(logarithmic->label_cells().empty()) << c.name << ": labels";
      const QImage image = chart.memory_dc()->copy();
      EXPECT_TRUE(chart_test::colour_near(image, line->point_screen_position(3), line->colour())) << c.name;
    }
  }
}

TEST(LogRender, SquaresOnALogarithmicAxis) {
  mc::CChartWindow chart;
  chart_test::show_for_render(chart, 420, 320);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 30);
  mc::CChartLogarithmicAxis* left = chart.add_logarithmic_axis(mc::kLeftAxis);
  left->set_range(0.1, 1000);
  mc::CChartLineSerie* line = chart.add_line_series(false, false);
  // Squares 0.5 x² for x 0 .. 30 run from 0 to 450. Only x 0, whose value is zero, falls outside
  // 0.1 .. 1000.
  for (int x = 0; x <= 30; ++x) line->add_point(x, 0.5 * x * x);
  chart.redraw();
  const QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-logarithmic-axis.png");

  // Each decade's tick mark is expected in black, two pixels inside the axis rectangle's right
  // edge, on the decade's own pixel row.
  const mc::ChartRect r = left->axis_rect();
  for (const double decade : {0.1, 1.0, 10.0, 100.0, 1000.0}) {
    const int p = left->value_to_screen(decade);
    EXPECT_EQ(chart_test::pixel(image, r.right - 2, p), 0x000000u) << "tick mark at " << decade;
  }
  // Decades lie a constant pixel distance apart, and rounding each pixel allows them to differ by
  // 1.
  EXPECT_NEAR(left->value_to_screen(1) - left->value_to_screen(10),
              left->value_to_screen(10) - left->value_to_screen(100), 1)
      << "decades are equally spaced";
  // Point 10 has the value 50, between the ticks for 10 and 100, and its pixel must be near blue.
  EXPECT_TRUE(chart_test::colour_near(image, line->point_screen_position(10), 0x0000FF));
}

}  // namespace
