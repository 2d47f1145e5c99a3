// Axes: layout margins with fixed text extents, tick labels, automatic
// range, zoom limits, scrolling and the pixels an axis draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"

namespace mc = movaris::chart;
using chart_test::show_chart;

namespace {

// The labels an axis draws: those whose label pixel lies on the axis.
std::vector<std::string> labels_on_axis(const mc::CChartAxis& axis) {
  std::vector<std::string> labels;
  for (const double v : axis.tick_values()) {
    // With labels between ticks a label stands apart from its tick, so the label's own position
    // decides whether it is on the axis; otherwise the tick's pixel decides.
    const int q = axis.labels_between_ticks() ? axis.label_screen_position(v) : axis.value_to_screen(v);
    if (mc::on_axis(axis.scale(), q)) labels.push_back(axis.tick_label(v));
  }
  return labels;
}

// Lays an axis out along a fixed plot while the chart holds its redraws.
void pin(mc::CChartAxis* axis, const mc::ChartRect& plot) {
  // The axis rectangle is the plot widened by 50 pixels to the right and downwards; while redraws
  // are held, the ticks are recomputed only by refresh_ticks.
  axis->set_axis_rect({0, 0, plot.right + 50, plot.bottom + 50}, plot);
  axis->refresh_ticks();
}

// One layout: the axis positions to add, each with range 0 to 10, optional captions, a hidden left
// axis, a manual left margin, a title line, and the plotting rectangle expected.
struct LayoutCase {
  const char* name;
  std::vector<int> positions;
  std::string left_caption;
  std::string bottom_caption;
  bool hide_left;
  int manual_left_margin;  // 0: automatic
  std::string title;
  mc::ChartRect plot;
};

class AxisLayout : public ::testing::TestWithParam<LayoutCase> {};

// Chart 400 x 300: area (3, 3, 397, 297); labels "0".."10" measure at most
// 12 x 12, a caption of n characters 6n x 12, the title line 60 x 16.
TEST_P(AxisLayout, PlotShrinksByEachAxisMargin) {
  const LayoutCase& c = GetParam();
  mc::CChartWindow chart;
  show_chart(chart, 400, 300, {{"Title", {60, 16}}});
  // Redraws are held so that the layout is computed once, at enable_redraw(true), after every
  // setting is made.
  chart.enable_redraw(false);
  for (const int position : c.positions) chart.add_standard_axis(position)->set_range(0, 10);
  if (!c.left_caption.empty()) chart.left_axis()->caption()->set_text(c.left_caption);
  if (!c.bottom_caption.empty()) chart.bottom_axis()->caption()->set_text(c.bottom_caption);
  if (c.hide_left) chart.left_axis()->set_visible(false);
  if (c.manual_left_margin > 0) chart.left_axis()->set_auto_margin(false, c.manual_left_margin);
  if (!c.title.empty()) chart.title->add_line(c.title);
  chart.enable_redraw(true);
  EXPECT_EQ(chart.plotting_rect(), c.plot) << c.name;
}

// A fixed left margin of 50 gives a left edge of 3 + 50 = 53. With the left axis hidden, only half
// a bottom label stays free on the left (3 + 6 + 3 = 12), and the top stays at the area's 3.
INSTANTIATE_TEST_SUITE_P(
    Table, AxisLayout,
    ::testing::Values(
        // Left: margin 12 + 10, top 3 + 6 + 3. Bottom: margin 12 + 6, right 397 - 6 - 3.
        LayoutCase{"left and bottom", {0, 1}, "", "", false, 0, "", {25, 12, 388, 279}},
        // Captions measure (12 + 4, 30 + 4) upright and (24 + 4, 12 + 4) flat.
        LayoutCase{"with captions", {0, 1}, "Speed", "Time", false, 0, "", {41, 12, 388, 263}},
        // Without a left or bottom axis, half a label of the top axis stays free on
        // the left (3 + 6 + 3) and half one of the right axis below (297 - 6 - 3).
        LayoutCase{"right and top", {2, 3}, "", "", false, 0, "", {12, 21, 375, 288}},
        LayoutCase{
            "hidden left axis takes nothing but half a bottom label", {0, 1}, "", "", true, 0, "", {12, 3, 388, 279}},
        LayoutCase{"fixed margin", {0, 1}, "", "", false, 50, "", {53, 12, 388, 279}},
        // The title line takes 4 + 16 + 2 off the top.
        LayoutCase{"below a title", {0, 1}, "", "", false, 0, "Title", {25, 34, 388, 279}}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// Without captions, the left axis rectangle runs from the area's left edge 3 to the plot's left
// edge 25 over the full height; the bottom one runs from the plot's bottom 279 to 297 over the
// full width.
TEST(AxisLayout, AxisRectanglesReachThePlot) {
  mc::CChartWindow chart;
  show_chart(chart, 400, 300);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 10);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  EXPECT_EQ(chart.left_axis()->axis_rect(), (mc::ChartRect{3, 3, 25, 297}));
  EXPECT_EQ(chart.bottom_axis()->axis_rect(), (mc::ChartRect{3, 279, 397, 297}));
  // The left axis starts at the plot's bottom (279) and ends at its top (12), because values grow
  // upwards.
  EXPECT_EQ(chart.left_axis()->start_pixel(), 279);
  EXPECT_EQ(chart.left_axis()->end_pixel(), 12);
}

TEST(AxisTicks, LabelsOfTheExampleRanges) {
  mc::CChartWindow chart;
  chart.enable_redraw(false);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  mc::CChartStandardAxis* left = chart.add_standard_axis(mc::kLeftAxis);

  // On 300 pixels the range 0 to 0.35 gets a step of 0.05 and two decimals, which gives 8 labels
  // from 0.00 to 0.35.
  bottom->set_range(0, 0.35);
  pin(bottom, {0, 0, 300, 100});
  EXPECT_EQ(labels_on_axis(*bottom),
            (std::vector<std::string>{"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30", "0.35"}));

  // On 500 pixels the range 0 to 10 gets a step of 1, which gives the eleven labels 0 to 10.
  bottom->set_range(0, 10);
  pin(bottom, {0, 0, 500, 100});
  EXPECT_EQ(bottom->tick_step(), 1);
  EXPECT_EQ(labels_on_axis(*bottom).size(), 11u);
  EXPECT_EQ(labels_on_axis(*bottom).back(), "10");

  left->set_range(0, 10);
  pin(left, {0, 0, 100, 200});
  EXPECT_EQ(left->tick_step(), 1);
  EXPECT_EQ(labels_on_axis(*left).front(), "0");
}

TEST(AxisTicks, LabelsBetweenTicksStandInTheIntervalsOnTheAxis) {
  mc::CChartWindow chart;
  // The labels -1 and 3 measure far larger than the others, so counting them would show in
  // largest_label_extent.
  chart.set_text_measurer(
      std::make_unique<chart_test::FixedExtents>(std::map<std::string, QSize>{{"-1", {100, 50}}, {"3", {90, 40}}}));
  chart.enable_redraw(false);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  bottom->set_range(0, 3);
  // Sets a manual step of 1; the call returns false when it refuses a step.
  ASSERT_TRUE(bottom->set_tick_increment(false, 1));
  bottom->set_labels_between_ticks(true);
  pin(bottom, {0, 0, 300, 100});
  EXPECT_EQ(bottom->tick_values(), (std::vector<double>{-1, 0, 1, 2, 3}));
  // Label v stands in the middle of the interval from v to v + 1. At 100 pixels per unit, label 1
  // sits at 150, while -1 (at -50) and 3 (at 350) fall off the axis.
  EXPECT_EQ(labels_on_axis(*bottom), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(bottom->label_screen_position(1), 150);
  // The labels of -1 and 3 stand off the axis, so their extents do not count.
  EXPECT_EQ(bottom->largest_label_extent(), QSize(6, 12));
  // Series points snap to the middle of their interval, also in bulk.
  EXPECT_EQ(bottom->value_to_pixel(1.2), 150);
  // Each value maps to the middle of its interval: 0.1 to 50, 1.2 to 150 and 2.9 to 250.
  const double values[] = {0.1, 1.2, 2.9};
  int pixels[3] = {};
  bottom->values_to_pixels(values, 3, pixels);
  EXPECT_EQ(pixels[0], 50);
  EXPECT_EQ(pixels[1], 150);
  EXPECT_EQ(pixels[2], 250);
}

TEST(AxisTicks, ZeroSpanHasOneLabelInTheMiddleAndNoTickOrGridLine) {
  mc::CChartWindow chart;
  show_chart(chart, 400, 300);
  mc::CChartStandardAxis* left = chart.add_standard_axis(mc::kLeftAxis);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  // With a zero span there is no step and no tick. Every value, even ±1e300, maps to the middle of
  // the axis, and every pixel maps back to 5.
  left->set_range(5, 5);
  EXPECT_TRUE(left->grid()->ticks().empty());
  EXPECT_EQ(left->tick_step(), 0);
  EXPECT_EQ(left->largest_label_extent(), QSize(6, 12));
  // start_pixel is the bottom, so the middle lies half the axis length above it.
  const int middle = left->start_pixel() - std::abs(left->end_pixel() - left->start_pixel()) / 2;
  for (const double v : {5.0, -1e300, 1e300}) EXPECT_EQ(left->value_to_pixel(v), middle);
  EXPECT_EQ(left->screen_to_value(10), 5);
}

TEST(AxisTicks, RefusedManualStepChangesNothing) {
  mc::CChartWindow chart;
  chart.enable_redraw(false);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  bottom->set_range(0, 10);
  pin(bottom, {0, 0, 500, 100});
  // A step of zero, a negative step or NaN is refused, and the automatic step of 1 stays in place.
  for (const double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(bottom->set_tick_increment(false, bad));
  }
  EXPECT_TRUE(bottom->automatic_tick_step());
  EXPECT_EQ(bottom->tick_step(), 1);
  ASSERT_TRUE(bottom->set_tick_increment(false, 0.5));
  // While redraws are held, the ticks are recomputed only by pin; a step of 0.5 takes one decimal.
  pin(bottom, {0, 0, 500, 100});
  EXPECT_EQ(bottom->tick_step(), 0.5);
  EXPECT_EQ(bottom->decimals(), 1);
  EXPECT_EQ(bottom->tick_label(2.5), "2.5");
}

TEST(AxisTicks, ManualStepFarTooSmallStillEnds) {
  mc::CChartWindow chart;
  show_chart(chart, 400, 300);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 1);
  // The manual step is set before the range and holds across it. A step of 1e-9 over 0 to 1000
  // would make 1e12 ticks, and the list stops at kMaxTickCount.
  ASSERT_TRUE(bottom->set_tick_increment(false, 1e-9));
  bottom->set_range(0, 1000);
  EXPECT_EQ(bottom->tick_values().size(), mc::kMaxTickCount);
}

class AxisRange : public ::testing::Test {
 protected:
  // A shown 400 x 300 chart with bottom and left axes at 0 to 10; each test switches them to
  // automatic where it needs to.
  void SetUp() override {
    show_chart(chart, 400, 300);
    bottom = chart.add_standard_axis(mc::kBottomAxis);
    left = chart.add_standard_axis(mc::kLeftAxis);
    bottom->set_range(0, 10);
    left->set_range(0, 10);
  }
  // Adds a line series of the given points; xs and ys must be the same length, as only xs.size()
  // is passed.
  mc::CChartLineSerie* series_of(std::vector<double> xs, std::vector<double> ys) {
    mc::CChartLineSerie* s = chart.add_line_series(false, false);
    s->add_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
    return s;
  }
  mc::CChartWindow chart;
  mc::CChartStandardAxis* bottom = nullptr;
  mc::CChartStandardAxis* left = nullptr;
};

TEST_F(AxisRange, AutomaticRangeIsTheUnionOfTheSeriesAndUndoZoomReturnsToIt) {
  // Across both series, x runs from 0 to 20 and y from -1 to 8, and the automatic ranges take this
  // union.
  series_of({0, 10}, {-1, 3});
  series_of({5, 20}, {0, 8});
  bottom->set_auto_range(true);
  left->set_auto_range(true);
  EXPECT_EQ(bottom->minimum(), 0);
  EXPECT_EQ(bottom->maximum(), 20);
  EXPECT_EQ(left->minimum(), -1);
  EXPECT_EQ(left->maximum(), 8);
  // Zooming overrides the automatic range until undo_zoom, which restores the union.
  bottom->set_zoom_range(2, 4);
  EXPECT_EQ(bottom->maximum(), 4);
  bottom->undo_zoom();
  EXPECT_EQ(bottom->minimum(), 0);
  EXPECT_EQ(bottom->maximum(), 20);
}

TEST_F(AxisRange, AutomaticRangeFollowsAddedPointsAndSkipsNonFiniteOnes) {
  mc::CChartLineSerie* s = series_of({0, 1}, {2, 3});
  left->set_auto_range(true);
  // The NaN and infinite points leave the range alone; the finite 9 widens it from 2..3 to 2..9.
  s->add_point(2, std::numeric_limits<double>::quiet_NaN());
  s->add_point(3, std::numeric_limits<double>::infinity());
  s->add_point(4, 9);
  EXPECT_EQ(left->minimum(), 2);
  EXPECT_EQ(left->maximum(), 9);
}

TEST_F(AxisRange, VisibleModeTakesThePointsVisibleOnTheOtherAxis) {
  series_of({0, 1, 2, 3, 4}, {10, 1, 2, 3, 40});
  bottom->set_range(0.5, 2.5);
  left->set_auto_mode(mc::kRangeFromVisiblePoints);
  // Points 1 and 2 are visible; the line enters the plot at 5.5 (halfway
  // from 10 to 1) and leaves it at 2.5, and the range keeps it inside.
  EXPECT_EQ(left->minimum(), 1);
  EXPECT_EQ(left->maximum(), 5.5);
}

TEST_F(AxisRange, ZoomKeepsTheMinimumSpanAndLeavesAZeroSpanAlone) {
  // A span of 0.0001 is widened from the minimum to the smallest span of 0.001, giving 3 to 3.001.
  bottom->set_zoom_range(3, 3.0001);
  EXPECT_EQ(bottom->minimum(), 3);
  EXPECT_DOUBLE_EQ(bottom->maximum(), 3.001);
  // An axis with a zero span ignores the zoom and stays at 4.
  left->set_range(4, 4);
  left->set_zoom_range(1, 2);
  EXPECT_EQ(left->minimum(), 4);
  EXPECT_EQ(left->maximum(), 4);
}

TEST_F(AxisRange, ScrollStepsAreTenthsOfTheVisibleSpan) {
  series_of({0, 100}, {0, 1});
  bottom->set_auto_range(true);
  // The data spans 0 to 100 and the zoom shows 10, so one step is 1 and there are 100 / 1 = 100
  // steps, with the position 0 at the start.
  bottom->set_zoom_range(0, 10);
  int steps = 0;
  int position = 0;
  bottom->scroll_metrics(&steps, &position);
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(position, 0);

  ASSERT_NE(bottom->scroll_bar(), nullptr);
  EXPECT_FALSE(bottom->scroll_bar()->isVisible());
  bottom->enable_scroll_bar(true);
  EXPECT_TRUE(bottom->scroll_bar()->isVisible());
  // One line down scrolls by one step, so 0 to 10 becomes 1 to 11.
  bottom->scroll_bar()->on_hscroll(mc::ScrollCode::line_down, 0);
  EXPECT_DOUBLE_EQ(bottom->minimum(), 1);
  EXPECT_DOUBLE_EQ(bottom->maximum(), 11);
}

TEST(AxisDrawing, LineTickMarksAndGridDashesSitAtTheirOffsets) {
  mc::CChartWindow chart;
  // On a black background, a blue or green pixel can only come from the axis line or the grid.
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  show_chart(chart, 400, 300);
  chart.enable_redraw(false);
  mc::CChartStandardAxis* left = chart.add_standard_axis(mc::kLeftAxis);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  left->set_range(0, 10);
  bottom->set_range(0, 10);
  left->set_axis_colour(0x0000FF);
  left->grid()->set_colour(0x00FF00);
  // Hidden so that row p carries only the left axis's horizontal grid dashes, with no vertical
  // lines crossing it.
  bottom->grid()->set_visible(false);
  chart.enable_redraw(true);

  const QImage& image = *chart.memory_dc();
  const mc::ChartRect plot = chart.plotting_rect();  // (25, 12, 388, 279)
  // The axis line is the last column of the left axis rectangle, which is 24 for a rectangle
  // ending at 25.
  const int x_line = left->axis_rect().right - 1;
  EXPECT_EQ(chart_test::pixel(image, x_line, (plot.top + plot.bottom) / 2), 0x0000FFu);
  const int p = left->value_to_screen(5);
  // Tick mark: three pixels leftwards from the axis line.
  for (int x = x_line; x > x_line - 3; --x) EXPECT_EQ(chart_test::pixel(image, x, p), 0x0000FFu) << x;
  EXPECT_NE(chart_test::pixel(image, x_line - 3, p), 0x0000FFu);
  // Grid: 3-pixel dashes every 6 pixels from the plot's left edge (the frame covers that column).
  EXPECT_EQ(chart_test::pixel(image, plot.left + 1, p), 0x00FF00u);
  EXPECT_EQ(chart_test::pixel(image, plot.left + 2, p), 0x00FF00u);
  EXPECT_NE(chart_test::pixel(image, plot.left + 3, p), 0x00FF00u);
  EXPECT_NE(chart_test::pixel(image, plot.left + 5, p), 0x00FF00u);
  EXPECT_EQ(chart_test::pixel(image, plot.left + 6, p), 0x00FF00u);
  // Plot frame in black over the black background: the grid stops inside it.
  EXPECT_EQ(chart_test::pixel(image, plot.left, p), 0x000000u);
}

// The back buffer is drawn one to one, where lines along an axis, frames
// and grid dashes go straight to their pixels; moved by a pixel, the same
// chart takes the painter's general way. Both must give the same pixels.
TEST(AxisDrawing, OneToOneDrawingGivesThePixelsOfTheGeneralWay) {
  mc::CChartWindow chart;
  chart.edge_type = 0;
  show_chart(chart, 420, 310);
  chart.enable_redraw(false);
  chart.title->add_line("title");
  // The grid colours are indexed by axis position, so the four positions must be 0 to 3.
  const mc::COLORREF grids[] = {0x00FF00, 0xFF00FF, 0x0080FF, 0x808080};
  for (const int position : {mc::kLeftAxis, mc::kBottomAxis, mc::kRightAxis, mc::kTopAxis}) {
    mc::CChartStandardAxis* axis = chart.add_standard_axis(position);
    // Each axis gets its own range and colour, so a misplaced pixel on any one of them shows up.
    axis->set_range(-3, 7.5 + position);
    axis->set_axis_colour(0x0000FF + 0x3000 * position);
    axis->grid()->set_colour(grids[position]);
  }
  mc::CChartLineSerie* series = chart.add_line_series(false, false);
  series->add_point(-1, 2);
  series->add_point(5, -2);
  series->set_name("line");
  chart.legend->set_visible(true);
  chart.enable_redraw(true);

  // This image is one pixel larger and drawn through a painter shifted by one, so it is not one to
  // one with the buffer; copying from (1, 1) brings it back into line.
  QImage moved(chart.width() + 1, chart.height() + 1, QImage::Format_RGB32);
  moved.fill(Qt::white);
  {
    QPainter painter(&moved);
    painter.translate(1, 1);
    chart.draw_background(painter, {0, 0, chart.width(), chart.height()});
    // The drawing area is the chart inset by 3, like the area (3, 3, 397, 297) of a 400 x 300
    // chart.
    chart.draw_chart(painter, mc::ChartRect{0, 0, chart.width(), chart.height()}.deflated(3));
  }
  const QImage& buffer = *chart.memory_dc();
  // The buffer is converted to RGB32 so that only the pixels are compared, not the image formats.
  EXPECT_EQ(buffer.convertToFormat(QImage::Format_RGB32), moved.copy(1, 1, chart.width(), chart.height()));
}

}  // namespace
