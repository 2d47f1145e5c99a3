// The chart window: redraw hold, series attachment and palette, mouse zoom,
// undo and pan, event dispatch, resizing, axis replacement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"

namespace mc = movaris::chart;
using chart_test::CountingChart;

namespace {

// Holding redraws must swallow the full redraws that the held axis range, axis colour and title
// changes ask for, and the matching release must draw exactly once for the whole burst.
TEST(RedrawHold, OneRedrawAtTheReleaseForABurstOfChanges) {
  CountingChart chart;
  chart_test::show_chart(chart, 300, 200);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  // Read after show_chart and the axis addition, so the redraws those caused are not counted.
  const int start = chart.full_redraws;
  chart.enable_redraw(false);
  bottom->set_range(0, 5);
  bottom->set_axis_colour(0x00FF00);
  chart.title->add_line("t");
  EXPECT_EQ(chart.full_redraws, start);
  chart.enable_redraw(true);
  EXPECT_EQ(chart.full_redraws, start + 1);
  // A hold and release with no change in between checks that a release draws only when something
  // was asked for while held.
  chart.enable_redraw(false);
  chart.enable_redraw(true);
  EXPECT_EQ(chart.full_redraws, start + 1) << "a release with nothing pending draws nothing";
}

// Holds nest like a counter: each enable_redraw(false) needs its own enable_redraw(true), and
// redraw() calls made while any hold remains are only noted.
TEST(RedrawHold, NestedHoldsNeedAsManyReleases) {
  CountingChart chart;
  chart_test::show_chart(chart, 300, 200);
  const int start = chart.full_redraws;
  chart.enable_redraw(false);
  chart.enable_redraw(false);
  chart.redraw();
  chart.redraw();
  // The first release leaves one hold, so the two requested redraws still wait.
  chart.enable_redraw(true);
  EXPECT_EQ(chart.full_redraws, start);
  // The second release brings the holds to zero, and the two pending requests become a single
  // draw.
  chart.enable_redraw(true);
  EXPECT_EQ(chart.full_redraws, start + 1);
  chart.redraw();
  EXPECT_EQ(chart.full_redraws, start + 2) << "the counter is back at 1: redraws happen at once";
}

// Each new line series takes the next palette entry in attach order; the test expects ten entries,
// so the eleventh series, index 10, wraps back to the first entry.
TEST(Series, ColoursComeFromThePaletteInAttachOrder) {
  mc::CChartWindow chart;
  chart.add_standard_axis(mc::kLeftAxis);
  chart.add_standard_axis(mc::kBottomAxis);
  std::vector<mc::COLORREF> colours;
  for (int i = 0; i < 11; ++i) colours.push_back(chart.add_line_series(false, false)->colour());
  EXPECT_EQ(colours[0], 0x0000FFu);  // red
  EXPECT_EQ(colours[1], 0x009600u);  // green
  for (int i = 0; i < 10; ++i) EXPECT_EQ(colours[i], mc::kSeriesPalette[i]);
  EXPECT_EQ(colours[10], 0x0000FFu);  // the eleventh is red again
}

// All four standard axes are added by position number 0 to 3. The first flag of add_line_series
// puts the series on the top axis and the second puts it on the right axis; the other axis of each
// pair stays bottom or left.
TEST(Series, SecondaryFlagsChooseTheAxes) {
  mc::CChartWindow chart;
  for (int position = 0; position < 4; ++position) chart.add_standard_axis(position);
  mc::CChartLineSerie* right = chart.add_line_series(false, true);
  EXPECT_EQ(right->vertical_axis(), chart.right_axis());
  EXPECT_EQ(right->horizontal_axis(), chart.bottom_axis());
  mc::CChartLineSerie* top = chart.add_line_series(true, false);
  EXPECT_EQ(top->vertical_axis(), chart.left_axis());
  EXPECT_EQ(top->horizontal_axis(), chart.top_axis());
  // Only the series made with the right flag is registered on the right axis.
  EXPECT_EQ(chart.right_axis()->series(), std::vector<mc::CChartSerie*>{right});
}

// With only the bottom axis present, a plain series has no left axis to use, so creation returns
// nullptr and nothing is counted.
TEST(Series, RefusedWhereTheAxisIsMissing) {
  mc::CChartWindow chart;
  chart.add_standard_axis(mc::kBottomAxis);
  EXPECT_EQ(chart.add_line_series(false, false), nullptr);
  EXPECT_EQ(chart.series_count(), 0u);
  // Position 4 lies outside the standard positions 0 to 3 and is refused.
  EXPECT_EQ(chart.add_standard_axis(4), nullptr);
}

TEST(Series, IdsCountEverySeriesOfTheProcessAndAreNeverReused) {
  // The threadsafe death-test style runs the EXPECT_EXIT body in a freshly started copy of the
  // test binary, where no series exists yet. That lets id 0 be checked whatever tests ran before,
  // and the result comes back as the exit code.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: the first series ever created has id 0.
  EXPECT_EXIT(
      {
        mc::CChartWindow chart;
        chart.add_standard_axis(mc::kLeftAxis);
        chart.add_standard_axis(mc::kBottomAxis);
        std::_Exit(chart.add_line_series(false, false)->id() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  mc::CChartWindow one;
  mc::CChartWindow two;
  for (mc::CChartWindow* chart : {&one, &two}) {
    chart->add_standard_axis(mc::kLeftAxis);
    chart->add_standard_axis(mc::kBottomAxis);
  }
  // Ids come from one counter shared by every chart, and removal does not give an id back. For
  // example, if a is 7, then b on the other chart is 8, and c, made after a is removed, is 9
  // rather than 7.
  const unsigned a = one.add_line_series(false, false)->id();
  const unsigned b = two.add_line_series(false, false)->id();
  one.remove_series(a);
  const unsigned c = one.add_line_series(false, false)->id();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(one.series_by_id(a), nullptr);
  EXPECT_NE(one.series_by_id(c), nullptr);
}

// Only b carries points, so auto-ranging the left axis takes its highest Y, 7. Walking the series
// goes in attach order and ends with nullptr.
TEST(Series, IterationAndRemoval) {
  mc::CChartWindow chart;
  chart.add_standard_axis(mc::kLeftAxis);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 100);
  mc::CChartLineSerie* a = chart.add_line_series(false, false);
  mc::CChartLineSerie* b = chart.add_line_series(false, false);
  const double xs[] = {0, 50};
  const double ys[] = {1, 7};
  b->set_points(xs, ys, 2);
  chart.left_axis()->set_auto_range(true);
  EXPECT_EQ(chart.left_axis()->maximum(), 7);

  // After first_series, next_series yields the first attached series, a. The return of
  // first_series is not checked here.
  chart.first_series();
  EXPECT_EQ(chart.next_series(), a);
  EXPECT_EQ(chart.next_series(), b);
  EXPECT_EQ(chart.next_series(), nullptr);

  // An id that names no series is ignored.
  chart.remove_series(123456);
  EXPECT_EQ(chart.series_count(), 2u);
  // Removing b leaves only a, which has no points, so the left axis's automatic maximum drops from
  // 7 to 0.
  chart.remove_series(b->id());
  EXPECT_EQ(chart.series_count(), 1u);
  EXPECT_EQ(chart.left_axis()->maximum(), 0) << "the automatic range follows the removal";
  chart.remove_all_series();
  EXPECT_EQ(chart.series_count(), 0u);
  EXPECT_EQ(chart.bottom_axis()->maximum(), 100) << "axes keep their ranges";
  EXPECT_TRUE(chart.bottom_axis()->series().empty());
}

// After 5000 points the store's capacity is 5000. clear_points must empty the series, reset the
// last drawn index, shrink the capacity to 1000, let the auto-ranged bottom axis fall back to 0,
// and cause at least one full redraw.
TEST(Series, ClearPointsShrinksTheStoreAndRedraws) {
  CountingChart chart;
  chart_test::show_chart(chart, 300, 200);
  chart.add_standard_axis(mc::kLeftAxis);
  chart.add_standard_axis(mc::kBottomAxis);
  mc::CChartLineSerie* s = chart.add_line_series(false, false);
  std::vector<double> xs(5000);
  for (int i = 0; i < 5000; ++i) xs[i] = i;
  // The same array serves as X and Y, so the points run from (0,0) to (4999,4999).
  s->add_points(xs.data(), xs.data(), 5000);
  chart.bottom_axis()->set_auto_range(true);
  EXPECT_EQ(s->store().capacity(), 5000u);
  const int redraws = chart.full_redraws;
  s->clear_points();
  EXPECT_EQ(s->store().capacity(), 1000u);
  EXPECT_EQ(s->point_count(), 0u);
  EXPECT_EQ(s->last_drawn_index(), 0u);
  EXPECT_EQ(chart.bottom_axis()->maximum(), 0);
  EXPECT_GE(chart.full_redraws, redraws + 1);
}

// The bottom axis shows X 0.5 to 2.5 over points at X 0 to 4, so the visible vertical extent must
// include where segments cross the plot's edges. Low is the point (1,1). High is 10 + (1 − 10) ×
// 0.5 = 5.5, on the segment from (0,10) to (1,1) at X 0.5. At the right edge, the segment from
// (2,2) to (3,3) gives only 2.5.
TEST(Series, VisibleExtentsFollowTheOrder) {
  mc::CChartWindow chart;
  chart.add_standard_axis(mc::kLeftAxis);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0.5, 2.5);
  mc::CChartLineSerie* s = chart.add_line_series(false, false);
  const double xs[] = {0, 1, 2, 3, 4};
  const double ys[] = {10, 1, 2, 3, 40};
  s->set_points(xs, ys, 5);
  double low = 0;
  double high = 0;
  // Asking for the visible horizontal extent of a series ordered by X returns false.
  EXPECT_FALSE(s->visible_horizontal_extent(&low, &high)) << "ordered by X";
  ASSERT_TRUE(s->visible_vertical_extent(&low, &high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 5.5) << "where the line enters the plot";
  // Without a point order the visible vertical extent is not computed, and a hidden series reports
  // no extent at all.
  s->set_point_order(mc::kNoOrder);
  EXPECT_FALSE(s->visible_vertical_extent(&low, &high));
  s->set_visible(false);
  EXPECT_FALSE(s->vertical_extent(&low, &high));
}

// Records each series mouse event it receives, as code, series id and point index, in order of
// arrival.
class Listener : public mc::CChartSeriesMouseListener {
 public:
  void on_series_mouse_event(int event, QPoint, mc::CChartSerie* series, unsigned index) override {
    events.push_back({event, series->id(), index});
  }
  struct Event {
    int code;
    unsigned series;
    unsigned index;
  };
  std::vector<Event> events;
};

// Logs each chart-part callback as a string: the part name, then the axis position for axes, then
// the event code.
class Sink : public mc::CChartMouseSink {
 public:
  void on_title_event(int event, QPoint) override { calls.push_back("title " + std::to_string(event)); }
  void on_axis_event(int event, QPoint, mc::CChartAxis* axis) override {
    calls.push_back("axis " + std::to_string(axis->position()) + " " + std::to_string(event));
  }
  void on_legend_event(int event, QPoint) override { calls.push_back("legend " + std::to_string(event)); }
  void on_plot_event(int event, QPoint) override { calls.push_back("plot " + std::to_string(event)); }
  std::vector<std::string> calls;
};

// A shown 400 x 300 chart with axes from 0 to 100.
class MouseChart : public ::testing::Test {
 protected:
  // The ranges are set after both axes exist, so every test starts from a 0 to 100 view on both
  // axes.
  void SetUp() override {
    chart_test::show_chart(chart, 400, 300, {{"Title", {60, 16}}});
    bottom = chart.add_standard_axis(mc::kBottomAxis);
    left = chart.add_standard_axis(mc::kLeftAxis);
    bottom->set_range(0, 100);
    left->set_range(0, 100);
  }
  // Maps a pair of axis values to a widget point through the bottom and left axes.
  QPoint at(double x, double y) const { return {bottom->value_to_pixel(x), left->value_to_pixel(y)}; }
  // The two moves between press and release make sure the chart sees motion before the button goes
  // up.
  void drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QTest::mousePress(&chart, button, Qt::NoModifier, from);
    QTest::mouseMove(&chart, (from + to) / 2);
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, button, Qt::NoModifier, to);
  }
  // Builds and sends a raw mouse event, so exact sequences such as a release without a press, or a
  // double click, can be fed to the chart. On a release no button is held; otherwise the given
  // button is.
  void send(QEvent::Type type, Qt::MouseButton button, QPoint point) {
    QMouseEvent event(type, QPointF(point), chart.mapToGlobal(QPointF(point)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(&chart, &event);
  }
  CountingChart chart;
  mc::CChartStandardAxis* bottom = nullptr;
  mc::CChartStandardAxis* left = nullptr;
};

// The drag from value (20,80) to (60,30) goes right and down on screen. The expected limits are
// read back from the pixels before the drag, because whole-pixel positions put the zoomed range
// only near 20 to 60 and 30 to 80.
TEST_F(MouseChart, LeftDragZoomsEveryAxisToTheRectangle) {
  const QPoint from = at(20, 80);
  const QPoint to = at(60, 30);
  const double x_low = bottom->screen_to_value(from.x());
  const double x_high = bottom->screen_to_value(to.x());
  // The lower Y bound comes from the end point, since the smaller value lies lower on screen.
  const double y_low = left->screen_to_value(to.y());
  const double y_high = left->screen_to_value(from.y());
  drag(Qt::LeftButton, from, to);
  EXPECT_DOUBLE_EQ(bottom->minimum(), x_low);
  EXPECT_DOUBLE_EQ(bottom->maximum(), x_high);
  EXPECT_DOUBLE_EQ(left->minimum(), y_low);
  EXPECT_DOUBLE_EQ(left->maximum(), y_high);
  EXPECT_NEAR(bottom->minimum(), 20, 0.5);
  EXPECT_NEAR(left->maximum(), 80, 0.5);
  EXPECT_FALSE(chart.is_zooming());
}

// With both axes inverted, the values 20 to 60 and 30 to 80 lie at other screen corners. The drag
// is rebuilt from the smaller and larger pixel coordinates so it still goes right and down, and
// the zoom must land on the same value ranges.
TEST_F(MouseChart, InvertedAxesZoomToTheSameValues) {
  bottom->set_inverted(true);
  left->set_inverted(true);
  const QPoint a = at(20, 80);
  const QPoint b = at(60, 30);
  // The drag must go right and down on the screen.
  drag(Qt::LeftButton, {std::min(a.x(), b.x()), std::min(a.y(), b.y())},
       {std::max(a.x(), b.x()), std::max(a.y(), b.y())});
  EXPECT_NEAR(bottom->minimum(), 20, 0.5);
  EXPECT_NEAR(bottom->maximum(), 60, 0.5);
  EXPECT_NEAR(left->minimum(), 30, 0.5);
  EXPECT_NEAR(left->maximum(), 80, 0.5);
}

// The second drag, from (50,50) to (40,60), goes left and up. That restores the 0 to 100 range
// saved before the first zoom instead of zooming again.
TEST_F(MouseChart, DragLeftOrUpRestoresTheRangeBeforeZooming) {
  drag(Qt::LeftButton, at(20, 80), at(60, 30));
  ASSERT_NE(bottom->maximum(), 100);
  drag(Qt::LeftButton, at(50, 50), at(40, 60));
  EXPECT_EQ(bottom->minimum(), 0);
  EXPECT_EQ(bottom->maximum(), 100);
  EXPECT_EQ(left->minimum(), 0);
  EXPECT_EQ(left->maximum(), 100);
}

// A press and release at one point must neither change the range nor redraw the chart.
TEST_F(MouseChart, ClickWithoutMovementChangesNothing) {
  const int redraws = chart.full_redraws;
  QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, at(50, 50));
  EXPECT_EQ(bottom->maximum(), 100);
  EXPECT_EQ(left->maximum(), 100);
  EXPECT_EQ(chart.full_redraws, redraws);
}

// After a zoom, a lone extra release, then a press, release, double click, release sequence, must
// leave the zoomed range as it was.
TEST_F(MouseChart, ASecondButtonUpWithoutADragDoesNotZoomAgain) {
  drag(Qt::LeftButton, at(20, 80), at(60, 30));
  const double x_min = bottom->minimum();
  const double x_max = bottom->maximum();
  send(QEvent::MouseButtonRelease, Qt::LeftButton, at(60, 30));
  // A double click: press, release, double click, release.
  const QPoint p = at(40, 50);
  send(QEvent::MouseButtonPress, Qt::LeftButton, p);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, p);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton, p);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, p);
  EXPECT_EQ(bottom->minimum(), x_min);
  EXPECT_EQ(bottom->maximum(), x_max);
}

