// Points series: marker shapes and sizes, shadow, legend sample, hit test
// and incremental drawing.
#include <gtest/gtest.h>

#include <QTest>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

class PointsSeries : public chart_test::PinnedAxes {};

TEST_F(PointsSeries, MarkerHitTestLooksFiveMarkerPixelsAroundEachVisiblePoint) {
  // The plot is 200 by 100 pixels for x 0..20 and y 0..10, so one unit is 10 pixels on both axes
  // and y grows upward: (18, 2) lands at (180, 100 - 20) = (180, 80).
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartPointsSerie* points = clipped(chart.add_points_series(false, false));
  points->add_point(2, 5);   // pixel (20, 50)
  points->add_point(10, 5);  // pixel (100, 50)
  points->add_point(18, 2);  // pixel (180, 80), the last point
  // Each case gives a click position, whether it should hit, and the index hit_test must report,
  // with kNoPoint for a miss.
  const struct {
    QPoint at;
    bool hit;
    unsigned index;
  } cases[] = {
      {{20, 50}, true, 0},
      {{25, 45}, true, 0},
      {{15, 55}, true, 0},
      {{26, 50}, false, mc::kNoPoint},
      {{20, 56}, false, mc::kNoPoint},
      {{104, 53}, true, 1},
      {{180, 80}, true, 2},
      {{185, 85}, true, 2},
  };
  for (const auto& c : cases) {
    // Starting from 7, a value no case expects, shows that a miss writes kNoPoint rather than
    // leaving the output untouched.
    unsigned index = 7;
    EXPECT_EQ(points->hit_test(c.at, &index), c.hit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(index, c.index) << c.at.x() << "," << c.at.y();
  }
  // Off the axis range the point is not visible and not hit.
  bottom->set_range(0, 9);
  unsigned index = 0;
  // With the bottom range cut to 0..9, x = 18 falls outside it; the probe takes that value's pixel
  // column at row 80, where the point would otherwise be drawn.
  EXPECT_FALSE(points->hit_test(bottom->value_to_pixel(18) * QPoint(1, 0) + QPoint(0, 80), &index));
  // A hidden series reports no hit even exactly on a point that matched above.
  points->set_visible(false);
  EXPECT_FALSE(points->hit_test({20, 50}, &index));
}

TEST_F(PointsSeries, MarkerRectangleTakesTruncatedHalvesOfThePointSize) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartPointsSerie* points = chart.add_points_series(false, false);
  // The default size gives half-extents of 2 on each side of the centre.
  EXPECT_EQ(points->marker_rect({50, 40}), (mc::ChartRect{48, 38, 52, 42}));
  points->set_point_size(8, 3);
  // Width 8 halves to 4 and height 3 truncates to 1, so the box is 50 ± 4 by 40 ± 1.
  EXPECT_EQ(points->marker_rect({50, 40}), (mc::ChartRect{46, 39, 54, 41}));
}

// The colour in the middle of each marker and at the border, for every shape.
TEST(PointsRender, ShapesShadowAndLegend) {
  mc::CChartWindow chart;
  chart_test::show_for_render(chart, 420, 300);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 4);
  chart.legend->set_visible(true);
  const char* names[] = {"ellipse", "rectangle", "triangle"};
  mc::CChartPointsSerie* series[3];
  for (int shape = 0; shape < 3; ++shape) {
    series[shape] = chart.add_points_series(false, false);
    series[shape]->set_name(names[shape]);
    series[shape]->set_point_shape(shape);
    series[shape]->set_point_size(15, 15);
    series[shape]->set_border_colour(0x000000);
    // Five points per series at x = 1, 3, 5, 7, 9, one row per shape at y = 1, 2, 3, so index 2 is
    // the middle marker.
    for (int x = 1; x <= 9; x += 2) series[shape]->add_point(x, shape + 1);
  }
  series[1]->set_shadow(true);
  series[1]->set_shadow_depth(4);
  chart.redraw();
  const QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-points.png");

  // No colour is set on these series, so each is expected to draw in the colour it gets by its
  // order of creation.
  const mc::COLORREF colours[] = {0x0000FF, 0x009600, 0xFF0000};
  for (int shape = 0; shape < 3; ++shape) {
    // The middle point (x = 5) keeps the probes away from the plot's edges and the legend.
    const QPoint c = series[shape]->point_screen_position(2);
    // The triangle's centre of mass lies below the marker's centre.
    const QPoint inside = shape == 2 ? c + QPoint(0, 3) : c;
    EXPECT_EQ(chart_test::pixel(image, inside.x(), inside.y()), colours[shape]) << names[shape];
    const mc::ChartRect r = series[shape]->marker_rect(c);
    // The triangle's base runs along the bottom edge, the other outlines end one row above it.
    const int bottom_row = shape == 2 ? r.bottom : r.bottom - 1;
    EXPECT_EQ(chart_test::pixel(image, c.x(), bottom_row), 0x000000u) << names[shape] << " border";
  }
  const mc::ChartRect square = series[1]->marker_rect(series[1]->point_screen_position(0));
  // Depth 4 puts shadow pixels just past the square's bottom-right corner.
  EXPECT_EQ(chart_test::pixel(image, square.right + 1, square.bottom + 1), 0x969696u) << "shadow";
  // The shadow is offset only down and right, so the pixel diagonally above-left of the square
  // stays background.
  EXPECT_EQ(chart_test::pixel(image, square.left - 1, square.top - 1), chart.background_colour) << "nothing left of it";
  // Triangle: a point at the apex, none at the marker's top corners.
  const mc::ChartRect tri = series[2]->marker_rect(series[2]->point_screen_position(0));
  EXPECT_NE(chart_test::pixel(image, tri.left + 1, tri.top + 1), 0xFF0000u);
  EXPECT_TRUE(chart_test::colour_near(image, {tri.left + tri.width() / 2, tri.top + 1}, 0x000000));
  // The legend shows a sample of each.
  const mc::ChartRect legend = chart.legend->rect();
  ASSERT_FALSE(legend.is_empty());
  bool red_sample = false;
  // Only the leftmost 20 columns of the legend are scanned, where the first series' sample is
  // expected, stopping at the first match.
  for (int y = legend.top; y < legend.bottom && !red_sample; ++y) {
    for (int x = legend.left; x < legend.left + 20 && !red_sample; ++x) {
      red_sample = chart_test::pixel(image, x, y) == 0x0000FFu;
    }
  }
  EXPECT_TRUE(red_sample);
}

