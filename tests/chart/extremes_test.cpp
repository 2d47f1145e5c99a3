// The chart at the extremes: a deep zoom into a line, crowded X labels, a
// plot squeezed by huge labels, a zoom rectangle on light and dark
// backgrounds, labels in random layouts, and pans, zooms and scrolls at the
// ends of the numbers. Renders go to the screenshot folder.
#include <gtest/gtest.h>

#include <QTest>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;
using chart_test::pixel;

namespace {

// Colour of the series in the renders below.
constexpr mc::COLORREF kRed = 0x0000FF;

// y = 2x sampled at whole x, seen through a window a ten-thousandth of a
// unit wide: only the two samples either side of x = 2 draw, millions of
// pixels outside the plot (beyond where pixels were once clamped, which
// bent the line).
TEST(DeepZoom, ALineSeenThroughATinyWindowKeepsItsSlope) {
  mc::CChartWindow chart;
  chart.background_colour = 0xFFFFFF;
  chart_test::show_for_render(chart, 400, 300);
  chart.enable_redraw(false);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(2, 2.0001);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(4, 4.0002);
  mc::CChartLineSerie* line = chart.add_line_series(false, false);
  line->set_colour(kRed);
  std::vector<double> xs;
  std::vector<double> ys;
  for (int x = 0; x <= 10; ++x) {
    xs.push_back(x);
    ys.push_back(2.0 * x);
  }
  line->set_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
  chart.enable_redraw(true);
  const QImage image = chart.memory_dc()->copy();
  chart_test::save_screenshot(image, "chart-deep-zoom.png");

  // The line runs corner to corner: near the plot's lower left, its middle
  // and its upper right.
  const mc::ChartRect plot = chart.plotting_rect();
  const auto on_diagonal = [&](double f) {
    const QPoint at(plot.left + static_cast<int>(f * (plot.right - plot.left)),
                    plot.bottom - static_cast<int>(f * (plot.bottom - plot.top)));
    return chart_test::colour_near(image, at, kRed, 2);
  };
  EXPECT_TRUE(on_diagonal(0.1));
  EXPECT_TRUE(on_diagonal(0.5));
  EXPECT_TRUE(on_diagonal(0.9));
  EXPECT_FALSE(chart_test::colour_near(image, {plot.left + 10, plot.top + 10}, kRed, 3)) << "not flattened";
}

// A ramp capture of 2750 samples 5.9375 ms apart on a chart 560 pixels wide:
// ticks every 1000 ms, about 31 pixels apart, and labels of five digits 35
// pixels wide.
TEST(CrowdedLabels, XLabelsThatWouldTouchTheirNeighbourAreLeftOut) {
  mc::CChartWindow chart;
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  std::map<std::string, QSize> extents;
  for (int ms = 10000; ms <= 16000; ms += 1000) extents[std::to_string(ms)] = {35, 12};
  chart_test::show_chart(chart, 560, 300, extents);
  chart.enable_redraw(false);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  mc::CChartStandardAxis* left = chart.add_standard_axis(mc::kLeftAxis);
  bottom->set_text_colour(0xFFFFFF);
  left->set_text_colour(0xFFFFFF);
  mc::CChartLineSerie* ramp = chart.add_line_series(false, false);
  std::vector<double> xs(2750);
  std::vector<double> ys(2750);
  for (int i = 0; i < 2750; ++i) {
    xs[i] = i * 5.9375;
    ys[i] = i < 1375 ? i / 137.5 : (2750 - i) / 137.5;
  }
  ramp->set_points(xs.data(), ys.data(), 2750);
  bottom->set_auto_range(true);
  left->set_auto_range(true);
  chart.enable_redraw(true);

  ASSERT_EQ(bottom->tick_step(), 1000) << "the ticks stay as computed";
  const std::vector<mc::CChartAxis::LabelCell> cells = bottom->label_cells();
  ASSERT_GE(cells.size(), 2u);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    EXPECT_LT(cells[i - 1].rect.right, cells[i].rect.left) << cells[i - 1].text << " runs into " << cells[i].text;
  }
  std::vector<std::string> texts;
  for (const auto& cell : cells) texts.push_back(cell.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000",
                                             "9000", "11000", "13000", "15000"}))
      << "the four-digit labels fit; a five-digit label closer than the gap to the one before gives way";

  // The same chart with the real fonts, for people to look at.
  chart.set_text_measurer(std::make_unique<mc::FontMetricsMeasurer>());
  chart.redraw();
  chart_test::save_screenshot(chart.memory_dc()->copy(), "chart-crowded-labels.png");
}