// With zoom_enabled cleared, the chart ignores the left drag.
TEST_F(MouseChart, ZoomDisabledLeavesTheRange) {
  chart.zoom_enabled = false;
  drag(Qt::LeftButton, at(20, 80), at(60, 30));
  EXPECT_EQ(bottom->maximum(), 100);
}

// A right drag of n = 40 pixels right and 10 down shifts each axis by that many pixels' worth of
// value, so the data follows the mouse. For instance, with a 200-pixel bottom axis each pixel is
// worth 0.5, and 0 to 100 becomes −20 to 80.
TEST_F(MouseChart, RightDragPansSoTheCurvesFollowTheMouse) {
  const int n = 40;
  const QPoint from = at(50, 50);
  // Value per pixel comes from the 0 to 100 span and the axis lengths before the press.
  const double per_pixel_x = 100.0 / bottom->axis_length();
  const double per_pixel_y = 100.0 / left->axis_length();
  // One step: the layout after it may differ, with other labels.
  QTest::mousePress(&chart, Qt::RightButton, Qt::NoModifier, from);
  QTest::mouseMove(&chart, from + QPoint(n, 10));
  QTest::mouseRelease(&chart, Qt::RightButton, Qt::NoModifier, from + QPoint(n, 10));
  EXPECT_NEAR(bottom->minimum(), -n * per_pixel_x, 1e-9);
  EXPECT_NEAR(bottom->maximum(), 100 - n * per_pixel_x, 1e-9);
  // Down by 10 pixels: the values move down with the mouse, the range up.
  EXPECT_NEAR(left->minimum(), 10 * per_pixel_y, 1e-9);
  EXPECT_FALSE(chart.is_panning());
  // The saved range is untouched: undo brings the old view back.
  chart.undo_zoom();
  EXPECT_EQ(bottom->minimum(), 0);
}

