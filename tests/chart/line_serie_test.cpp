// The line series: vertex reduction, pixel columns, clipping far-off
// segments, smoothing, hit test, incremental and full drawing, pens, dashes
// and shadow.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPolygon>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"
#include "movaris/chart/line_geometry.h"
#include "reference_dashes.h"
#include "special_values.h"

namespace mc = movaris::chart;
using chart_test::pixel;

namespace {

// A chart held from redrawing with both axes laid out along a fixed plot,
// so points land on known pixels.
class PinnedChart : public ::testing::Test {
 protected:
  void pin(const mc::ChartRect& plot, double x_min, double x_max, double y_min, double y_max) {
    chart.enable_redraw(false);
    bottom = chart.add_standard_axis(mc::kBottomAxis);
    left = chart.add_standard_axis(mc::kLeftAxis);
    bottom->set_range(x_min, x_max);
    left->set_range(y_min, y_max);
    const mc::ChartRect area{0, 0, plot.right + 100, plot.bottom + 100};
    bottom->set_axis_rect(area, plot);
    left->set_axis_rect(area, plot);
    series = chart.add_line_series(false, false);
  }
  void add(std::vector<double> xs, std::vector<double> ys) {
    series->add_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
  }
  mc::CChartWindow chart;
  mc::CChartStandardAxis* bottom = nullptr;
  mc::CChartStandardAxis* left = nullptr;
  mc::CChartLineSerie* series = nullptr;
};

TEST_F(PinnedChart, VisiblePointsPlusOneOnEachSideMakeThePolyline) {
  pin({0, 0, 200, 100}, 0, 2, 0, 1);
  add({0, 1, 2}, {0, 1, 0});
  std::vector<QPolygon> runs = series->visible_polylines();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], QPolygon({QPoint(0, 100), QPoint(100, 0), QPoint(200, 100)}));
  add({3}, {1});  // outside the range, still the one point after it
  runs = series->visible_polylines();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].size(), 4);
  EXPECT_EQ(runs[0].last(), QPoint(300, 0));
}

TEST_F(PinnedChart, PointsOnThePixelOfTheOneAfterTheRangeLeadOnToAnotherPixel) {
  pin({0, 0, 200, 100}, 0, 2, 0, 1);
  // The point after the range repeated: its join with the segment that
  // leaves its pixel shows.
  add({0, 1, 2, 3, 3, 3, 4, 5}, {0, 1, 0, 1, 1, 1, 0, 1});
  const std::vector<QPolygon> runs = series->visible_polylines();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], QPolygon({QPoint(0, 100), QPoint(100, 0), QPoint(200, 100), QPoint(300, 0), QPoint(400, 100)}));
}

TEST_F(PinnedChart, PointsFarOutsideTheRangeAreNotConverted) {
  pin({0, 0, 200, 100}, 4, 6, 0, 1);
  add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  // Found by bisection: the points on the plot (X 4 to 6), the one before
  // them and two after.
  const std::vector<QPolygon> runs = series->visible_polylines();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], QPolygon({QPoint(-100, 100), QPoint(0, 100), QPoint(100, 0), QPoint(200, 100), QPoint(300, 100),
                               QPoint(400, 100)}));
}

TEST_F(PinnedChart, PointsOnOnePixelBecomeOneVertex) {
  pin({0, 0, 200, 100}, 0, 1e6, 0, 1);
  std::vector<double> xs(10000);
  std::vector<double> ys(10000, 0.5);
  for (int i = 0; i < 10000; ++i) xs[i] = i * 1e-4;
  add(xs, ys);
  const std::vector<QPolygon> runs = series->visible_polylines();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].size(), 1);
}

TEST_F(PinnedChart, FirstVertexIsKeptAlsoAtTheOrigin) {
  pin({0, 0, 200, 100}, 0, 2, 0, 1);
  add({0, 1, 2}, {1, 1, 0});  // the first point maps to pixel (0, 0)
  const std::vector<QPolygon> runs = series->visible_polylines();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(200, 100)}));
}

TEST_F(PinnedChart, NonFinitePointsBreakTheLine) {
  pin({0, 0, 200, 100}, 0, 4, 0, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  add({0, 1, 2, 3, 4}, {0, 1, nan, 1, 0});
  const std::vector<QPolygon> runs = series->visible_polylines();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size(), 2);
  EXPECT_EQ(runs[1].size(), 2);
  unsigned index = 0;
  EXPECT_FALSE(series->hit_test({100, 50}, &index)) << "no segment runs through the gap";
}

TEST_F(PinnedChart, SmoothCurveHasThreeVerticesPerSegmentAndEndsOnTheLastPoint) {
  pin({0, 0, 400, 100}, 0, 4, 0, 1);
  series->set_smooth(true);
  add({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0});
  const auto runs = series->bezier_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].size(), 3u * 4 + 1);
  EXPECT_EQ(runs[0].front(), QPointF(0, 100));
  EXPECT_EQ(runs[0].back(), QPointF(400, 100));
  EXPECT_EQ(runs[0][3], QPointF(100, 0));  // every third vertex is a point of the series
}

TEST(BezierControls, EvenlySpacedPointsOnALineGiveThirds) {
  const struct {
    std::vector<QPointF> points;
    std::vector<QPointF> first;
    std::vector<QPointF> second;
  } cases[] = {
      {{{0, 0}, {3, 6}}, {{1, 2}}, {{2, 4}}},
      {{{0, 0}, {3, 3}, {6, 6}}, {{1, 1}, {4, 4}}, {{2, 2}, {5, 5}}},
      {{{0, 0}, {3, 3}, {6, 6}, {9, 9}}, {{1, 1}, {4, 4}, {7, 7}}, {{2, 2}, {5, 5}, {8, 8}}},
  };
  for (const auto& c : cases) {
    const auto controls = mc::CChartXYSerie::bezier_controls(c.points);
    ASSERT_EQ(controls.first.size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_NEAR(controls.first[i].x(), c.first[i].x(), 1e-9) << c.points.size() << " points, " << i;
      EXPECT_NEAR(controls.first[i].y(), c.first[i].y(), 1e-9);
      EXPECT_NEAR(controls.second[i].x(), c.second[i].x(), 1e-9);
      EXPECT_NEAR(controls.second[i].y(), c.second[i].y(), 1e-9);
    }
  }
  EXPECT_TRUE(mc::CChartXYSerie::bezier_controls({{5, 5}}).first.empty());
}

TEST(BezierControls, MoveWithThePoints) {
  // The curve's shape must not depend on where the points lie on the screen.
  const std::vector<QPointF> base = {{0, 0}, {10, 40}, {20, -5}, {35, 10}, {50, 0}};
  const QPointF shift(300, 120);
  for (std::size_t n = 2; n <= base.size(); ++n) {
    std::vector<QPointF> points(base.begin(), base.begin() + static_cast<long>(n));
    std::vector<QPointF> moved = points;
    for (QPointF& p : moved) p += shift;
    const auto a = mc::CChartXYSerie::bezier_controls(points);
    const auto b = mc::CChartXYSerie::bezier_controls(moved);
    for (std::size_t i = 0; i + 1 < n; ++i) {
      EXPECT_NEAR(b.first[i].x() - a.first[i].x(), shift.x(), 1e-9) << n << " points";
      EXPECT_NEAR(b.second[i].y() - a.second[i].y(), shift.y(), 1e-9) << n << " points";
    }
  }
}

TEST_F(PinnedChart, HitTestUsesASquareToleranceAndReportsNearbyPoints) {
  // Points at pixels (100, 50), (200, 50), (200, 50) again, (300, 0).
  pin({0, 0, 400, 100}, 0, 4, 0, 1);
  series->set_point_order(mc::kNoOrder);
  add({1, 2, 2, 3}, {0.5, 0.5, 0.5, 1});
  const struct {
    QPoint click;
    bool hit;
    unsigned index;
  } cases[] = {
      {{150, 48}, true, mc::kNoPoint},  // 2 pixels above the middle of a 100-pixel segment
      {{150, 53}, true, mc::kNoPoint},
      {{150, 54}, false, mc::kNoPoint},  // 4 pixels off
      {{100, 50}, true, 0},              // on a vertex
      {{104, 52}, true, 0},
      {{197, 50}, true, 1},             // the later end of the first segment wins
      {{97, 50}, false, mc::kNoPoint},  // before the first point
      {{250, 25}, true, mc::kNoPoint},
      {{300, 0}, true, 3},
  };
  for (const auto& c : cases) {
    unsigned index = 12345;
    EXPECT_EQ(series->hit_test(c.click, &index), c.hit) << c.click.x() << "," << c.click.y();
    EXPECT_EQ(index, c.index) << c.click.x() << "," << c.click.y();
  }
  series->set_visible(false);
  unsigned index = 0;
  EXPECT_FALSE(series->hit_test({100, 50}, &index));
}