TEST(SqueezedPlot, HugeLabelsInATinyWindowGiveWayBeforeThePlotTurnsInsideOut) {
  mc::CChartWindow chart;
  chart_test::show_chart(chart, 100, 80);
  chart.enable_redraw(false);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(-1e300, 1e300);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(-1e300, 1e300);
  chart.add_standard_axis(mc::kRightAxis)->set_range(-1e300, 1e300);
  chart.enable_redraw(true);
  const mc::ChartRect plot = chart.plotting_rect();
  EXPECT_LE(plot.left, plot.right);
  EXPECT_LE(plot.top, plot.bottom);
  EXPECT_GE(plot.left, 3);
  EXPECT_LE(plot.right, 97);
  EXPECT_TRUE(chart.left_axis()->label_cells().empty()) << "labels give way";
}

TEST(SqueezedPlot, AZoomDragOnAPlotWithoutAreaDoesNothing) {
  mc::CChartWindow chart;
  chart_test::show_chart(chart, 12, 12);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 10);
  ASSERT_TRUE(chart.plotting_rect().is_empty());
  QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, {2, 2});
  QTest::mouseMove(&chart, {15, 15});
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, {15, 15});
  EXPECT_EQ(chart.bottom_axis()->minimum(), 0);
  EXPECT_EQ(chart.bottom_axis()->maximum(), 10);
  EXPECT_EQ(chart.left_axis()->minimum(), 0);
  EXPECT_EQ(chart.left_axis()->maximum(), 10);
}

TEST(ZoomRectangle, ShowsOnLightAndDarkBackgrounds) {
  for (const mc::COLORREF background : {0x000000u, 0xFFFFFFu, 0x808080u}) {
    mc::CChartWindow chart;
    chart.background_colour = background;
    chart.edge_type = 0;
    chart_test::show_chart(chart, 300, 200);
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, {50, 50});
    QTest::mouseMove(&chart, {150, 120});
    const QImage shown = chart.grab().toImage();
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, {50, 50});
    // Every edge shows a colour far from the background.
    const mc::ChartRect edges[] = {{60, 49, 140, 53}, {60, 117, 140, 121}, {48, 60, 52, 110}, {148, 60, 152, 110}};
    for (const mc::ChartRect& edge : edges) {
      bool contrast = false;
      for (int y = edge.top; y < edge.bottom && !contrast; ++y) {
        for (int x = edge.left; x < edge.right && !contrast; ++x) {
          contrast = !chart_test::colour_close(pixel(shown, x, y), background, 100);
        }
      }
      EXPECT_TRUE(contrast) << "background " << std::hex << background << ", edge at " << std::dec << edge.left << ","
                            << edge.top;
    }
    if (background == 0x808080u) chart_test::save_screenshot(shown, "chart-zoom-rectangle.png");
  }
}

}  // namespace