// With pan_enabled cleared, a right drag leaves both minima at 0.
TEST_F(MouseChart, PanDisabledLeavesTheRange) {
  chart.pan_enabled = false;
  drag(Qt::RightButton, at(50, 50), at(70, 40));
  EXPECT_EQ(bottom->minimum(), 0);
  EXPECT_EQ(left->minimum(), 0);
}

// Both series lie on Y = 50 from X 10 to 90 and share one listener. The chart offers an event to
// the most recently attached series first and stops at the first series that is hit.
TEST_F(MouseChart, EventsGoToTheLastSeriesFirstAndStopAtTheFirstTaker) {
  mc::CChartLineSerie* older = chart.add_line_series(false, false);
  mc::CChartLineSerie* newer = chart.add_line_series(false, false);
  const double xs[] = {10, 90};
  const double ys[] = {50, 50};
  older->set_points(xs, ys, 2);
  newer->set_points(xs, ys, 2);
  Listener listener;
  older->set_mouse_listener(&listener);
  newer->set_mouse_listener(&listener);

  QTest::mouseMove(&chart, at(50, 50));
  EXPECT_TRUE(listener.events.empty()) << "moves are not passed on by default";

  // The press at (50,50) lands on both lines, but only the newer series hears it. The index is
  // kNoPoint here, where the press lies midway between the points at X 10 and 90.
  QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, at(50, 50));
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].code, mc::kLeftButtonDown);
  EXPECT_EQ(listener.events[0].series, newer->id());
  EXPECT_EQ(listener.events[0].index, mc::kNoPoint);
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, at(50, 50));

  // A series that misses passes the event on.
  const double other_ys[] = {20, 20};
  // Moving the newer series to Y = 20 makes it miss. A right click at (90,50) then passes to the
  // older series, which reports index 1, the point at X 90, and then the matching button-up.
  newer->set_points(xs, other_ys, 2);
  listener.events.clear();
  QTest::mouseClick(&chart, Qt::RightButton, Qt::NoModifier, at(90, 50));
  ASSERT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(listener.events[0].code, mc::kRightButtonDown);
  EXPECT_EQ(listener.events[0].series, older->id());
  EXPECT_EQ(listener.events[0].index, 1u);
  EXPECT_EQ(listener.events[1].code, mc::kRightButtonUp);

  // After set_mouse_notification(true, true), the newer series is handed a move over its line at Y
  // 20, which by default it is not.
  newer->set_mouse_notification(true, true);
  listener.events.clear();
  QTest::mouseMove(&chart, at(50, 20));
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].code, mc::kMouseMove);
}