// A shown chart with a black background and manual ranges.
class DrawnChart : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.background_colour = 0x000000;
    chart.edge_type = 0;
    chart_test::show_chart(chart, 400, 300);
    bottom = chart.add_standard_axis(mc::kBottomAxis);
    left = chart.add_standard_axis(mc::kLeftAxis);
    bottom->set_range(0, 10);
    left->set_range(0, 10);
    bottom->grid()->set_visible(false);
    left->grid()->set_visible(false);
    series = chart.add_line_series(false, false);
  }
  QPoint at(double x, double y) const { return series->value_to_screen(x, y); }
  const QImage& image() { return *chart.memory_dc(); }
  chart_test::CountingChart chart;
  mc::CChartStandardAxis* bottom = nullptr;
  mc::CChartStandardAxis* left = nullptr;
  mc::CChartLineSerie* series = nullptr;
};

TEST_F(DrawnChart, AppendedPointsAreDrawnWithoutAFullRedraw) {
  series->add_point(1, 5);
  series->add_point(3, 5);
  const int redraws = chart.full_redraws;
  series->add_point(5, 5);
  series->add_point(7, 8);
  EXPECT_EQ(chart.full_redraws, redraws);
  EXPECT_EQ(series->last_drawn_index(), 3u);
  EXPECT_EQ(pixel(image(), at(4, 5).x(), at(4, 5).y()), series->colour());
  EXPECT_TRUE(chart_test::colour_near(image(), at(6, 6.5), series->colour()));
}

TEST_F(DrawnChart, InsertBeforeTheLastDrawnPointRedrawsInFull) {
  series->add_point(1, 5);
  series->add_point(5, 5);
  series->add_point(9, 5);
  ASSERT_EQ(series->last_drawn_index(), 2u) << "drawn up to the last point";
  const int redraws = chart.full_redraws;
  series->add_point(3, 9);  // goes in at index 1
  EXPECT_EQ(chart.full_redraws, redraws + 1);
  // The old straight segment from 1 to 5 is gone, the new corner is there.
  EXPECT_NE(pixel(image(), at(3, 5).x(), at(3, 5).y()), series->colour());
  EXPECT_EQ(pixel(image(), at(3, 9).x(), at(3, 9).y()), series->colour());
  const int after = chart.full_redraws;
  series->add_point(10, 5);  // appended again: incremental
  EXPECT_EQ(chart.full_redraws, after);
}

// Appends wait for the next paint (or a look at the buffer) and are then
// drawn at once; an insert among points not drawn yet needs no full redraw.
TEST_F(DrawnChart, AppendsBetweenTwoPaintsAreDrawnAtOnce) {
  bottom->set_range(0, 1000);
  const QImage before = image().copy();
  for (int i = 0; i < 500; ++i) series->add_point(2 * i, 5 + 3 * std::sin(i * 0.1));
  const int redraws = chart.full_redraws;
  series->add_point(501, 9);  // among the points not drawn yet
  EXPECT_EQ(chart.full_redraws, redraws);
  QTest::qWait(0);  // the paint
  EXPECT_EQ(series->last_drawn_index(), 500u);
  const QImage appended = image().copy();
  EXPECT_NE(appended, before);
  chart.redraw();
  EXPECT_EQ(image(), appended) << "as a full redraw draws them";
}

TEST_F(DrawnChart, AddingNoPointsDrawsNothing) {
  const QImage before = image().copy();
  const int redraws = chart.full_redraws;
  series->add_points(static_cast<const double*>(nullptr), nullptr, 0);
  EXPECT_EQ(chart.full_redraws, redraws);
  EXPECT_EQ(image(), before);
}

TEST_F(DrawnChart, DashedStyleReachesTheLineAndTheLegendSample) {
  const auto coloured_run = [this](int x0, int x1, int y) {
    int coloured = 0;
    for (int x = x0; x < x1; ++x) coloured += pixel(image(), x, y) == series->colour() ? 1 : 0;
    return coloured;
  };
  const double xs[] = {1, 9};
  const double ys[] = {5, 5};
  series->set_points(xs, ys, 2);
  series->set_name("speed");
  chart.legend->set_visible(true);
  const int y = at(5, 5).y();
  const int solid = coloured_run(at(2, 5).x(), at(8, 5).x(), y);
  EXPECT_EQ(solid, at(8, 5).x() - at(2, 5).x());
  series->set_pen_style(1);
  const int dashed = coloured_run(at(2, 5).x(), at(8, 5).x(), at(5, 5).y());
  EXPECT_GT(dashed, 0);
  EXPECT_LT(dashed, solid * 9 / 10);
  // Sample: a line through the middle of (left + 2, top + 5) .. (left + 18, top + 22).
  const mc::ChartRect r = chart.legend->rect();
  const int sample_y = (r.top + 5 + r.top + 22) / 2;
  EXPECT_LT(coloured_run(r.left + 2, r.left + 18, sample_y), 16);
  EXPECT_GT(coloured_run(r.left + 2, r.left + 18, sample_y), 0);
}

TEST_F(DrawnChart, ShadowIsDrawnBelowAndRightOfTheLine) {
  const double xs[] = {1, 9};
  const double ys[] = {5, 5};
  series->set_points(xs, ys, 2);
  series->set_shadow(true);
  const QPoint p = at(5, 5);
  EXPECT_EQ(pixel(image(), p.x(), p.y()), series->colour());
  EXPECT_EQ(pixel(image(), p.x() + 2, p.y() + 2), series->shadow_colour());
}

TEST_F(DrawnChart, SmoothCurvePassesThroughThePoints) {
  series->set_smooth(true);
  const double xs[] = {1, 3, 5, 7, 9};
  const double ys[] = {2, 8, 2, 8, 2};
  series->set_points(xs, ys, 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(chart_test::colour_near(image(), at(xs[i], ys[i]), series->colour())) << i;
  // Between two points the curve leaves the straight line towards the peak.
  EXPECT_FALSE(chart_test::colour_near(image(), at(2, 5), series->colour(), 0));
}

// Points appended to a smooth curve redraw only its end, and give the
// picture of the whole curve drawn again over the old one after each
// append: one by one, in parts, across a gap, on a curve wider than the plot.
TEST_F(DrawnChart, AppendsToASmoothCurveDrawAsTheWholeCurveDrawnAgain) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto y_of = [nan](int i) { return i == 230 ? nan : 5 + 4 * std::sin(i * 0.37) * std::cos(i * 0.05); };
  for (const unsigned part : {1u, 7u}) {
    bottom->set_range(0, 300);
    series->set_smooth(true);
    std::vector<double> xs;
    std::vector<double> ys;
    for (int i = 0; i < 200; ++i) {
      xs.push_back(i * 1.25);
      ys.push_back(y_of(i));
    }
    series->set_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
    QImage expected = image().copy();
    const int redraws = chart.full_redraws;
    // The same curve drawn whole over the picture after each part.
    mc::CChartWindow twin;
    twin.enable_redraw(false);
    twin.attach_axis(std::make_unique<mc::CChartStandardAxis>(), mc::kBottomAxis)->set_range(0, 300);
    twin.attach_axis(std::make_unique<mc::CChartStandardAxis>(), mc::kLeftAxis)->set_range(0, 10);
    twin.bottom_axis()->set_axis_rect({}, chart.plotting_rect());
    twin.left_axis()->set_axis_rect({}, chart.plotting_rect());
    mc::CChartLineSerie* whole = twin.add_line_series(false, false);
    whole->set_colour(series->colour());
    whole->set_smooth(true);
    whole->set_clipping_rect(series->clipping_rect());
    whole->set_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
    for (int i = 200; i < 300; i += static_cast<int>(part)) {
      for (int k = i; k < std::min(300, i + static_cast<int>(part)); ++k) {
        series->add_point(k * 1.25, y_of(k));
        whole->add_point(k * 1.25, y_of(k));
      }
      image();  // drawn now
      QPainter painter(&expected);
      whole->draw_all(painter);
    }
    EXPECT_EQ(chart.full_redraws, redraws) << "appended in place, parts of " << part;
    EXPECT_EQ(image(), expected) << "parts of " << part;
    series->clear_points();
  }
}

TEST_F(DrawnChart, NothingIsDrawnOutsideThePlot) {
  const double xs[] = {-5, 15};
  const double ys[] = {-5, 15};
  series->set_points(xs, ys, 2);
  const mc::ChartRect plot = chart.plotting_rect();
  for (int x = 0; x < 400; ++x) {
    EXPECT_NE(pixel(image(), x, plot.bottom + 3), series->colour()) << x;
    EXPECT_NE(pixel(image(), x, plot.top - 3), series->colour()) << x;
  }
}

}  // namespace

