// Bar series: offsets within a group, stacking, bars of each orientation and
// base, hit test, incremental drawing and a render.
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

// Every test here pins the plot to {0, 0, 200, 100} with axis ranges 0 to 20 and 0 to 10. The
// expected rectangles then put X value v at pixel 10v and Y value v at pixel 100 - 10v, with bars
// 20 wide unless set otherwise.
class BarSeries : public chart_test::PinnedAxes {};

// The gap is shared by every bar series; tests that change it put it back.
struct GapGuard {
  // The destructor sets the gap to 0, not to the value it had before, so tests assume a gap of 0
  // outside a guard.
  explicit GapGuard(int gap) { mc::CChartBarSerie::set_bar_gap(gap); }
  ~GapGuard() { mc::CChartBarSerie::set_bar_gap(0); }
};

// One series to build: its bar width in pixels, whether it joins its group's stack, and its group
// id.
struct BarSpec {
  int width;
  bool stacked;
  int group;
};

// An offset is a bar's left edge relative to the point's pixel. A group's places (the stack first,
// then one per plain bar) are laid side by side with the gap between them and centred. For
// example, with gap 2 and three bars 20 wide the row is 64 wide, so the stack starts at -32 and
// the plain bars at -10 and 12.
TEST_F(BarSeries, BarOffsetsPlaceTheBarsOfAGroupSideBySide) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  const struct {
    std::vector<BarSpec> bars;
    int gap;
    std::vector<int> offsets;
  } cases[] = {
      // Two plain bars touch at the point's pixel.
      {{{20, false, 0}, {20, false, 0}}, 0, {-20, 0}},
      // The stack takes the first place of its group.
      {{{20, true, 0}, {20, false, 0}}, 0, {-20, 0}},
      {{{20, false, 0}, {20, true, 0}}, 0, {0, -20}},
      {{{10, false, 0}, {20, false, 0}, {30, false, 0}}, 0, {-30, -20, 0}},
      {{{20, false, 0}, {20, false, 0}}, 4, {-22, 2}},
      // A stack is as wide as its widest bar.
      {{{20, true, 0}, {30, true, 0}, {20, false, 0}}, 0, {-25, -25, 5}},
      {{{20, false, 0}, {20, true, 0}, {20, false, 0}}, 2, {-10, -32, 12}},
      // Groups do not make room for each other.
      {{{20, false, 0}, {20, false, 1}}, 0, {-10, -10}},
      {{{20, true, 3}}, 0, {-10}},
  };
  // Each case builds its series on the same chart and removes them all at the end, so no case sees
  // another case's bars.
  for (const auto& c : cases) {
    const GapGuard gap(c.gap);
    std::vector<mc::CChartBarSerie*> series;
    for (const BarSpec& b : c.bars) {
      mc::CChartBarSerie* s = chart.add_bar_series(false, false);
      s->set_bar_width(b.width);
      s->set_stacked(b.stacked);
      s->set_group_id(b.group);
      series.push_back(s);
    }
    for (std::size_t i = 0; i < series.size(); ++i) {
      // Offsets are read only after every series of the case exists, because adding a series moves
      // the ones before it.
      EXPECT_EQ(series[i]->bar_offset(), c.offsets[i])
          << "case of " << c.bars.size() << " bars, gap " << c.gap << ", bar " << i;
    }
    chart.remove_all_series();
  }
  // all_bar_series is one list shared by every chart, so removed series must also leave it.
  EXPECT_TRUE(mc::CChartBarSerie::all_bar_series().empty()) << "deleted series leave the list";
}

// Two charts with two stacked series each. Stacks and places are worked out per chart, although
// all four series sit in the one shared list.
TEST(BarGroups, OnlyBarSeriesOfTheSameChartGroupAndStack) {
  mc::CChartWindow one;
  mc::CChartWindow two;
  std::vector<mc::CChartBarSerie*> bars;
  for (mc::CChartWindow* chart : {&one, &two}) {
    chart->add_standard_axis(mc::kLeftAxis);
    chart->add_standard_axis(mc::kBottomAxis);
    for (int i = 0; i < 2; ++i) {
      mc::CChartBarSerie* s = chart->add_bar_series(false, false);
      s->set_stacked(true);
      bars.push_back(s);
    }
  }
  ASSERT_EQ(mc::CChartBarSerie::all_bar_series().size(), 4u);
  // bars[2] and bars[3] belong to chart two, and chart one's stacked series do not join their
  // stack.
  EXPECT_EQ(bars[2]->stack_list(), (std::vector<const mc::CChartBarSerie*>{bars[2], bars[3]}));
  // Once bars[1] leaves the stack it is a plain bar with a place of its own, so bars[0] is stacked
  // alone.
  bars[1]->set_stacked(false);
  EXPECT_EQ(bars[0]->stack_list(), (std::vector<const mc::CChartBarSerie*>{bars[0]}));
  // Alone with one plain bar in its chart: the other chart's stack takes no place.
  EXPECT_EQ(bars[0]->bar_offset(), -20);
  EXPECT_EQ(bars[1]->bar_offset(), 0);
  // Chart two still has a single stack of bars[2] and bars[3]: one place 20 wide, centred at -10.
  EXPECT_EQ(bars[3]->bar_offset(), -10);
}

