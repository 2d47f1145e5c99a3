// Gantt series: keys and order, extents, bars, hit test and a render.
#include <gtest/gtest.h>

#include <vector>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

class GanttSeries : public chart_test::PinnedAxes {};

TEST_F(GanttSeries, PointsAreOrderedByYAndKeyedByTheirMiddleWhenOrderedByX) {
  pin({0, 0, 200, 100}, 0, 200, 0, 5);
  mc::CChartGanttSerie* gantt = chart.add_gantt_series(false, false);
  gantt->add_point(100, 110, 2);
  gantt->add_point(0, 40, 3);
  gantt->add_point(50, 60, 1);
  const auto starts = [&] {
    std::vector<double> s;
    for (unsigned i = 0; i < gantt->point_count(); ++i) s.push_back(gantt->point(i).start);
    return s;
  };
  EXPECT_EQ(gantt->store().order(), mc::kOrderByVertical);
  EXPECT_EQ(starts(), (std::vector<double>{50, 100, 0}));
  // Ordered along the key, the middle of start and end, the points go 20, 55 and 105, so the
  // starts read 0, 50 and 100.
  gantt->set_point_order(mc::kOrderByHorizontal);
  EXPECT_EQ(starts(), (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(gantt->store().key(gantt->point(2)), 105);
  double low = 0;
  double high = 0;
  // The horizontal extent runs from the lowest start to the highest end, here 0 to 110, and the
  // vertical one over the values 1 to 3.
  ASSERT_TRUE(gantt->horizontal_extent(&low, &high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 110);
  ASSERT_TRUE(gantt->vertical_extent(&low, &high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 3);
}

TEST_F(GanttSeries, BarsSpanStartToEndAndHitTestFindsThem) {
  pin({0, 0, 200, 100}, 0, 200, 0, 5);  // one pixel per unit across, 20 per row
  mc::CChartGanttSerie* gantt = clipped(chart.add_gantt_series(false, false));
  gantt->add_point(50, 60, 1);
  gantt->add_point(120, 80, 2);  // end before start
  gantt->add_point(10, 190, 4);
  // Value 1 lands on row 80. The default width covers 10 rows on each side, rows 70 to 90, and the
  // bar runs from X 50 to 60.
  EXPECT_EQ(gantt->bar_rect(0), (mc::ChartRect{50, 70, 60, 90}));
  EXPECT_EQ(gantt->bar_rect(1), (mc::ChartRect{80, 50, 120, 70})) << "normalised";
  // The width is counted on each side of the centre row: 5 around row 20 gives rows 15 to 25.
  gantt->set_bar_width(5);
  EXPECT_EQ(gantt->bar_rect(2), (mc::ChartRect{10, 15, 190, 25}));
  // A width of 10 gives the same rectangles as the default, so the cases below reuse the
  // rectangles checked above.
  gantt->set_bar_width(10);
  // The left and top edges count as inside and the right edge does not: (50, 70) hits bar 0, while
  // (60, 80) misses it.
  const struct {
    QPoint at;
    bool hit;
    unsigned index;
  } cases[] = {
      {{55, 80}, true, 0},  {{50, 70}, true, 0}, {{60, 80}, false, mc::kNoPoint}, {{55, 69}, false, mc::kNoPoint},
      {{100, 60}, true, 1}, {{15, 20}, true, 2}, {{5, 20}, false, mc::kNoPoint},
  };
  for (const auto& c : cases) {
    // Starting from 7 shows that a miss writes kNoPoint and does not leave the index unchanged.
    unsigned index = 7;
    EXPECT_EQ(gantt->hit_test(c.at, &index), c.hit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(index, c.index) << c.at.x() << "," << c.at.y();
  }
}

TEST(GanttRender, BarsWithGradientBorderAndShadow) {
  mc::CChartWindow chart;
  chart_test::show_for_render(chart, 420, 300);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 24);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 5);
  mc::CChartGanttSerie* plan = chart.add_gantt_series(false, false);
  mc::CChartGanttSerie* done = chart.add_gantt_series(false, false);
  plan->add_point(1, 9, 1);
  plan->add_point(8, 15, 2);
  plan->add_point(14, 22, 3);
  // The second series is drawn plainly, with bars 8 rows high, over the first series' bars at X 1
  // to 7 and 8 to 12.
  done->set_gradient_on(false);
  done->set_shadow(false);
  done->set_bar_width(4);
  done->add_point(1, 7, 1);
  done->add_point(8, 12, 2);
  chart.redraw();
  const QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-gantt.png");

  const mc::ChartRect bar = plan->bar_rect(1);
  const int y = bar.top + 3;  // above the narrower bar drawn over it
  EXPECT_EQ(chart_test::pixel(image, bar.left, y), 0x000000u) << "border";
  // The gradient changes across the bar, with one colour next to the border and the other colour
  // at the middle.
  EXPECT_TRUE(chart_test::colour_close(chart_test::pixel(image, bar.left + 1, y), 0x0000FF));
  EXPECT_TRUE(chart_test::colour_close(chart_test::pixel(image, (bar.left + bar.right) / 2, y), 0xFFFFFF));
  // The shadow shows one pixel below and to the right of the bar's lower right corner.
  EXPECT_EQ(chart_test::pixel(image, bar.right + 1, bar.bottom + 1), 0x969696u) << "shadow";
  const mc::ChartRect inner = done->bar_rect(1);
  EXPECT_EQ(inner.height(), 8);
  EXPECT_EQ(chart_test::pixel(image, inner.left + 3, inner.top + 3), 0x009600u) << "plain fill over the plan";
}

}  // namespace