// Column reduction: a series with more points than the plot has columns is
// drawn through a few vertices per column (a dashed one through the ends of
// its straight runs), and without antialiasing gives exactly the pixels of
// the full polyline (or of its dashes).
class ColumnReduction : public ::testing::Test {
 protected:
  static constexpr int kPoints = 20000;
  // How the chart is set up: linear axes compare values with the limits of
  // pixels, a logarithmic one converts every value; an unordered store
  // finds its columns without bisection.
  struct Setup {
    const char* name;
    bool logarithmic = false;
    bool inverted = false;
    bool ordered = true;
    int pen_style = 0;
  };
  void set_up(const Setup& setup) {
    chart = std::make_unique<mc::CChartWindow>();
    chart->enable_redraw(false);
    mc::CChartAxis* bottom = chart->add_standard_axis(mc::kBottomAxis);
    mc::CChartAxis* left = setup.logarithmic ? static_cast<mc::CChartAxis*>(chart->add_logarithmic_axis(mc::kLeftAxis))
                                             : chart->add_standard_axis(mc::kLeftAxis);
    bottom->set_range(0, kPoints);
    if (setup.logarithmic) {
      left->set_range(std::pow(10, -1.2), std::pow(10, 1.2));
    } else {
      left->set_range(-1.2, 1.2);
    }
    left->set_inverted(setup.inverted);
    const mc::ChartRect area{0, 0, 400, 300};
    bottom->set_axis_rect(area, plot);
    left->set_axis_rect(area, plot);
    series = chart->add_line_series(false, false);
    if (!setup.ordered) series->set_point_order(mc::kNoOrder);
    series->set_pen_style(setup.pen_style);
    series->set_clipping_rect({plot.left, plot.top, plot.right + 1, plot.bottom + 1});
    logarithmic = setup.logarithmic;
  }
  // Values in -1.2 .. 1.2 go to 10^value on a logarithmic axis.
  void set_points(std::vector<double> xs, std::vector<double> ys) {
    if (logarithmic) {
      for (double& y : ys) y = std::pow(10, y);
    }
    series->set_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
  }
  static QImage blank() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
  }
  // The series as drawn, and the full polyline of every visible point (or
  // its dashes).
  std::pair<QImage, QImage> both_drawings() {
    QImage reduced = blank();
    {
      QPainter painter(&reduced);
      series->draw_all(painter);
    }
    QImage full = blank();
    {
      QPainter painter(&full);
      painter.setClipRect(series->clipping_rect().to_qrect());
      painter.setPen(mc::series_pen(series->colour(), 1, 0, false));
      const std::vector<QPolygon> runs = series->visible_polylines();
      const QPen dashed = mc::series_pen(series->colour(), 1, series->pen_style(), true);
      if (dashed.style() == Qt::SolidLine) {
        for (const QPolygon& run : runs) painter.drawPolyline(run);
      } else {
        mc::Polylines lines;
        for (const QPolygon& run : runs) {
          lines.starts.push_back(lines.vertices.size());
          lines.vertices.insert(lines.vertices.end(), run.begin(), run.end());
        }
        std::vector<double> pattern;
        for (const qreal length : dashed.dashPattern()) pattern.push_back(length * dashed.widthF());
        const std::vector<QLineF> dashes = mc::Dasher(pattern).dashes(lines);
        QPen solid = dashed;  // the dashes drawn with the pen's caps
        solid.setStyle(Qt::SolidLine);
        painter.setPen(solid);
        painter.drawLines(dashes.data(), static_cast<int>(dashes.size()));
      }
    }
    return {reduced, full};
  }
  bool drew(const QImage& image) const {
    for (int x = plot.left; x < plot.right; ++x) {
      for (int y = plot.top; y < plot.bottom; ++y) {
        if (pixel(image, x, y) == series->colour()) return true;
      }
    }
    return false;
  }
  const mc::ChartRect plot{20, 10, 380, 280};
  std::unique_ptr<mc::CChartWindow> chart;
  mc::CChartLineSerie* series = nullptr;
  bool logarithmic = false;
};