// A press and release on the title, a right press in the plot, then a move to 5 pixels inside the
// left axis rectangle must reach the sink in that order. The left axis reports position 0.
TEST_F(MouseChart, SinkHearsWhichPartOfTheChartWasHit) {
  chart.title->add_line("Title");
  Sink sink;
  chart.set_mouse_sink(&sink);
  QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, {200, 10});
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, {200, 10});
  QTest::mousePress(&chart, Qt::RightButton, Qt::NoModifier, at(50, 50));
  const mc::ChartRect axis_rect = chart.left_axis()->axis_rect();
  QTest::mouseMove(&chart, {axis_rect.left + 5, at(50, 50).y()});
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"title 2", "title 1", "plot 5", "axis 0 0"}));
}

// With the pointer hidden, it is blank only over the plot and back to an arrow at (1,1), outside
// it.
TEST_F(MouseChart, HiddenPointerOverThePlotOnly) {
  chart.show_mouse_cursor(false);
  QTest::mouseMove(&chart, at(50, 50));
  EXPECT_EQ(chart.cursor().shape(), Qt::BlankCursor);
  QTest::mouseMove(&chart, {1, 1});
  EXPECT_EQ(chart.cursor().shape(), Qt::ArrowCursor);
}

// Resizing from 300 x 200 to 500 x 250 rebuilds the back buffer at the new size with exactly one
// full redraw. The plotting rectangle then sits 3 pixels in from each side: 500 − 3 = 497 and 250
// − 3 = 247.
TEST(Resize, RebuildsTheBackBufferAtTheNewSize) {
  CountingChart chart;
  chart_test::show_chart(chart, 300, 200);
  ASSERT_NE(chart.memory_dc(), nullptr);
  EXPECT_EQ(chart.memory_dc()->size(), QSize(300, 200));
  const int redraws = chart.full_redraws;
  chart.resize(500, 250);
  EXPECT_EQ(chart.memory_dc()->size(), QSize(500, 250));
  EXPECT_EQ(chart.full_redraws, redraws + 1);
  EXPECT_EQ(chart.plotting_rect(), (mc::ChartRect{3, 3, 497, 247}));
}