namespace {

// Tick labels stay inside the window whatever the layout: random sizes,
// axes, ranges and title, the labels measured 6 pixels a character.
TEST(LabelLayout, EveryLabelStaysInsideTheWindowInRandomLayouts) {
  chart_test::Random random{29};
  const auto uniform = [&random] { return random.uniform(); };
  int outside = 0;
  int labels = 0;
  for (int layout = 0; layout < 300; ++layout) {
    mc::CChartWindow chart;
    chart_test::show_chart(chart, 120 + static_cast<int>(uniform() * 600), 90 + static_cast<int>(uniform() * 400));
    chart.enable_redraw(false);
    if (uniform() < 0.3) chart.title->add_line("title");
    for (const int position : {mc::kLeftAxis, mc::kBottomAxis, mc::kRightAxis, mc::kTopAxis}) {
      if (uniform() < (position == mc::kBottomAxis ? 0.2 : 0.5)) continue;
      mc::CChartAxis* axis = chart.add_standard_axis(position);
      const double minimum = (uniform() - 0.5) * std::pow(10, uniform() * 8);
      axis->set_range(minimum, minimum + std::pow(10, uniform() * 9 - 3));
      if (uniform() < 0.3) axis->caption()->set_text("caption");
    }
    chart.enable_redraw(true);
    const mc::ChartRect window{0, 0, chart.width(), chart.height()};
    for (const int position : {mc::kLeftAxis, mc::kBottomAxis, mc::kRightAxis, mc::kTopAxis}) {
      const mc::CChartAxis* axis = chart.axis(position);
      if (axis == nullptr) continue;
      for (const mc::CChartAxis::LabelCell& cell : axis->label_cells()) {
        ++labels;
        const mc::ChartRect& r = cell.rect;
        if (r.left < window.left || r.top < window.top || r.right > window.right || r.bottom > window.bottom) {
          if (++outside <= 5) {
            ADD_FAILURE() << "layout " << layout << ", axis " << position << ": label " << cell.text << " at " << r.left
                          << "," << r.top << " to " << r.right << "," << r.bottom << " in a window " << window.right
                          << " x " << window.bottom;
          }
        }
      }
    }
  }
  EXPECT_EQ(outside, 0) << "of " << labels << " labels";
  EXPECT_GT(labels, 1000);
}

// A pan, zoom or scroll whose result would not be a finite number leaves
// the range as it was; one that stays finite still moves it.
struct ExtremeMove {
  const char* name;
  bool logarithmic;
  double minimum;
  double maximum;
  // Drags the mouse from the plot's middle by this many pixels (right
  // button pans, left button zooms), or scrolls by this many steps.
  enum { kPan, kZoom, kScroll } action;
  int amount;
  bool moves;
};

class ExtremeRanges : public ::testing::TestWithParam<ExtremeMove> {};

TEST_P(ExtremeRanges, StayFiniteOrStayAsTheyWere) {
  const ExtremeMove& m = GetParam();
  mc::CChartWindow chart;
  chart_test::show_chart(chart, 400, 300);
  chart.enable_redraw(false);
  mc::CChartAxis* bottom = m.logarithmic ? static_cast<mc::CChartAxis*>(chart.add_logarithmic_axis(mc::kBottomAxis))
                                         : chart.add_standard_axis(mc::kBottomAxis);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 1);
  bottom->set_range(m.minimum, m.maximum);
  chart.enable_redraw(true);
  const mc::ChartRect plot = chart.plotting_rect();
  const QPoint middle((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
  for (int repeat = 0; repeat < 3; ++repeat) {
    const double minimum = bottom->minimum();
    const double maximum = bottom->maximum();
    if (m.action == ExtremeMove::kScroll) {
      bottom->scroll_by_steps(0, m.amount, false);
    } else {
      const Qt::MouseButton button = m.action == ExtremeMove::kPan ? Qt::RightButton : Qt::LeftButton;
      const QPoint to = middle + QPoint(m.amount, m.action == ExtremeMove::kZoom ? 40 : 0);
      QTest::mousePress(&chart, button, Qt::NoModifier, middle);
      QTest::mouseMove(&chart, to);
      QTest::mouseRelease(&chart, button, Qt::NoModifier, to);
    }
    EXPECT_FALSE(std::isnan(bottom->minimum()) || std::isnan(bottom->maximum())) << "step " << repeat;
    if (std::isfinite(minimum) && std::isfinite(maximum)) {
      EXPECT_TRUE(std::isfinite(bottom->minimum()) && std::isfinite(bottom->maximum()))
          << "step " << repeat << ": " << bottom->minimum() << " .. " << bottom->maximum();
    }
    if (m.moves) {
      EXPECT_NE(bottom->minimum(), minimum) << "step " << repeat;
    } else {
      EXPECT_EQ(bottom->minimum(), minimum) << "step " << repeat;
      EXPECT_EQ(bottom->maximum(), maximum) << "step " << repeat;
    }
  }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTop = 1.7e308;

INSTANTIATE_TEST_SUITE_P(
    Moves, ExtremeRanges,
    ::testing::Values(
        ExtremeMove{"pan past the largest double", false, 1e300, kTop, ExtremeMove::kPan, -40, false},
        ExtremeMove{"pan back from the largest double", false, 1e300, kTop, ExtremeMove::kPan, 40, true},
        ExtremeMove{"pan of a range that spans every double", false, -kTop, kTop, ExtremeMove::kPan, 40, false},
        ExtremeMove{"pan of a range up to infinity", false, 0, kInfinity, ExtremeMove::kPan, 40, false},
        ExtremeMove{"zoom into a range up to infinity", false, 0, kInfinity, ExtremeMove::kZoom, 60, false},
        ExtremeMove{"scroll past the largest double", false, 1e300, kTop, ExtremeMove::kScroll, 30, false},
        ExtremeMove{"logarithmic pan past the largest double", true, 1e300, kTop, ExtremeMove::kPan, -40, false},
        ExtremeMove{"logarithmic pan back from the largest double", true, 1e300, kTop, ExtremeMove::kPan, 40, true},
        ExtremeMove{"logarithmic scroll below the smallest double", true, 1e-300, 1e-200, ExtremeMove::kScroll, -30,
                    false}),
    chart_test::CaseName());

}  // namespace