namespace {

// A random walk that takes a few rows per column, up and down.
std::function<double(int)> walk(unsigned seed) {
  return [seed](int i) {
    double y = 0;
    chart_test::Random random{seed};
    for (int k = 0; k <= i % 400; ++k) y += (random.uniform() - 0.5) * 0.03;
    return y + 0.5 * std::sin(i / 400 * 0.7 + seed);
  };
}

// One drawing of a line compared pixel for pixel with a reference: the
// polyline through the exact pixels of every point (broken where a point
// has none), drawn by QPainter in the series' pen and clip; for a dashed
// pen, the dashes along the full polyline of the drawn points.
struct LineCase {
  std::string name;
  bool logarithmic = false;
  bool inverted = false;
  bool ordered = true;
  int pen_style = 0;
  int pen_width = 1;
  // Values in -1.2 .. 1.2 on the vertical axis (10^value on a logarithmic one).
  std::vector<double> xs;
  std::vector<double> ys;
  double x_min = 0;
  double x_max = 0;
  double y_min = -1.2;
  double y_max = 1.2;
  bool automatic_x = false;
  // 0: the points are set at once and drawn in full; otherwise they are
  // appended in parts of this many, each drawn into the back buffer as it
  // comes.
  unsigned appended_in = 0;
  // When set, xs and ys are made from it in the test itself: every test
  // process registers every case, and making thousands of points for each
  // at registration would cost each process a second.
  std::function<double(int)> shape = {};
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LinePixels : public ::testing::TestWithParam<LineCase> {
 protected:
  void SetUp() override {
    const LineCase& c = GetParam();
    chart.background_colour = 0x000000;
    chart.edge_type = 0;
    chart_test::show_chart(chart, 400, 300);
    chart.enable_redraw(false);
    bottom = chart.add_standard_axis(mc::kBottomAxis);
    left = c.logarithmic ? static_cast<mc::CChartAxis*>(chart.add_logarithmic_axis(mc::kLeftAxis))
                         : chart.add_standard_axis(mc::kLeftAxis);
    bottom->grid()->set_visible(false);
    left->grid()->set_visible(false);
    if (c.automatic_x) {
      bottom->set_auto_range(true);
    } else {
      bottom->set_range(c.x_min, c.x_max);
    }
    left->set_range(vertical(c.y_min), vertical(c.y_max));
    left->set_inverted(c.inverted);
    series = chart.add_line_series(false, false);
    if (!c.ordered) series->set_point_order(mc::kNoOrder);
    series->set_pen_style(c.pen_style);
    series->set_pen_width(c.pen_width);
    chart.enable_redraw(true);
  }
  double vertical(double y) const { return GetParam().logarithmic ? std::pow(10, y) : y; }
  // The chart without the series.
  QImage background() {
    series->set_visible(false);
    const QImage image = chart.memory_dc()->copy();
    series->set_visible(true);
    return image;
  }
  QImage reference(QImage image) const {
    QPainter painter(&image);
    painter.setClipRect(series->clipping_rect().to_qrect());
    const QPen dashed = mc::series_pen(series->colour(), series->pen_width(), series->pen_style(), true);
    if (dashed.style() != Qt::SolidLine) {
      chart_test::draw_reference_dashes(painter, series->visible_polylines(), dashed);
      return image;
    }
    painter.setPen(mc::series_pen(series->colour(), series->pen_width(), 0, false));
    const unsigned n = series->point_count();
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    for (unsigned i = 0; i < n; ++i) {
      xs[i] = series->point_x(i);
      ys[i] = series->point_y(i);
    }
    std::vector<double> px(n);
    std::vector<double> py(n);
    bottom->values_to_exact_pixels(xs.data(), n, px.data());
    left->values_to_exact_pixels(ys.data(), n, py.data());
    std::vector<QPointF> run;
    const auto flush = [&] {
      if (run.size() == 1) run.push_back(run.front());
      painter.drawPolyline(run.data(), static_cast<int>(run.size()));
      run.clear();
    };
    for (unsigned i = 0; i < n; ++i) {
      if (std::isnan(px[i]) || std::isnan(py[i])) {
        if (!run.empty()) flush();
        continue;
      }
      // Consecutive points on one pixel are one vertex.
      if (run.empty() || run.back() != QPointF(px[i], py[i])) run.emplace_back(px[i], py[i]);
    }
    if (!run.empty()) flush();
    return image;
  }
  chart_test::CountingChart chart;
  mc::CChartAxis* bottom = nullptr;
  mc::CChartAxis* left = nullptr;
  mc::CChartLineSerie* series = nullptr;
};

void make_points(LineCase& c);

TEST_P(LinePixels, AreThoseOfTheReferencePolyline) {
  LineCase c = GetParam();
  if (c.shape) make_points(c);
  std::vector<double> ys = c.ys;
  for (double& y : ys) y = vertical(y);
  const QImage without = background();
  const unsigned n = static_cast<unsigned>(c.xs.size());
  if (c.appended_in == 0) {
    series->set_points(c.xs.data(), ys.data(), n);
  } else {
    const int redraws = chart.full_redraws;
    for (unsigned begin = 0; begin < n; begin += c.appended_in) {
      series->add_points(c.xs.data() + begin, ys.data() + begin, std::min(c.appended_in, n - begin));
    }
    ASSERT_EQ(chart.full_redraws, redraws) << "appended in place";
  }
  const QImage drawn = chart.memory_dc()->copy();
  EXPECT_NE(drawn, without) << "the line shows";
  const QImage expected = reference(without);
  EXPECT_EQ(drawn, expected);
  if (drawn != expected) {
    int differing = 0;
    std::string first;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        if (drawn.pixel(x, y) == expected.pixel(x, y)) continue;
        if (++differing == 1) first = " first at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
    ADD_FAILURE() << differing << " pixels differ," << first << ", plot " << chart.plotting_rect().left << ","
                  << chart.plotting_rect().top << " to " << chart.plotting_rect().right << ","
                  << chart.plotting_rect().bottom;
  }
  // Appended: drawn in full from the points; else from what the first drawing kept.
  chart.redraw();
  EXPECT_EQ(*chart.memory_dc(), drawn) << "the next full redraw draws the same";
}

// A line of kPoints points, a few hundred to a fraction of one per column,
// of the given shape; x runs from 0 to about kPoints.
constexpr int kPoints = 20000;
LineCase line_of(std::string name, std::function<double(int)> y) {
  LineCase c;
  c.name = std::move(name);
  c.shape = std::move(y);
  c.x_max = kPoints;
  return c;
}

void make_points(LineCase& c) {
  c.xs.resize(kPoints);
  c.ys.resize(kPoints);
  chart_test::Random random{7};
  double x = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double step = (i / 1000) % 3 == 0 ? 0.02 : (i / 1000) % 3 == 1 ? 1.0 : 20.0;
    x += step * random.uniform() * 2;
    c.xs[i] = x;
    c.ys[i] = c.shape(i);
  }
}

std::vector<LineCase> line_cases() {
  // Between two neighbouring rows of a 270-pixel plot, column after column.
  const double row = 2.4 / 270;
  const struct {
    const char* name;
    std::function<double(int)> y;
  } shapes[] = {
      {"sine", [](int i) { return std::sin(i * 0.003); }},
      {"noise",
       [](int i) { return std::sin(i * 12.9898) * 43758.5453 - std::floor(std::sin(i * 12.9898) * 43758.5453); }},
      {"steps", [](int i) { return (i / 1500) % 2 == 0 ? -0.8 : 0.9; }},
      {"gaps", [](int i) { return i % 997 < 40 ? kNaN : std::cos(i * 0.01); }},
      {"beyond the range", [](int i) { return 3 * std::sin(i * 0.002); }},
      {"random walk 1", walk(1)},
      {"random walk 2", walk(2)},
      {"random walk 3", walk(3)},
      {"random walk with many gaps", [w = walk(4)](int i) { return i % 53 == 0 ? kNaN : w(i); }},
      {"jitter over five rows with many gaps",
       [row](int i) { return i % 9 == 0 ? kNaN : 0.3 + row * static_cast<int>((i * 2654435761u >> 7) % 5); }},
      {"two rows", [row](int i) { return 0.1 + ((i / 3) % 2) * row; }},
      {"on the edges of rows", [row](int i) { return -1.2 + ((i * 7) % 270) * row; }},
  };
  const struct {
    const char* name;
    bool logarithmic;
    bool inverted;
    bool ordered;
    int pen_style;
  } setups[] = {{"linear", false, false, true, 0},     {"inverted", false, true, true, 0},
                {"logarithmic", true, false, true, 0}, {"unordered", false, false, false, 0},
                {"dashed", false, false, true, 1},     {"dash-dotted, logarithmic", true, false, true, 3}};
  std::vector<LineCase> cases;
  for (const auto& setup : setups) {
    for (const auto& shape : shapes) {
      LineCase c = line_of(std::string(setup.name) + ", " + shape.name, shape.y);
      c.logarithmic = setup.logarithmic;
      c.inverted = setup.inverted;
      c.ordered = setup.ordered;
      c.pen_style = setup.pen_style;
      cases.push_back(std::move(c));
    }
  }
  LineCase walked = line_of("random walk appended in parts", walk(5));
  walked.appended_in = 997;
  cases.push_back(walked);
  LineCase wide = line_of("random walk, pen 5 wide", walk(6));
  wide.pen_width = 5;
  cases.push_back(wide);

  // Several points on the axis minimum: the vertical stroke between them.
  LineCase repeated{
      .name = "repeated x at the minimum", .xs = {0, 0, 0, 5}, .ys = {-1, 1, 0, 0}, .x_min = 0, .x_max = 10};
  cases.push_back(repeated);
  LineCase repeated_auto = repeated;
  repeated_auto.name = "repeated first x with an automatic range";
  repeated_auto.xs = {2, 2, 2, 2, 7, 9};
  repeated_auto.ys = {-1, 1, -0.5, 0.5, 0, 1};
  repeated_auto.automatic_x = true;
  cases.push_back(repeated_auto);
  LineCase repeated_wide = repeated;
  repeated_wide.name = "repeated x at the minimum, pen 5 wide";
  repeated_wide.pen_width = 5;
  cases.push_back(repeated_wide);
  // Just past the maximum, still on the plot's last column.
  LineCase past_maximum{.name = "repeated x on the last column",
                        .xs = {0, 5, 10.001, 10.001, 10.001, 10.001},
                        .ys = {0, 0, -0.2, 0.2, -1, 1},
                        .x_min = 0,
                        .x_max = 10};
  cases.push_back(past_maximum);

  // Steep segments appended one at a time into the plot's corners and along
  // its last column and row.
  LineCase steep;
  steep.name = "steep appends into the corners";
  steep.x_max = 10;
  for (int i = 0; i < 300; ++i) {
    steep.xs.push_back(i < 290 ? i / 29.0 : 10);
    steep.ys.push_back(i % 2 == 0 ? -1.2 : 1.2);
  }
  steep.appended_in = 1;
  cases.push_back(steep);
  LineCase steep_batches = steep;
  steep_batches.name = "steep appends into the corners, in parts";
  steep_batches.appended_in = 7;
  cases.push_back(steep_batches);

  // 37 points seen through a window so narrow that the points either side
  // lie about a billion pixels away.
  LineCase deep;
  deep.name = "deep zoom between far-off points";
  for (int i = 0; i < 37; ++i) {
    deep.xs.push_back(i);
    deep.ys.push_back(std::sin(i * 1.7) * 0.9);
  }
  const double from = 17.31;
  const double width = 3e-7;
  const auto on_line = [&](double x) { return deep.ys[17] + (x - 17) * (deep.ys[18] - deep.ys[17]); };
  deep.x_min = from;
  deep.x_max = from + width;
  deep.y_min = std::min(on_line(from), on_line(from + width));
  deep.y_max = std::max(on_line(from), on_line(from + width));
  cases.push_back(deep);
  LineCase deep_steep = deep;
  deep_steep.name = "deep zoom between far-off points, steep";
  deep_steep.y_min = on_line(from + width * 0.45) - (deep.y_max - deep.y_min) * 0.04;
  deep_steep.y_max = on_line(from + width * 0.45) + (deep.y_max - deep.y_min) * 0.04;
  cases.push_back(deep_steep);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, LinePixels, ::testing::ValuesIn(line_cases()), chart_test::CaseName());

}  // namespace

// A redraw reads what it keeps of the points between drawings: it follows
// every change of the points (a spike set in place, points appended, a
// point inserted) and still gives the pixels of the full polyline.
TEST_F(ColumnReduction, RedrawsFollowEveryChangeOfThePoints) {
  set_up({"linear"});
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i < kPoints / 2; ++i) {
    xs.push_back(i);
    ys.push_back(0.5 * std::sin(i * 0.002));
  }
  set_points(xs, ys);
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"a spike set in place", [&] { series->set_point_y(5000, 1.1); }},
      {"a dip set in place", [&] { series->set_point_y(5007, -1.1); }},
      {"points appended",
       [&] {
         std::vector<double> more_x;
         std::vector<double> more_y;
         for (int i = kPoints / 2; i < kPoints - 5; ++i) {
           more_x.push_back(i);
           more_y.push_back(i % 40 == 0 ? -0.9 : 0.2);
         }
         series->add_points(more_x.data(), more_y.data(), static_cast<unsigned>(more_x.size()));
       }},
      {"a point inserted", [&] { series->add_point(3000.5, 1.0); }},
  };
  for (const auto& change : changes) {
    both_drawings();  // what the next drawing keeps
    change.change();
    const auto [reduced, full] = both_drawings();
    EXPECT_EQ(reduced, full) << change.name;
  }
}