// With a black background and edge type 0, a press at (50,50) and a move to (120,90) show the zoom
// rectangle in the grabbed widget but not in the back buffer. (80,50) lies on its top edge,
// (120,70) on its right edge, and (80,70) inside stays black.
TEST(Paint, CopiesTheBufferAndDrawsTheZoomRectangleOnTop) {
  mc::CChartWindow chart;
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  chart_test::show_chart(chart, 300, 200);
  QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, {50, 50});
  QTest::mouseMove(&chart, {120, 90});
  const QImage shown = chart.grab().toImage();
  EXPECT_EQ(chart_test::pixel(shown, 80, 50), 0xFFFFFFu);
  EXPECT_EQ(chart_test::pixel(shown, 120, 70), 0xFFFFFFu);
  EXPECT_EQ(chart_test::pixel(shown, 80, 70), 0x000000u);
  EXPECT_EQ(chart_test::pixel(*chart.memory_dc(), 80, 50), 0x000000u) << "the rectangle is not in the buffer";
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, {120, 90});
}

// A cursor that records each move it is given, draws nothing, and follows replace_axis calls for
// the one axis it watches, so tests can see what the chart passes to cursors.
class RecordingCursor : public mc::CChartCursor {
 public:
  RecordingCursor(mc::CChartWindow* chart, mc::CChartAxis* watched) : CChartCursor(chart), axis(watched) {}
  void on_mouse_move(QPoint point) override { moves.push_back(point); }
  void draw(QPainter&) override {}
  void replace_axis(mc::CChartAxis* old_axis, mc::CChartAxis* new_axis) override {
    if (axis == old_axis) axis = new_axis;
  }
  mc::CChartAxis* axis;
  std::vector<QPoint> moves;
};

