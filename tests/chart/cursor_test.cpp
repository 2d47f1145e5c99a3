// Cursors: the drag line's grab distance, dragging along either axis, the
// cross-hair, mouse events inside and outside the plot, listeners, ids,
// creators and drawing.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <vector>

#include "chart_test_support.h"

namespace mc = movaris::chart;

namespace {

// One listener notification: the cursor id and the X and Y values it carried. The defaulted
// equality lets whole sequences be compared.
struct Move {
  unsigned cursor;
  double x;
  double y;
  bool operator==(const Move&) const = default;
};

// Appends every cursor move it hears, in order.
class Recorder : public mc::CChartCursorSink {
 public:
  void on_cursor_moved(mc::CChartCursor* cursor, double x, double y) override { moves.push_back({cursor->id(), x, y}); }
  std::vector<Move> moves;
};

// Axes from 0 to 300 laid along a 300 x 300 plot without showing the chart:
// a value is its pixel across, and 300 minus its pixel up.
class PinnedCursor : public ::testing::Test {
 protected:
  // Redraws stay held for the whole fixture, since the chart is never shown. The axes get their
  // rectangles by hand instead of from the layout of a shown chart.
  void SetUp() override {
    chart.enable_redraw(false);
    bottom = chart.add_standard_axis(mc::kBottomAxis);
    left = chart.add_standard_axis(mc::kLeftAxis);
    for (mc::CChartStandardAxis* a : {bottom, left}) {
      a->set_range(0, 300);
      a->set_axis_rect({0, 0, 400, 400}, {0, 0, 300, 300});
    }
  }
  mc::CChartWindow chart;
  mc::CChartStandardAxis* bottom = nullptr;
  mc::CChartStandardAxis* left = nullptr;
};

// A line is grabbed when the press lies within 3 pixels of it, both ends included. With the line
// at 120, presses at 117 and 123 grab it, while 116 and 124 do not.
TEST_F(PinnedCursor, ADragLineIsGrabbedWithinThreePixels) {
  mc::CChartDragLineCursor* across = chart.add_drag_line_cursor(mc::kBottomAxis);
  mc::CChartDragLineCursor* up = chart.add_drag_line_cursor(mc::kLeftAxis);
  ASSERT_NE(across, nullptr);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(across->position(), 0) << "a new line stands at pixel 0";
  across->set_position(120);
  up->set_position(180);  // pixel 120 on the vertical axis
  ASSERT_EQ(across->position(), 120);
  ASSERT_EQ(up->position(), 120);
  const struct {
    int pixel;
    bool grabbed;
  } cases[] = {{120, true}, {117, true}, {123, true}, {116, false}, {124, false}, {0, false}};
  for (const auto& c : cases) {
    // The other coordinate plays no part.
    across->on_button_down({c.pixel, 7});
    EXPECT_EQ(across->is_dragging(), c.grabbed) << "x " << c.pixel;
    up->on_button_down({250, c.pixel});
    EXPECT_EQ(up->is_dragging(), c.grabbed) << "y " << c.pixel;
  }
}

// Only a grabbed line follows the mouse. The press at X 2 is within 3 pixels of the new line at 0.
// The moves to 75 and 90 are each reported to both listeners with Y value 0, and after the release
// a move to 150 leaves the line at 90.
TEST_F(PinnedCursor, ADraggedLineFollowsTheMouseAlongItsAxisUntilReleased) {
  mc::CChartDragLineCursor* across = chart.add_drag_line_cursor(mc::kBottomAxis);
  mc::CChartDragLineCursor* up = chart.add_drag_line_cursor(mc::kLeftAxis);
  Recorder first;
  Recorder second;
  across->add_listener(&first);
  across->add_listener(&second);
  up->add_listener(&first);

  across->on_mouse_move({50, 50});
  EXPECT_EQ(across->position(), 0) << "not grabbed: stays";
  across->on_button_down({2, 40});
  across->on_mouse_move({75, 40});
  across->on_mouse_move({90, 10});
  across->on_button_up({90, 10});
  across->on_mouse_move({150, 10});
  EXPECT_EQ(across->position(), 90) << "stays where it was released";
  EXPECT_EQ(first.moves, (std::vector<Move>{{across->id(), 75, 0}, {across->id(), 90, 0}}));
  EXPECT_EQ(second.moves, first.moves) << "every listener, in the order added";

  first.moves.clear();
  // The vertical line also starts at pixel 0, so a press at Y 0 grabs it. The move to Y 100
  // reports the value 300 − 100 = 200.
  up->on_button_down({10, 0});
  up->on_mouse_move({10, 100});
  EXPECT_EQ(up->position(), 100);
  EXPECT_EQ(first.moves, (std::vector<Move>{{up->id(), 0, 200}}));

  // After removal, the second recorder keeps only its two earlier moves.
  across->remove_listener(&second);
  across->on_button_down({90, 0});
  across->on_mouse_move({95, 0});
  EXPECT_EQ(second.moves.size(), 2u) << "a removed listener hears nothing more";
}

// A cross-hair made without the top or right flag uses the bottom and left axes and reports both
// values for a move. For example, (30,60) gives X 30 and Y 300 − 60 = 240.
TEST_F(PinnedCursor, TheCrossHairReportsBothValuesUnderTheMouse) {
  mc::CChartCrossHairCursor* cross = chart.add_cross_hair_cursor(false, false);
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->horizontal_axis(), bottom);
  EXPECT_EQ(cross->vertical_axis(), left);
  Recorder recorder;
  cross->add_listener(&recorder);
  cross->on_mouse_move({30, 60});
  EXPECT_EQ(cross->position(), QPoint(30, 60));
  EXPECT_EQ(recorder.moves, (std::vector<Move>{{cross->id(), 30, 240}}));
}