TEST(PolylineBuilder, ReducesEachColumnToItsFirstAndLastStepsAndItsExtremes) {
  mc::PolylineBuilder builder(mc::PolylineBuilder::kPixelColumns);
  // Column 5 starts 3 -> 1, reaches 9, ends 2 -> 4; column 6 has one point.
  const std::pair<double, double> points[] = {{5, 3}, {5, 1}, {5, 6}, {5, 9}, {5, 5},
                                              {5, 7}, {5, 8}, {5, 2}, {5, 4}, {6, 7}};
  for (const auto& [x, y] : points) builder.add(x, y);
  const mc::Polylines lines = builder.finish();
  ASSERT_EQ(lines.count(), 1u);
  EXPECT_EQ(lines.vertices, (std::vector<QPoint>{{5, 3}, {5, 1}, {5, 9}, {5, 2}, {5, 4}, {6, 7}}));
}

// The rule behind the column reduction, on many short lines wandering over
// a few rows per column (where the raster engine's joins and ends are most
// sensitive): the reduced polylines cover exactly the pixels of the full
// ones.
TEST(PolylineBuilder, ReducedColumnsCoverThePixelsOfEveryVertex) {
  QImage full_image(240, 240, QImage::Format_RGB32);
  QImage reduced_image(240, 240, QImage::Format_RGB32);
  // The drawing below fills only the clip: the border is compared too.
  full_image.fill(Qt::black);
  reduced_image.fill(Qt::black);
  QPainter full_painter(&full_image);
  QPainter reduced_painter(&reduced_image);
  for (QPainter* painter : {&full_painter, &reduced_painter}) {
    painter->setClipRect(10, 10, 200, 200);
    painter->setPen(mc::series_pen(0x0000FF, 1, 0, false));
  }
  const auto draw = [](QPainter& painter, const mc::Polylines& lines) {
    painter.fillRect(0, 0, 240, 240, Qt::black);
    for (std::size_t k = 0; k < lines.count(); ++k) {
      painter.drawPolyline(lines.vertices.data() + lines.begin_of(k),
                           static_cast<int>(lines.end_of(k) - lines.begin_of(k)));
    }
  };
  chart_test::Random random{1};
  const auto uniform = [&random] { return random.uniform(); };
  int differing = 0;
  int merged = 0;
  for (int line = 0; line < 5000; ++line) {
    mc::PolylineBuilder full(mc::PolylineBuilder::kKeepAll);
    // Straight runs merge on the image, up to its edges.
    mc::PolylineBuilder reduced(mc::PolylineBuilder::kPixelColumns, full_image.rect());
    mc::PolylineBuilder unmerged(mc::PolylineBuilder::kPixelColumns);
    // Jumps anywhere, wide or narrow steps, or a noisy sine; about one to
    // a dozen points per column; now and then a point without a pixel.
    const int kind = line % 4;
    const double advance = (kind == 3 ? 3.0 : 1.0) * uniform() * 0.5;
    double x = 20 + uniform() * 30;
    double y = 110;
    const int n = 5 + static_cast<int>(uniform() * 60);
    for (int i = 0; i < n; ++i) {
      x += advance * uniform() * 2;
      y = kind == 0   ? uniform() * 240 - 10
          : kind == 1 ? y + (uniform() - 0.5) * 6
          : kind == 2 ? y + (uniform() - 0.5) * 1.2
                      : 110 + 60 * std::sin(x * 0.1) + uniform() * 3;
      const bool gap = uniform() < 0.03;
      const double px = gap ? std::numeric_limits<double>::quiet_NaN() : std::floor(x);
      full.add(px, std::floor(y));
      reduced.add(px, std::floor(y));
      unmerged.add(px, std::floor(y));
    }
    const mc::Polylines reduced_lines = reduced.finish();
    merged += reduced_lines.vertices.size() < unmerged.finish().vertices.size() ? 1 : 0;
    draw(full_painter, full.finish());
    draw(reduced_painter, reduced_lines);
    if (full_image != reduced_image) ++differing;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(merged, 1000);
}

// Straight runs reduced for dashed lines keep every dash where it was: drawn
// at once, the same pixels as the dashes along every vertex.
TEST(PolylineBuilder, StraightRunsKeepTheDashes) {
  QImage full_image(240, 240, QImage::Format_RGB32);
  QImage reduced_image(240, 240, QImage::Format_RGB32);
  QPainter full_painter(&full_image);
  QPainter reduced_painter(&reduced_image);
  for (QPainter* painter : {&full_painter, &reduced_painter}) painter->setPen(mc::series_pen(0x0000FF, 1, 0, false));
  const auto draw = [](QPainter& painter, const std::vector<QLineF>& dashes) {
    painter.fillRect(0, 0, 240, 240, Qt::black);
    painter.drawLines(dashes.data(), static_cast<int>(dashes.size()));
  };
  chart_test::Random random{3};
  const auto uniform = [&random] { return random.uniform(); };
  int differing = 0;
  int merged = 0;
  for (int line = 0; line < 3000; ++line) {
    mc::PolylineBuilder full(mc::PolylineBuilder::kKeepAll);
    mc::PolylineBuilder reduced(mc::PolylineBuilder::kStraightRuns);
    // Steep and shallow runs with a few points per column.
    const int kind = line % 3;
    double x = 20 + uniform() * 30;
    double y = 110;
    const int n = 5 + static_cast<int>(uniform() * 150);
    for (int i = 0; i < n; ++i) {
      x += uniform() * (kind == 2 ? 3.0 : 0.6);
      y = kind == 0 ? y + (uniform() - 0.5) * 6 : 110 + 60 * std::sin(x * 0.1) + (kind == 1 ? uniform() * 2 : 0);
      full.add(std::floor(x), std::floor(y));
      reduced.add(std::floor(x), std::floor(y));
    }
    const mc::Polylines full_lines = full.finish();
    const mc::Polylines reduced_lines = reduced.finish();
    merged += reduced_lines.vertices.size() < full_lines.vertices.size() ? 1 : 0;
    const std::vector<double> pattern = line % 2 == 0 ? std::vector<double>{3, 1} : std::vector<double>{4, 2, 1, 2};
    draw(full_painter, mc::Dasher(pattern).dashes(full_lines));
    draw(reduced_painter, mc::Dasher(pattern).dashes(reduced_lines));
    if (full_image != reduced_image) ++differing;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(merged, 1500);
}

// A column's rows added at once give the polylines of adding each row:
// entering the column on the last vertex's row, going on straight from the
// vertices before, repeats, turns, the same column over two calls, and
// straight runs and repeats across the chunks of a long column.
TEST(PolylineBuilder, ColumnsOfRowsGiveThePolylinesOfAddingEachRow) {
  struct Column {
    int x;
    std::vector<int> rows;
  };
  struct Case {
    std::string name;
    std::vector<QPoint> before;  // added one by one first
    std::vector<Column> columns;
  };
  std::vector<Case> cases = {
      {"enters on the last vertex's row", {{10, 5}}, {{11, {5, 5, 7, 9, 8}}}},
      {"goes on straight", {{10, 5}, {11, 5}, {11, 7}}, {{11, {9, 12, 3, 1}}}},
      {"turns back at once", {{10, 5}, {11, 5}, {11, 7}}, {{11, {6, 6, 2, 8}}}},
      {"down the only vertex's column", {{11, 5}}, {{11, {5, 9, 9, 12, 4}}}},
      {"repeats and turns", {{10, 5}}, {{11, {5, 5, 5, 6, 6, 4, 4, 9}}, {12, {9, 9, 1}}}},
      {"one column over two calls", {{10, 5}}, {{11, {1, 2}}, {11, {3, 0}}, {11, {0, 7}}}},
  };
  // A row held for more than a chunk of a long column going down, then a turn up.
  std::vector<int> level(600, 9);
  level.push_back(3);
  cases.push_back({"a long level row, then back", {{10, 5}, {11, 5}, {11, 7}}, {{11, level}}});
  // Long random columns: walks of a few rows with long straight runs.
  chart_test::Random random{11};
  for (int line = 0; line < 200; ++line) {
    Case c{"random " + std::to_string(line), {{0, 50}}, {}};
    int row = 50;
    for (int x = 1; x < 6; ++x) {
      Column column{x, {}};
      const int n = 1 + random.below(line % 4 == 0 ? 900 : 60);
      for (int i = 0; i < n; ++i) {
        const int step = random.below(7) - 3;
        if (random.uniform() < 0.1) {
          for (int k = random.below(300); k > 0; --k) column.rows.push_back(row += step > 0 ? 1 : -1);
        }
        column.rows.push_back(row += step);
      }
      c.columns.push_back(std::move(column));
    }
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    mc::PolylineBuilder at_once(mc::PolylineBuilder::kStraightRuns);
    mc::PolylineBuilder each(mc::PolylineBuilder::kStraightRuns);
    for (const QPoint p : c.before) {
      at_once.add(p.x(), p.y());
      each.add(p.x(), p.y());
    }
    for (const Column& column : c.columns) {
      at_once.add_column(column.x, column.rows.data(), column.rows.size());
      for (const int row : column.rows) each.add(column.x, row);
    }
    const mc::Polylines got = at_once.finish();
    const mc::Polylines expected = each.finish();
    EXPECT_EQ(got.starts, expected.starts) << c.name;
    EXPECT_EQ(got.vertices, expected.vertices) << c.name;
  }
}

TEST(PolylineBuilder, SegmentsReachingFarOffAreCutAtThePixelLimitKeepingTheirSlope) {
  mc::PolylineBuilder builder(mc::PolylineBuilder::kKeepAll);
  builder.add(0, 0);
  builder.add(4e9, 2e9);           // leaves the box at x = 1e6, y = 5e5
  builder.add(8e9, -4e9);          // outside to outside, passing the box: nothing
  builder.add(-3e6, -1.5e6 + 10);  // re-enters from far away
  builder.add(100, 60);
  const mc::Polylines lines = builder.finish();
  ASSERT_EQ(lines.count(), 2u);
  EXPECT_EQ(std::vector<QPoint>(lines.vertices.begin(), lines.vertices.begin() + 2),
            (std::vector<QPoint>{{0, 0}, {1'000'000, 500'000}}));
  const QPoint entry = lines.vertices[2];
  EXPECT_EQ(entry.x(), -1'000'000);
  // On the line from (-3e6, -1.5e6 + 10) to (100, 60).
  const double slope = (60 - (-1.5e6 + 10)) / (100 - (-3e6));
  EXPECT_NEAR(entry.y(), 60 + slope * (-1e6 - 100), 1);
  EXPECT_EQ(lines.vertices.back(), QPoint(100, 60));
}

// The column feeder converts only what the reduction keeps, and gives the
// builder the same polylines as adding every point's pixel: on lines of a
// few to many points per column, jumping, wandering or only rising or
// falling, broken by NaN, leaving the band for far off, keys in order or
// not, with value blocks or without.
TEST(ColumnFeeder, GivesThePolylinesOfAddingEveryPoint) {
  const mc::LinearPixelMap x_map(mc::AxisScale{0, 1000, 20, 420, true, false});
  const mc::LinearPixelMap y_map(mc::AxisScale{-1, 1, 330, 30, false, false});
  chart_test::Random random{7};
  const auto uniform = [&random] { return random.uniform(); };
  const struct {
    const char* name;
    double per_column;  // points per pixel column, about
    std::function<double(double y)> next;
  } shapes[] = {
      {"noise", 12, [&](double) { return uniform() * 2.2 - 1.1; }},
      {"walk", 13, [&](double y) { return std::clamp(y + (uniform() - 0.5) * 0.02, -1.0, 1.0); }},
      {"slow walk", 60, [&](double y) { return std::clamp(y + (uniform() - 0.5) * 0.004, -1.0, 1.0); }},
      // Values that only rise or only fall over many columns.
      {"slow ramp up and down", 80,
       [&, direction = 1.0](double y) mutable {
         if (y > 0.95) direction = -1;
         if (y < -0.95) direction = 1;
         return y + direction * 0.0004 * (0.5 + uniform());
       }},
      {"rising in plateaus", 50, [&](double y) { return uniform() < 0.2 ? std::min(y + 0.004, 1.0) : y; }},
      {"rising with a drop now and then", 60,
       [&](double y) { return uniform() < 0.03 ? std::max(y - 0.02, -1.0) : std::min(y + 0.004, 1.0); }},
      {"sparse", 0.7, [&](double y) { return std::clamp(y + (uniform() - 0.5) * 0.3, -1.0, 1.0); }},
      {"far off now and then", 20,
       [&](double y) {
         return uniform() < 0.01 ? (uniform() - 0.5) * 1e9 : std::clamp(y + uniform() - 0.5, -1.0, 1.0);
       }},
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& shape : shapes) {
    for (const bool ascending : {true, false}) {
      for (const auto reduction : {mc::PolylineBuilder::kPixelColumns, mc::PolylineBuilder::kStraightRuns}) {
        for (int line = 0; line < 40; ++line) {
          std::vector<mc::SChartXYPoint> points;
          const int n = 2 + static_cast<int>(uniform() * 3000);
          double key = uniform() * 200;
          double value = 0;
          for (int i = 0; i < n; ++i) {
            key += 2.5 / shape.per_column * uniform() * 2;
            value = shape.next(value);
            const bool gap = uniform() < 0.002;
            // Out of order: now and then a key from anywhere.
            const double x = !ascending && uniform() < 0.05 ? uniform() * 1000 : key;
            points.push_back({x, gap ? nan : value, 0});
          }
          const QRect box(20, 30, 401, 301);
          mc::PolylineBuilder every(reduction, box);
          for (const auto& p : points) every.add(x_map.exact_pixel(p.X), y_map.exact_pixel(p.Y));
          const mc::Polylines expected = every.finish();
          mc::ValueBlocks blocks;
          blocks.update(points.data(), points.size(), 1);
          for (const bool with_blocks : {false, true}) {
            mc::PolylineBuilder fed(reduction, box);
            mc::ColumnFeeder feeder(x_map, y_map, ascending);
            if (with_blocks) feeder.use_blocks(blocks, 0);
            feeder.feed(fed, points.data(), points.size(), [&](std::size_t i) {
              return QPointF(x_map.exact_pixel(points[i].X), y_map.exact_pixel(points[i].Y));
            });
            const mc::Polylines got = fed.finish();
            const std::string where = std::string(shape.name) + (ascending ? ", ascending" : ", unordered") +
                                      (reduction == mc::PolylineBuilder::kStraightRuns ? ", straight runs" : "") +
                                      (with_blocks ? ", blocks" : "") + ", line " + std::to_string(line);
            ASSERT_EQ(got.starts, expected.starts) << where;
            ASSERT_EQ(got.vertices, expected.vertices) << where;
            ASSERT_EQ(got.cuts.size(), expected.cuts.size()) << where;
          }
        }
      }
    }
  }
}

// A long column whose runs each rise, but whose values fall back from one
// run to the next, turns: its highest value lies before its end.
TEST(ColumnFeeder, RisingRunsThatFallBackBetweenThemTurn) {
  const mc::LinearPixelMap x_map(mc::AxisScale{0, 1000, 20, 420, true, false});
  const mc::LinearPixelMap y_map(mc::AxisScale{-1, 1, 330, 30, false, false});
  std::vector<mc::SChartXYPoint> points;
  for (int i = 0; i < 48; ++i) points.push_back({497.5 + i * 0.05, 0.5, 0});  // a long flat column
  // The next column: two runs rising from 0 to 0.62, then one from 0.34 to 0.49.
  for (int i = 0; i < 48; ++i) points.push_back({500 + i * 0.05, i < 32 ? i * 0.02 : 0.34 + (i - 32) * 0.01, 0});
  points.push_back({505, 0, 0});
  mc::PolylineBuilder every(mc::PolylineBuilder::kPixelColumns);
  for (const auto& p : points) every.add(x_map.exact_pixel(p.X), y_map.exact_pixel(p.Y));
  const mc::Polylines expected = every.finish();
  mc::ValueBlocks blocks;
  blocks.update(points.data(), points.size(), 1);
  mc::PolylineBuilder fed(mc::PolylineBuilder::kPixelColumns);
  mc::ColumnFeeder feeder(x_map, y_map, true);
  feeder.use_blocks(blocks, 0);
  feeder.feed(fed, points.data(), points.size(),
              [&](std::size_t i) { return QPointF(x_map.exact_pixel(points[i].X), y_map.exact_pixel(points[i].Y)); });
  const mc::Polylines got = fed.finish();
  EXPECT_EQ(got.vertices, expected.vertices);
  const QPoint highest(x_map(500), y_map(0.62));
  EXPECT_NE(std::find(got.vertices.begin(), got.vertices.end(), highest), got.vertices.end());
}

// With every pixel down a column covered, the pieces inside its vertical
// segments are left out, and so are those at a vertex with three such
// segments on either side; those near where the column's run of segments
// starts and ends stay, each after the last piece left out before it (the
// stroke places a piece by the one before it), and the pattern goes on as
// if every piece had been walked: asking the coverage for each segment, or knowing the column's
// covered span, and from a pattern that stands between whole lengths after
// a slanted segment.
TEST(Dasher, LeavesOutCoveredPiecesDownAColumnAndKeepsThePattern) {
  struct Everything : mc::DashCoverage {
    bool covers(double, double, double) override { return true; }
    void given(double, double, double) override {}
  } everything;
  struct EverythingWithItsSpan : Everything {
    std::pair<double, double> covered_span(double, double) override {
      return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
  } with_span;
  mc::Polylines column;
  column.starts = {0};
  column.vertices = {{10, 0}, {10, 100}, {10, 3},  {10, 91}, {10, 17}, {10, 80},
                     {10, 5}, {10, 60},  {10, 20}, {50, 90}, {90, 90}, {90, 40}};
  mc::Polylines slanted_first;
  slanted_first.starts = {0};
  slanted_first.vertices = {{0, 0},   {10, 7},  {10, 100}, {10, 3},  {10, 91}, {10, 17}, {10, 80}, {10, 5},
                            {10, 60}, {10, 20}, {10, 99},  {10, 1},  {10, 43}, {10, 42}, {10, 44}, {10, 2},
                            {10, 70}, {10, 69}, {10, 97},  {17, 90}, {90, 90}, {90, 40}};
  for (mc::DashCoverage* coverage : std::vector<mc::DashCoverage*>{&everything, &with_span}) {
    for (const mc::Polylines* lines : std::vector<const mc::Polylines*>{&column, &slanted_first}) {
      for (const std::vector<double>& pattern : {std::vector<double>{4, 2}, std::vector<double>{3, 3, 1, 3}}) {
        const std::vector<QLineF> kept = mc::Dasher(pattern).dashes(*lines, coverage);
        // Segment by segment, the pattern carried from one to the next.
        mc::Dasher walker(pattern);
        std::size_t all = 0;
        std::vector<QLineF> expected;
        std::optional<QLineF> left_out;
        const std::size_t n = lines->vertices.size();
        const auto down_column = [&](std::size_t i, int from, int to) {
          for (int k = from; k <= to; ++k) {
            const long j = static_cast<long>(i) + k;
            if (j < 0 || static_cast<std::size_t>(j) + 1 >= n) return false;
            if (lines->vertices[j].x() != lines->vertices[j + 1].x()) return false;
          }
          return true;
        };
        for (std::size_t i = 0; i + 1 < n; ++i) {
          const QPointF a = lines->vertices[i];
          const QPointF b = lines->vertices[i + 1];
          const bool column_before = down_column(i, -3, 2);
          const bool column_after = down_column(i, -2, 3);
          const mc::Polylines segment{{lines->vertices[i], lines->vertices[i + 1]}, {0}, {}};
          for (const QLineF& d : walker.dashes(segment)) {
            ++all;
            if (a.x() != b.x() || (d.p1() == a && !column_before) || (d.p2() == b && !column_after)) {
              if (left_out) expected.push_back(*left_out);
              left_out.reset();
              expected.push_back(d);
            } else {
              left_out = d;
            }
          }
        }
        const std::string where = std::to_string(pattern.size()) + " lengths, " +
                                  (lines == &column ? "column first" : "slanted first") +
                                  (coverage == &with_span ? ", span known" : "");
        EXPECT_EQ(kept, expected) << where;
        EXPECT_LT(kept.size(), all / 3) << where;
      }
    }
  }
}

TEST(Dasher, CarriesThePatternFromOneCallToTheNext) {
  mc::Polylines whole;
  whole.starts = {0};
  whole.vertices = {{0, 0}, {5, 0}, {13, 0}};
  mc::Polylines first_part{{{0, 0}, {5, 0}}, {0}, {}};
  mc::Polylines second_part{{{5, 0}, {13, 0}}, {0}, {}};
  mc::Dasher at_once({4, 2});
  const std::vector<QLineF> expected = at_once.dashes(whole);
  mc::Dasher in_parts({4, 2});
  std::vector<QLineF> pieces = in_parts.dashes(first_part);
  for (const QLineF& piece : in_parts.dashes(second_part)) pieces.push_back(piece);
  // Dashes 0-4, 6-10, 12-13 whether the line came at once or in two parts.
  EXPECT_EQ(expected, (std::vector<QLineF>{{0, 0, 4, 0}, {6, 0, 10, 0}, {12, 0, 13, 0}}));
  std::vector<QLineF> joined;
  for (const QLineF& piece : pieces) {
    if (!joined.empty() && joined.back().p2() == piece.p1()) {
      joined.back().setP2(piece.p2());
    } else {
      joined.push_back(piece);
    }
  }
  EXPECT_EQ(joined, expected);
}

// Shown only within a box, the dashes that reach into it are those of the
// whole walk, each whole, and the pattern leaves every segment where the
// whole walk leaves it: drawn within the box, the same pixels.
TEST(Dasher, WithinABoxGivesTheDashesThatReachIntoItAsTheWholeWalk) {
  const QRectF box(-3, -3, 66, 46);
  const struct {
    const char* name;
    std::vector<QPoint> vertices;
  } cases[] = {
      {"zig-zag zoomed far in", {{0, -20000}, {7, 20000}, {14, -20000}, {21, 20000}, {28, -20000}, {35, 20000}}},
      {"long diagonals through the box", {{-9000, -7000}, {9000, 7000}, {-8000, 6000}, {30, 20}}},
      {"segments wholly outside between", {{-500, 10}, {-100, 10}, {-100, 500}, {20, 500}, {20, 10}, {400, 30}}},
      {"down one column, far beyond both ends", {{30, -30000}, {30, 30000}, {30, -29999}, {31, 30000}}},
  };
  const std::vector<double> patterns[] = {{4, 2}, {1, 2}, {4, 2, 1, 2}, {24, 12}};
  for (const auto& c : cases) {
    for (const std::vector<double>& pattern : patterns) {
      mc::Polylines lines;
      lines.starts = {0};
      lines.vertices = c.vertices;
      mc::Dasher whole(pattern);
      const std::vector<QLineF> all = whole.dashes(lines);
      mc::Dasher boxed(pattern);
      boxed.show_only(box);
      const std::vector<QLineF> shown = boxed.dashes(lines);
      // The shown dashes are dashes of the whole walk, in its order, and
      // every dash of it that reaches into the box is among them.
      const auto same = [](const QLineF& a, const QLineF& b) {
        return std::abs(a.x1() - b.x1()) < 1e-6 && std::abs(a.y1() - b.y1()) < 1e-6 &&
               std::abs(a.x2() - b.x2()) < 1e-6 && std::abs(a.y2() - b.y2()) < 1e-6;
      };
      const QRectF inside = box.adjusted(1e-3, 1e-3, -1e-3, -1e-3);
      std::vector<QLineF> expected;
      std::size_t next = 0;
      for (const QLineF& dash : all) {
        const bool found = next < shown.size() && same(shown[next], dash);
        if (found) {
          expected.push_back(dash);
          ++next;
        } else {
          QRectF reach = QRectF(dash.p1(), dash.p2()).normalized();
          EXPECT_FALSE(reach.intersects(inside) && (dash.x1() == dash.x2() || dash.y1() == dash.y2()))
              << c.name << ": a dash into the box left out";
        }
      }
      EXPECT_EQ(next, shown.size()) << c.name << ": dashes not of the whole walk";
      // The pattern goes on from the same place: a short segment after,
      // led by the last dash of the whole walk where that was left out.
      const mc::Polylines after{{{0, 0}, {40, 0}}, {0}, {}};
      std::vector<QLineF> next_whole = whole.dashes(after);
      if (!all.empty() && (shown.empty() || !same(shown.back(), all.back()))) {
        next_whole.insert(next_whole.begin(), all.back());
      }
      const std::vector<QLineF> next_boxed = boxed.dashes(after);
      ASSERT_EQ(next_whole.size(), next_boxed.size()) << c.name;
      for (std::size_t i = 0; i < next_whole.size(); ++i) {
        EXPECT_TRUE(same(next_whole[i], next_boxed[i])) << c.name << ", dash " << i;
      }
      // Drawn within the box, the same pixels.
      QImage a(60, 40, QImage::Format_RGB32);
      a.fill(Qt::black);
      QImage b = a;
      for (auto [image, dashes] : {std::pair{&a, &std::as_const(expected)}, std::pair{&b, &shown}}) {
        QPainter painter(image);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLines(dashes->data(), static_cast<int>(dashes->size()));
      }
      EXPECT_EQ(a, b) << c.name;
    }
  }
}

// However long a dashed line runs without a gap between its dashes, the
// dasher holds a bounded number of them; where it can, it ends a batch only
// where the next dash starts apart from the last.
TEST(Dasher, HoldsABoundedNumberOfDashes) {
  mc::Polylines lines;
  lines.starts = {0};
  // 6000 columns up and down a 300-pixel plot.
  for (int x = 0; x < 6000; ++x) {
    lines.vertices.emplace_back(x, 0);
    lines.vertices.emplace_back(x, 300);
  }
  for (const std::vector<double>& pattern : {std::vector<double>{4, 2}, std::vector<double>{1, 5}}) {
    const bool apart = pattern[1] >= 3;
    std::size_t total = 0;
    std::size_t largest = 0;
    std::size_t repeated = 0;
    int ends_close = 0;
    QLineF last;
    mc::Dasher(pattern).dashes(lines, nullptr, [&](const QLineF* batch, std::size_t n) {
      if (total > 0 && batch[0] == last) {
        ++repeated;
      } else if (total > 0 && std::abs(batch[0].x1() - last.x2()) < 3 && std::abs(batch[0].y1() - last.y2()) < 3) {
        ++ends_close;
      }
      largest = std::max(largest, n);
      total += n;
      last = batch[n - 1];
    });
    const std::size_t dashes = mc::Dasher(pattern).dashes(lines).size();
    EXPECT_GT(dashes, 4 * mc::Dasher::kMostHeld);
    EXPECT_LE(largest, mc::Dasher::kMostHeld) << pattern[1];
    EXPECT_EQ(ends_close, 0) << pattern[1];
    // Each dash once, but for the last of a batch that had to end where
    // the dashes lie close: it starts the next batch again (also in the
    // dashes collected at once).
    EXPECT_EQ(total, dashes) << pattern[1];
    if (apart) {
      EXPECT_LE(largest, mc::Dasher::kBatch);
      EXPECT_EQ(repeated, 0u);
    } else {
      EXPECT_GT(repeated, 0u);
      EXPECT_LE(repeated, dashes / (mc::Dasher::kMostHeld - 1));
    }
  }
}

TEST_F(DrawnChart, DashesGoOnAcrossAppendedPoints) {
  series->set_pen_style(1);
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i <= 40; ++i) {
    xs.push_back(0.5 + i * 0.225);
    ys.push_back(5 + 3 * std::sin(i * 0.4));
  }
  for (std::size_t i = 0; i < xs.size(); ++i) series->add_point(xs[i], ys[i]);
  const QImage appended = image().copy();
  series->set_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));  // drawn at once
  EXPECT_EQ(appended, image()) << "appending point by point draws the dashes of the whole line";
}

TEST_F(DrawnChart, AMillionAppendedPointsAreDrawnReduced) {
  bottom->set_range(0, 1e6);
  std::vector<double> xs(1'000'000);
  std::vector<double> ys(1'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    xs[i] = i;
    ys[i] = 5 + 4 * std::sin(i * 1e-4);
  }
  const int redraws = chart.full_redraws;
  series->add_points(xs.data(), ys.data(), 1'000'000);
  EXPECT_EQ(chart.full_redraws, redraws) << "appended: no full redraw";
  EXPECT_EQ(series->last_drawn_index(), 999'999u);
  EXPECT_TRUE(chart_test::colour_near(image(), at(250'000, ys[250'000]), series->colour()));
  const QImage incremental = image().copy();
  chart.redraw();
  EXPECT_EQ(incremental, image()) << "the appended drawing is the full one";
}

TEST_F(PinnedChart, HitTestBisectsAnOrderedSeriesAndFindsTheSameSegments) {
  pin({0, 0, 400, 100}, 0, 4, 0, 1);
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i <= 4000; ++i) {
    xs.push_back(i / 1000.0);
    ys.push_back(i % 2 == 0 ? 0.25 : 0.75);  // a zigzag 50 pixels high in every column
  }
  add(xs, ys);
  mc::CChartLineSerie* unordered = chart.add_line_series(false, false);
  unordered->set_point_order(mc::kNoOrder);  // scanned in full
  unordered->add_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
  for (const QPoint click : {QPoint(0, 50), QPoint(137, 60), QPoint(399, 25), QPoint(250, 90), QPoint(400, 75)}) {
    unsigned bisected = 1;
    unsigned scanned = 2;
    EXPECT_EQ(series->hit_test(click, &bisected), unordered->hit_test(click, &scanned)) << click.x();
    EXPECT_EQ(bisected, scanned) << click.x();
  }
}

// A redraw of unchanged points draws the line it drew before; after any
// change of the axes, the plot or the pen it draws what a chart set up
// afresh that way draws.
// A redraw draws again what it kept only where nothing it was drawn from
// changed, for a solid and for a dashed line.
class LineRedraw : public ::testing::TestWithParam<int> {};

TEST_P(LineRedraw, FollowsEveryChangeOfTheAxesThePlotAndThePen) {
  struct Settings {
    double key_low = 0;
    double key_high = 6000;
    double value_low = -1.2;
    double value_high = 1.2;
    bool inverted = false;
    int width = 400;
    int pen_style = 0;
    int pen_width = 1;
    bool shadow = false;
    mc::COLORREF colour = 0x00FF00;
    double spike = 0;
  };
  std::vector<double> xs;
  std::vector<double> ys;
  chart_test::Random random{7};
  for (int i = 0; i < 6000; ++i) {
    xs.push_back(i);
    ys.push_back(std::sin(i * 0.003) + (random.uniform() - 0.5) * (i % 3000 < 1500 ? 0.05 : 1.5));
  }
  const auto make = [&](const Settings& s, mc::CChartLineSerie** line) {
    auto chart = std::make_unique<mc::CChartWindow>();
    chart->background_colour = 0x000000;
    chart->edge_type = 0;
    chart_test::show_chart(*chart, s.width, 300);
    const mc::RedrawHold hold(chart.get());
    chart->add_standard_axis(mc::kBottomAxis)->set_range(s.key_low, s.key_high);
    mc::CChartAxis* left = chart->add_standard_axis(mc::kLeftAxis);
    left->set_range(s.value_low, s.value_high);
    left->set_inverted(s.inverted);
    mc::CChartLineSerie* series = chart->add_line_series(false, false);
    series->set_pen_style(s.pen_style);
    series->set_pen_width(s.pen_width);
    series->set_shadow(s.shadow);
    series->set_colour(s.colour);
    std::vector<double> values = ys;
    values[3000] += s.spike;
    series->set_points(xs.data(), values.data(), static_cast<unsigned>(xs.size()));
    if (line != nullptr) *line = series;
    return chart;
  };
  Settings settings;
  settings.pen_style = GetParam();
  const int first_style = settings.pen_style;
  mc::CChartLineSerie* series = nullptr;
  const auto chart = make(settings, &series);
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"nothing", [] {}},
      {"keys zoomed",
       [&] {
         settings.key_low = 1200;
         settings.key_high = 2500;
         chart->bottom_axis()->set_range(settings.key_low, settings.key_high);
       }},
      {"values moved",
       [&] {
         settings.value_low = -0.4;
         settings.value_high = 2;
         chart->left_axis()->set_range(settings.value_low, settings.value_high);
       }},
      {"values inverted",
       [&] {
         settings.inverted = true;
         chart->left_axis()->set_inverted(true);
       }},
      {"plot narrower",
       [&] {
         settings.width = 300;
         chart->resize(settings.width, 300);
       }},
      {"a point moved",
       [&] {
         settings.spike = 0.7;
         std::vector<double> values = ys;
         values[3000] += settings.spike;
         series->set_points(xs.data(), values.data(), static_cast<unsigned>(xs.size()));
       }},
      {"colour", [&] { series->set_colour(settings.colour = 0xFF00FF); }},
      {"pen wider", [&] { series->set_pen_width(settings.pen_width = 2); }},
      {"pen thin again", [&] { series->set_pen_width(settings.pen_width = 1); }},
      {"dashed", [&] { series->set_pen_style(settings.pen_style = 1); }},
      {"dash-dotted", [&] { series->set_pen_style(settings.pen_style = 3); }},
      {"solid", [&] { series->set_pen_style(settings.pen_style = 0); }},
      {"the first style again", [&] { series->set_pen_style(settings.pen_style = first_style); }},
      {"shadow", [&] { series->set_shadow(settings.shadow = true); }},
  };
  for (const auto& change : changes) {
    change.change();
    chart->redraw();
    const auto fresh = make(settings, nullptr);
    fresh->redraw();
    EXPECT_EQ(*chart->memory_dc(), *fresh->memory_dc()) << change.name;
  }
}

INSTANTIATE_TEST_SUITE_P(SolidAndDashed, LineRedraw, ::testing::Values(0, 1));