// Of a move inside the plot and one to (1,1) outside it, only the first reaches the cursor, with
// the widget point unchanged. After remove_cursor, the id no longer resolves.
TEST_F(MouseChart, CursorsHearMovesInsideThePlotOnly) {
  // attach_cursor hands back the attached cursor as a base pointer, cast here to reach the
  // recorded moves.
  auto* cursor = static_cast<RecordingCursor*>(chart.attach_cursor(std::make_unique<RecordingCursor>(&chart, left)));
  QTest::mouseMove(&chart, at(50, 50));
  QTest::mouseMove(&chart, {1, 1});
  ASSERT_EQ(cursor->moves.size(), 1u);
  EXPECT_EQ(cursor->moves[0], at(50, 50));
  const unsigned id = cursor->id();
  chart.remove_cursor(id);
  EXPECT_EQ(chart.cursor_by_id(id), nullptr);
}

// Adding a second left axis replaces the first. The series and the cursor watching it move onto
// the new axis, and auto-ranging, point additions and removal then act on it.
TEST(AxisReplacement, SeriesAndCursorsMoveToTheNewAxis) {
  auto chart = std::make_unique<mc::CChartWindow>();
  chart_test::show_chart(*chart, 300, 200);
  chart->add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  mc::CChartAxis* old_left = chart->add_standard_axis(mc::kLeftAxis);
  mc::CChartLineSerie* s = chart->add_line_series(false, false);
  const double xs[] = {1, 9};
  const double ys[] = {2, 8};
  s->set_points(xs, ys, 2);
  auto* cursor =
      static_cast<RecordingCursor*>(chart->attach_cursor(std::make_unique<RecordingCursor>(chart.get(), old_left)));

  mc::CChartStandardAxis* new_left = chart->add_standard_axis(mc::kLeftAxis);
  EXPECT_EQ(s->vertical_axis(), new_left);
  EXPECT_EQ(new_left->series(), std::vector<mc::CChartSerie*>{s});
  EXPECT_EQ(cursor->axis, new_left);
  // Everything that reaches the series' axes now runs on the new one.
  new_left->set_auto_range(true);
  // The series' Y values 2 and 8 give a maximum of 8, and adding (5,20) raises it to 20.
  EXPECT_EQ(new_left->maximum(), 8);
  s->add_point(5, 20);
  EXPECT_EQ(new_left->maximum(), 20);
  chart->remove_series(s->id());
  EXPECT_TRUE(new_left->series().empty());
  chart.reset();
}

