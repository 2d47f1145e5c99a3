// Surface series: the area polygon toward each axis line, fill styles,
// hiding, hit test and a render.
#include <gtest/gtest.h>

#include <QPolygon>
#include <vector>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

// Tests the surface series on pinned axes: the area polygon it builds toward the bottom or left
// axis line, the point order when the horizontal flag is off, which side of the curve a hit test
// takes, how fill styles become brushes, and a shown render. Each fixture test pins the plot first
// and makes its series through clipped, so area_polygons and hit_test work against the clip
// rectangle that pin set.
class SurfaceSeries : public chart_test::PinnedAxes {
 protected:
  // Points at pixels (20, 50), (60, 20), (100, 70).
  void add_three(mc::CChartSurfaceSerie* s) {
    // With a 200 px plot over X 0..20 and 100 px over Y 0..10, each X unit is 10 px right and each
    // Y unit 10 px up from 100, so (6, 8) lands at (60, 100 - 80) = (60, 20).
    s->add_point(2, 5);
    s->add_point(6, 8);
    s->add_point(10, 3);
  }
};

TEST_F(SurfaceSeries, AreaOnTheBottomAxisClosesAlongTheBottomOfThePlot) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartSurfaceSerie* surface = clipped(chart.add_surface_series(false, false));
  add_three(surface);
  std::vector<QPolygon> polygons = surface->area_polygons();
  ASSERT_EQ(polygons.size(), 1u);
  // The closing edge lies at y 101, the clip bottom that pin sets one past plot.bottom, not at the
  // axis line's 100.
  EXPECT_EQ(polygons[0], QPolygon({{20, 101}, {20, 50}, {60, 20}, {100, 70}, {100, 101}}));
  // Visible from X = 7 on: the last point and the one before it.
  bottom->set_range(7, 20);
  // With the points at X 6 and X 10 kept, first is 1 and last is 2, so the polygon has (2 - 1) + 3
  // = 4 vertices.
  polygons = surface->area_polygons();
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].size(), 4) << "(last - first) + 3 vertices";
}

TEST_F(SurfaceSeries, WithoutTheHorizontalFlagTheAreaIsOrderedByYAndClosesOnTheLeftAxis) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartSurfaceSerie* surface = clipped(chart.add_surface_series(false, false));
  surface->set_horizontal(false);
  add_three(surface);
  // Asking for no order afterwards is overridden: with the flag off the store keeps ordering by Y.
  surface->set_point_order(mc::kNoOrder);
  EXPECT_EQ(surface->store().order(), mc::kOrderByVertical) << "the flag alone sets the order";
  const std::vector<QPolygon> polygons = surface->area_polygons();
  ASSERT_EQ(polygons.size(), 1u);
  // By ascending Y the points run (10, 3), (2, 5), (6, 8), at pixels (100, 70), (20, 50), (60,
  // 20); the polygon starts and ends at x 0, the left axis line, at the first and last of those
  // heights.
  EXPECT_EQ(polygons[0], QPolygon({{0, 70}, {100, 70}, {20, 50}, {60, 20}, {0, 20}}));
}

TEST_F(SurfaceSeries, HitTestTakesTheSideOfTheCurveTowardTheAxisLine) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  // The second series is made with the first flag set and given a top axis over the same pixels,
  // and the cases expect it hit above the curve.
  mc::CChartStandardAxis* top = chart.add_standard_axis(mc::kTopAxis);
  top->set_range(0, 20);
  top->set_axis_rect({0, 0, 300, 200}, {0, 0, 200, 100});
  mc::CChartSurfaceSerie* below = clipped(chart.add_surface_series(false, false));
  mc::CChartSurfaceSerie* above = clipped(chart.add_surface_series(true, false));
  add_three(below);
  add_three(above);
  // The line heights come from the segments: at x 40, halfway from (20, 50) to (60, 20), the line
  // is at 35; at x 98 on (60, 20) to (100, 70) it is 20 + 50 × 38 / 40 = 67.5. An index is
  // expected only near a point, otherwise kNoPoint.
  const struct {
    QPoint at;
    bool below_hit;
    bool above_hit;
    unsigned index;  // for whichever series is hit
  } cases[] = {
      {{40, 60}, true, false, mc::kNoPoint},  // under the first segment (line at y 35)
      {{40, 30}, false, true, mc::kNoPoint},
      {{22, 55}, true, false, 0},               // close to the first point
      {{98, 66}, false, true, 2},               // close to the last point, above the line at 67.5
      {{150, 90}, false, false, mc::kNoPoint},  // beyond the curve
  };
  for (const auto& c : cases) {
    unsigned index = 7;
    EXPECT_EQ(below->hit_test(c.at, &index), c.below_hit) << c.at.x() << "," << c.at.y();
    if (c.below_hit) {
      EXPECT_EQ(index, c.index);
    }
    EXPECT_EQ(above->hit_test(c.at, &index), c.above_hit) << c.at.x() << "," << c.at.y();
    if (c.above_hit) {
      EXPECT_EQ(index, c.index);
    }
  }
  // Without the flag: the side toward the left axis line.
  below->set_horizontal(false);
  unsigned index = 0;
  // At y 40 that segment crosses x = 20 + 40 × 10 / 30 ≈ 33.3, so x 30 lies left of it and x 50
  // right of it.
  EXPECT_TRUE(below->hit_test({30, 40}, &index)) << "left of the segment from (20, 50) to (60, 20)";
  EXPECT_FALSE(below->hit_test({50, 40}, &index));
}