TEST(PointsRender, LegendSampleIsCentredOrFillsASmallArea) {
  QImage image(40, 40, QImage::Format_RGB32);
  // Built without a chart, the series draws its sample straight onto the image, so no window or
  // axes are involved.
  mc::CChartPointsSerie points(nullptr);
  points.set_name("p");
  points.set_colour(0x0000FF);
  points.set_point_shape(mc::kRectangleShape);
  points.set_point_size(6, 6);
  const auto draw = [&](const mc::ChartRect& area) {
    image.fill(Qt::white);
    QPainter painter(&image);
    // The painter starts without a pen, so every coloured pixel comes from draw_legend_sample
    // itself.
    painter.setPen(Qt::NoPen);
    points.draw_legend_sample(painter, area);
  };
  // A 6 by 6 square in a 16 by 16 area sits around the centre (8, 8), leaving (1, 1) white.
  draw({0, 0, 16, 16});
  EXPECT_EQ(chart_test::pixel(image, 8, 8), 0x0000FFu);
  EXPECT_EQ(chart_test::pixel(image, 1, 1), 0xFFFFFFu) << "centred: the corner stays empty";
  // The area is smaller than the 6 pixel marker, so the sample covers exactly 0..4 on both axes
  // and (5, 5) stays white.
  draw({0, 0, 5, 5});
  EXPECT_EQ(chart_test::pixel(image, 0, 0), 0x0000FFu) << "a small area is filled";
  EXPECT_EQ(chart_test::pixel(image, 4, 4), 0x0000FFu);
  EXPECT_EQ(chart_test::pixel(image, 5, 5), 0xFFFFFFu);
}

TEST(PointsRender, AddedPointsAreDrawnFromTheLastDrawnIndex) {
  chart_test::CountingChart chart;
  chart_test::show_chart(chart, 300, 200);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 10);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 10);
  mc::CChartPointsSerie* points = chart.add_points_series(false, false);
  // The count is taken after setup so that only redraws caused by adding points are compared.
  const int redraws = chart.full_redraws;
  const double xs[] = {2, 4, 6};
  const double ys[] = {5, 5, 5};
  points->add_points(xs, ys, 3);
  // All three appended points lie after the drawn ones, so they are drawn on their own and the
  // last drawn index moves to 3 without a full redraw.
  EXPECT_EQ(points->last_drawn_index(), 3u);
  EXPECT_EQ(chart.full_redraws, redraws);
  for (unsigned i = 0; i < 3; ++i) {
    const QPoint c = points->point_screen_position(i);
    // The pixels are read from the memory image, which the incremental drawing updates.
    EXPECT_EQ(chart_test::pixel(*chart.memory_dc(), c.x(), c.y()), 0x0000FFu) << i;
  }
  // A point that goes in before drawn ones makes the chart draw everything again.
  points->add_point(1, 5);
  EXPECT_EQ(chart.full_redraws, redraws + 1);
}

}  // namespace