// The top flag needs a top axis, the right flag a right axis, and a drag line needs an axis at its
// position, so each request here returns nullptr. Position 7 is not a standard position.
TEST_F(PinnedCursor, CreatorsNeedTheirAxesAndReplacedAxesCarryTheirCursors) {
  EXPECT_EQ(chart.add_cross_hair_cursor(true, false), nullptr) << "no top axis";
  EXPECT_EQ(chart.add_cross_hair_cursor(false, true), nullptr) << "no right axis";
  EXPECT_EQ(chart.add_drag_line_cursor(mc::kRightAxis), nullptr);
  EXPECT_EQ(chart.add_drag_line_cursor(7), nullptr);

  mc::CChartDragLineCursor* line = chart.add_drag_line_cursor(mc::kBottomAxis);
  mc::CChartCrossHairCursor* cross = chart.add_cross_hair_cursor(false, false);
  // A logarithmic axis added at the bottom replaces the standard one. Cursors on it move to the
  // new axis, while the cross-hair keeps the left axis.
  mc::CChartLogarithmicAxis* log = chart.add_logarithmic_axis(mc::kBottomAxis);
  EXPECT_EQ(line->axis(), log);
  EXPECT_EQ(cross->horizontal_axis(), log);
  EXPECT_EQ(cross->vertical_axis(), left);

  const unsigned id = line->id();
  EXPECT_EQ(chart.cursor_by_id(id), line);
  chart.remove_cursor(id);
  EXPECT_EQ(chart.cursor_by_id(id), nullptr);
  chart.remove_cursor(id);  // a second time does nothing
  EXPECT_EQ(chart.cursor_by_id(cross->id()), cross);
}