TEST_F(BarSeries, AStackedSeriesStandsOnTheOnesBeforeItWhereTheyHaveAPoint) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartBarSerie* lower = clipped(chart.add_bar_series(false, false));
  mc::CChartBarSerie* plain = clipped(chart.add_bar_series(false, false));
  mc::CChartBarSerie* upper = clipped(chart.add_bar_series(false, false));
  lower->set_stacked(true);
  upper->set_stacked(true);
  lower->add_point(1, 3);
  lower->add_point(2, 4);
  plain->add_point(1, 8);
  upper->add_point(1, 2);
  upper->add_point(2, 5);
  upper->add_point(3, 1);
  // Stack 20 wide and one plain bar: the stack from -20, the plain bar from 0.
  EXPECT_EQ(lower->bar_rect(0), (mc::ChartRect{-10, 70, 10, 101})) << "down to the axis line";
  // upper's point (1, 2) starts on lower's top at pixel 70 and rises 2 units, 20 pixels, to 50.
  EXPECT_EQ(upper->bar_rect(0), (mc::ChartRect{-10, 50, 10, 70}));
  // At X 2, lower reaches 4 (pixel 60) and upper adds 5 more: top 60 - 50 = 10, left 20 - 20 = 0.
  EXPECT_EQ(upper->bar_rect(1), (mc::ChartRect{0, 10, 20, 60}));
  EXPECT_EQ(upper->bar_rect(2), (mc::ChartRect{10, 90, 30, 100})) << "nothing below it at this index";
  EXPECT_EQ(plain->bar_rect(0), (mc::ChartRect{10, 20, 30, 101})) << "the plain bar does not stack";
}

TEST_F(BarSeries, HorizontalBarsAndBarsFromABaseValue) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartBarSerie* bars = clipped(chart.add_bar_series(false, false));
  bars->set_horizontal(true);
  bars->add_point(5, 2);
  bars->add_point(3, 1);
  ASSERT_EQ(bars->point_x(0), 3) << "horizontal bars are ordered by Y";
  // Horizontal bars run along X from the left axis line and are 20 pixels tall around the Y pixel.
  // For (3, 1) that gives x 0 to 30 and y 90 ± 10.
  EXPECT_EQ(bars->bar_rect(0), (mc::ChartRect{0, 80, 30, 100})) << "from the left axis line";
  EXPECT_EQ(bars->bar_rect(1), (mc::ChartRect{0, 70, 50, 90}));

  bars->set_horizontal(false);
  // With base 1.5, vertical bars run from pixel 85 instead of the axis line. The point (3, 1) lies
  // below the base at pixel 90, yet its rectangle still has top 85 and bottom 90.
  bars->set_base(false, 1.5);
  EXPECT_EQ(bars->point_x(0), 3) << "ordered by X again";
  EXPECT_EQ(bars->bar_rect(0), (mc::ChartRect{20, 85, 40, 90})) << "below the base, normalised";
  EXPECT_EQ(bars->bar_rect(1), (mc::ChartRect{40, 80, 60, 85}));
}

// The expected hits show a bar answers from its left pixel up to its right pixel, right edge
// excluded, and from its top down to the axis. A miss writes kNoPoint into the index.
TEST_F(BarSeries, BarHitTestFindsTheVisibleBarUnderTheMouse) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartBarSerie* bars = clipped(chart.add_bar_series(false, false));
  for (int x = 2; x <= 10; x += 4) bars->add_point(x, x / 2.0);  // bars 20 wide at 20, 60, 100
  const struct {
    QPoint at;
    bool hit;
    unsigned index;
  } cases[] = {
      {{20, 95}, true, 0},
      {{10, 95}, true, 0},
      {{9, 95}, false, mc::kNoPoint},
      {{29, 95}, true, 0},
      {{30, 95}, false, mc::kNoPoint},  // right edge is outside
      {{60, 70}, true, 1},
      {{60, 69}, false, mc::kNoPoint},  // above the bar's top
      {{100, 50}, true, 2},             // the last bar of the series
      {{140, 95}, false, mc::kNoPoint},
  };
  for (const auto& c : cases) {
    // The index starts at 7, not kNoPoint, so a miss has to write kNoPoint rather than leave the
    // index untouched.
    unsigned index = 7;
    EXPECT_EQ(bars->hit_test(c.at, &index), c.hit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(index, c.index) << c.at.x() << "," << c.at.y();
  }
  // A hidden series reports no hit, even over one of its bars.
  bars->set_visible(false);
  unsigned index = 0;
  EXPECT_FALSE(bars->hit_test({20, 95}, &index));
}