TEST(SurfaceBrush, FillStylesMapToSolidAndHatchedBrushes) {
  const struct {
    int fill_style;
    Qt::BrushStyle brush;
  } cases[] = {{0, Qt::SolidPattern}, {1, Qt::FDiagPattern},     {2, Qt::BDiagPattern},
               {3, Qt::CrossPattern}, {4, Qt::DiagCrossPattern}, {5, Qt::HorPattern},
               {6, Qt::VerPattern},   {7, Qt::HorPattern},       {-1, Qt::HorPattern}};
  // Styles 1 to 6 give the hatches; 7 and -1, outside that range, both give horizontal hatching.
  for (const auto& c : cases) {
    const QBrush brush = mc::surface_brush(c.fill_style, 0x0000FF);
    EXPECT_EQ(brush.style(), c.brush) << c.fill_style;
    // The colour value's low byte is red: 0x0000FF comes out as QColor(255, 0, 0).
    EXPECT_EQ(brush.color(), QColor(255, 0, 0));
  }
}

TEST(SurfaceRender, FilledAndHatchedAreasAndHiding) {
  mc::CChartWindow chart;
  chart_test::show_for_render(chart, 420, 300);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 10);
  mc::CChartSurfaceSerie* solid = chart.add_surface_series(false, false);
  mc::CChartSurfaceSerie* hatched = chart.add_surface_series(false, false);
  solid->set_fill_style(0);
  const double xs[] = {0, 2, 4, 6, 8, 10};
  const double low[] = {2, 3, 2.5, 4, 3, 2};
  const double high[] = {6, 8, 7, 9, 7.5, 8};
  solid->add_points(xs, low, 6);
  hatched->add_points(xs, high, 6);
  chart.redraw();
  QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-surface.png");

  const mc::ChartRect plot = chart.plotting_rect();
  // (5, 1) lies under the low curve, which runs from 2.5 to 4 between X 4 and 6, so the solid area
  // covers it.
  const QPoint low_inside = solid->value_to_screen(5, 1);
  EXPECT_EQ(chart_test::pixel(image, low_inside.x(), low_inside.y()), 0x0000FFu) << "solid area";
  EXPECT_EQ(chart_test::pixel(image, low_inside.x(), plot.bottom - 1), 0x0000FFu) << "down to the axis line";
  // The hatched area leaves the background between its lines.
  const QPoint high_inside = hatched->value_to_screen(5, 5);
  // (5, 5) is above the low curve and below the high one (7 to 9 there), so only the hatched area
  // covers it; along 12 pixels some must be the hatch colour and some not.
  int green = 0;
  int other = 0;
  for (int dx = 0; dx < 12; ++dx) {
    (chart_test::pixel(image, high_inside.x() + dx, high_inside.y()) == 0x009600u ? green : other)++;
  }
  EXPECT_GT(green, 0);
  EXPECT_GT(other, 0);
  // Drawn later, the hatching lies over the solid area too.
  int green_over_red = 0;
  for (int dx = 0; dx < 12; ++dx) {
    green_over_red += chart_test::pixel(image, low_inside.x() + dx, low_inside.y()) == 0x009600u;
  }
  EXPECT_GT(green_over_red, 0);

  solid->set_visible(false);
  image = chart.grab().toImage();
  EXPECT_NE(chart_test::pixel(image, low_inside.x(), low_inside.y()), 0x0000FFu) << "hidden: no area";
}

}  // namespace