// Cursor ids come from a process-wide counter. The check runs in a freshly started child process,
// so the first id is 0, and the second is 1 even though the first cursor was removed.
TEST(CursorIds, CountEveryCursorOfTheProcessAndAreNeverReused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: the first cursor ever made has id 0, the next 1 though the first is gone.
  EXPECT_EXIT(
      {
        mc::CChartWindow chart;
        chart.add_standard_axis(mc::kBottomAxis);
        const unsigned first = chart.add_drag_line_cursor(mc::kBottomAxis)->id();
        chart.remove_cursor(first);
        const unsigned second = chart.add_drag_line_cursor(mc::kBottomAxis)->id();
        std::_Exit(first == 0 && second == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A shown chart with axes from 0 to 100 and a cursor of each kind.
class CursorChart : public ::testing::Test {
 protected:
  // The drag line starts at value 20, and both cursors report to the one recorder.
  void SetUp() override {
    chart_test::show_chart(chart, 400, 300);
    bottom = chart.add_standard_axis(mc::kBottomAxis);
    left = chart.add_standard_axis(mc::kLeftAxis);
    bottom->set_range(0, 100);
    left->set_range(0, 100);
    cross = chart.add_cross_hair_cursor(false, false);
    line = chart.add_drag_line_cursor(mc::kBottomAxis);
    cross->set_colour(0x00FF00);
    line->set_colour(0xFF00FF);
    line->set_position(20);
    cross->add_listener(&recorder);
    line->add_listener(&recorder);
  }
  QPoint at(double x, double y) const { return {bottom->value_to_pixel(x), left->value_to_pixel(y)}; }
  // A point 5 pixels right of and below the plot's bottom-right corner.
  QPoint outside() const { return {chart.plotting_rect().right + 5, chart.plotting_rect().bottom + 5}; }

  mc::CChartWindow chart;
  mc::CChartStandardAxis* bottom = nullptr;
  mc::CChartStandardAxis* left = nullptr;
  mc::CChartCrossHairCursor* cross = nullptr;
  mc::CChartDragLineCursor* line = nullptr;
  Recorder recorder;
};

// The cross-hair follows and reports a move inside the plot, near values (50,50) within a pixel's
// rounding, and ignores a move outside. A dragged line likewise stops updating once the mouse
// leaves the plot.
TEST_F(CursorChart, MovesOutsideThePlotMoveNeitherCursor) {
  QTest::mouseMove(&chart, at(50, 50));
  EXPECT_EQ(cross->position(), at(50, 50));
  const std::size_t heard = recorder.moves.size();
  ASSERT_EQ(heard, 1u);
  EXPECT_NEAR(recorder.moves[0].x, 50, 1);
  EXPECT_NEAR(recorder.moves[0].y, 50, 1);
  QTest::mouseMove(&chart, outside());
  EXPECT_EQ(cross->position(), at(50, 50));
  EXPECT_EQ(recorder.moves.size(), heard);

  // Dragging the line: it follows inside the plot and stops at its edge.
  QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, at(20, 50));
  EXPECT_TRUE(line->is_dragging());
  QTest::mouseMove(&chart, at(60, 50));
  EXPECT_EQ(line->position(), at(60, 50).x());
  QTest::mouseMove(&chart, outside());
  EXPECT_EQ(line->position(), at(60, 50).x());
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, at(60, 50));
  EXPECT_FALSE(line->is_dragging());
}

// Releasing outside the plot still ends the drag, so the line stays at 40 when the mouse later
// moves to 70.
TEST_F(CursorChart, AReleaseOutsideThePlotEndsTheDrag) {
  QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, at(20, 50));
  ASSERT_TRUE(line->is_dragging());
  QTest::mouseMove(&chart, at(40, 50));
  QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, outside());
  EXPECT_FALSE(line->is_dragging());
  QTest::mouseMove(&chart, at(70, 50));
  EXPECT_EQ(line->position(), at(40, 50).x()) << "no longer follows the mouse";
}

// After a move to (50,30), the grabbed image must show the cross-hair colour set in SetUp on both
// of its lines and the drag line's colour on that line. 10 pixels below the plot, the cross-hair
// colour must be absent.
TEST_F(CursorChart, CursorsAreDrawnOverTheChartInTheirColours) {
  QTest::mouseMove(&chart, at(50, 30));
  const QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-cursors.png");
  const mc::ChartRect plot = chart.plotting_rect();
  const QPoint c = at(50, 30);
  EXPECT_EQ(chart_test::pixel(image, c.x(), plot.top + 10), 0x00FF00u) << "vertical line of the cross-hair";
  EXPECT_EQ(chart_test::pixel(image, plot.left + 10, c.y()), 0x00FF00u) << "horizontal line of the cross-hair";
  EXPECT_EQ(chart_test::pixel(image, line->position(), plot.bottom - 10), 0xFF00FFu) << "the drag line";
  EXPECT_NE(chart_test::pixel(image, c.x(), plot.bottom + 10), 0x00FF00u) << "only across the plot";
}

}  // namespace