TEST(BarRender, GroupedAndStackedBarsWithGradientsAndLegend) {
  mc::CChartWindow chart;
  chart_test::show_for_render(chart, 480, 320);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 6);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 12);
  chart.legend->set_visible(true);
  mc::CChartBarSerie* lower = chart.add_bar_series(false, false);
  mc::CChartBarSerie* upper = chart.add_bar_series(false, false);
  mc::CChartBarSerie* plain = chart.add_bar_series(false, false);
  lower->set_name("lower");
  upper->set_name("upper");
  plain->set_name("plain");
  lower->set_stacked(true);
  upper->set_stacked(true);
  plain->set_gradient_on(false);
  plain->set_shadow(true);
  for (int x = 1; x <= 5; ++x) {
    lower->add_point(x, x);
    upper->add_point(x, 6 - x);
    plain->add_point(x, 2 + x % 3);
  }
  chart.redraw();
  const QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-bars.png");

  // Index 2 is X 3, where lower is 3, upper is 3 and plain is 2 + 3 % 3 = 2.
  const mc::ChartRect low = lower->bar_rect(2);
  const mc::ChartRect high = upper->bar_rect(2);
  const mc::ChartRect flat = plain->bar_rect(2);
  EXPECT_EQ(high.bottom, low.top) << "the upper bar stands on the lower one";
  EXPECT_EQ(flat.left, low.right) << "the plain bar stands beside the stack";
  // The checks below sample the middle height of the lower bar: the left edge is the black border,
  // the next column is where the gradient starts, and ten columns in the colour is close to white.
  const int y = (low.top + low.bottom) / 2;
  EXPECT_EQ(chart_test::pixel(image, low.left, y), 0x000000u) << "border";
  EXPECT_TRUE(chart_test::colour_close(chart_test::pixel(image, low.left + 1, y), 0x0000FF))
      << "the gradient starts in the series colour";
  EXPECT_TRUE(chart_test::colour_close(chart_test::pixel(image, low.left + 10, y), 0xFFFFFF)) << "white in the middle";
  EXPECT_TRUE(
      chart_test::colour_close(chart_test::pixel(image, high.left + 1, (high.top + high.bottom) / 2), 0x009600));
  EXPECT_EQ(chart_test::pixel(image, flat.left + 10, (flat.top + flat.bottom) / 2), 0xFF0000u) << "plain fill";
  // The shadow shows one pixel right of the plain bar's edge and 5 below its top, as 0x969696.
  EXPECT_EQ(chart_test::pixel(image, flat.right + 1, flat.top + 5), 0x969696u) << "shadow beside the plain bar";
  EXPECT_FALSE(chart.legend->rect().is_empty());
}

// CountingChart counts draw_chart calls. A point appended after the drawn ones must draw only the
// new bar, without a full redraw.
TEST(BarRender, AnAddedBarIsDrawnWithoutAFullRedraw) {
  chart_test::CountingChart chart;
  chart_test::show_chart(chart, 300, 200);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 4);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 4);
  mc::CChartBarSerie* bars = chart.add_bar_series(false, false);
  bars->set_gradient_on(false);
  bars->add_point(1, 2);
  const int redraws = chart.full_redraws;
  bars->add_point(3, 3);
  EXPECT_EQ(chart.full_redraws, redraws);
  // Both points have now been drawn, so the drawn count is 2.
  EXPECT_EQ(bars->last_drawn_index(), 2u);
  const mc::ChartRect r = bars->bar_rect(1);
  // The new bar is checked on the memory surface, where it was drawn without draw_chart running.
  // With the gradient off its fill is the plain 0x0000FF.
  EXPECT_EQ(chart_test::pixel(*chart.memory_dc(), r.left + 5, r.top + 5), 0x0000FFu);
}

}  // namespace