// Three points all at Y 3 give the left axis a zero span: minimum and maximum both 3, no grid
// ticks, the value placed at the middle of the axis, and the series pixel at X 1 painted there in
// its colour.
TEST(ZeroSpan, ConstantDataDrawsOneMiddleLabelAndAFlatLine) {
  mc::CChartWindow chart;
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  chart_test::show_chart(chart, 300, 200);
  chart.add_standard_axis(mc::kBottomAxis);
  mc::CChartAxis* left = chart.add_standard_axis(mc::kLeftAxis);
  mc::CChartLineSerie* s = chart.add_line_series(false, false);
  const double xs[] = {0, 1, 2};
  const double ys[] = {3, 3, 3};
  s->set_points(xs, ys, 3);
  // Auto-ranging both axes under one hold means both ranges are set before the single redraw fills
  // the buffer that is checked.
  chart.enable_redraw(false);
  chart.left_axis()->set_auto_range(true);
  chart.bottom_axis()->set_auto_range(true);
  chart.enable_redraw(true);
  EXPECT_EQ(left->minimum(), 3);
  EXPECT_EQ(left->maximum(), 3);
  EXPECT_TRUE(left->grid()->ticks().empty());
  const int middle = left->value_to_pixel(3);
  // The middle lies half the axis length back from start_pixel.
  EXPECT_EQ(middle, left->start_pixel() - left->axis_length() / 2);
  EXPECT_EQ(chart_test::pixel(*chart.memory_dc(), s->value_to_screen(1, 3).x(), middle), s->colour());

  // One point: both axes have a zero span.
  const double x1[] = {4};
  // A single point at (4,3) gives the bottom axis a zero span too, from 4 to 4.
  s->set_points(x1, ys, 1);
  chart.bottom_axis()->set_auto_range(true);
  EXPECT_EQ(chart.bottom_axis()->minimum(), 4);
  EXPECT_EQ(chart.bottom_axis()->maximum(), 4);
}

}  // namespace
