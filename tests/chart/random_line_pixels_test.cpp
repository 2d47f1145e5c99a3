// Random lines drawn by the line series against QPainter drawing the
// series' own unreduced polylines: whatever the series leaves out of a
// pixel column, and however it draws, the pixels must be those of the full
// polyline, on inverted and logarithmic axes, at a device-pixel ratio of 2
// and with wide pens; dashed, the dashes along the full polylines. Points appended to a drawn line leave exactly what
// the next full redraw draws, solid or dashed.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/line_geometry.h"
#include "reference_dashes.h"

namespace mc = movaris::chart;

namespace {

struct LineSetup {
  const char* name;
  bool inverted_x = false;
  bool inverted_y = false;
  bool logarithmic = false;
  double pixel_ratio = 1;
  int pen_width = 1;
  int pen_style = 0;
  // Thousands of points give dense columns, where dashes go up and down
  // over pixels already painted.
  int points = 200;
};

// 200 points on x in [0, 10]: noise over the whole range, a walk over a
// few rows, or a sine; a few reach past the range on either axis.
struct RandomLine {
  std::vector<double> xs;
  std::vector<double> ys;
  std::string shape;
};

RandomLine random_line(chart_test::Random& random, bool logarithmic, int n = 200) {
  RandomLine line;
  const int shape = random.below(3);
  line.shape = shape == 0 ? "noise" : shape == 1 ? "walk" : "sine";
  double x = -0.3 * random.uniform();
  double walked = 0.5;
  const double step = 10.6 / n;
  for (int i = 0; i < n; ++i) {
    x += step * 2 * random.uniform();
    double y = 0;
    if (shape == 0) {
      y = 1.2 * random.uniform() - 0.1;
    } else if (shape == 1) {
      walked += (random.uniform() - 0.5) * 0.08;
      y = walked;
    } else {
      y = 0.5 + 0.55 * std::sin(x * (1 + 3 * random.uniform()));
    }
    line.xs.push_back(x);
    // 1 .. 100 on a logarithmic axis.
    line.ys.push_back(logarithmic ? std::pow(10, 2 * y) : y);
  }
  return line;
}

std::string describe(const LineSetup& setup, int trial, const RandomLine& line) {
  std::ostringstream text;
  text << setup.name << ", trial " << trial << " (" << line.shape << ")";
  return text.str();
}

// Where two drawings differ: how many pixels, and the first.
std::string difference(const QImage& a, const QImage& b) {
  int differing = 0;
  std::string first;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      if (++differing == 1) first = " first at " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return std::to_string(differing) + " pixels differ," + first;
}

// A 60 x 60 chart whose axes lie along a fixed plot, drawn straight into
// an image of the setup's pixel ratio.
class ReducedLine : public ::testing::TestWithParam<LineSetup> {
 protected:
  void SetUp() override {
    const LineSetup& setup = GetParam();
    chart.enable_redraw(false);
    mc::CChartAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
    mc::CChartAxis* left = setup.logarithmic ? static_cast<mc::CChartAxis*>(chart.add_logarithmic_axis(mc::kLeftAxis))
                                             : chart.add_standard_axis(mc::kLeftAxis);
    bottom->set_range(0, 10);
    left->set_range(setup.logarithmic ? 1 : 0, setup.logarithmic ? 100 : 1);
    bottom->set_inverted(setup.inverted_x);
    left->set_inverted(setup.inverted_y);
    const mc::ChartRect area{0, 0, 60, 60};
    bottom->set_axis_rect(area, plot);
    left->set_axis_rect(area, plot);
    series = chart.add_line_series(false, false);
    series->set_pen_width(setup.pen_width);
    series->set_pen_style(setup.pen_style);
    series->set_clipping_rect({plot.left, plot.top, plot.right + 1, plot.bottom + 1});
  }
  QImage blank() const {
    const double ratio = GetParam().pixel_ratio;
    QImage image(static_cast<int>(60 * ratio), static_cast<int>(60 * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
  }
  QImage drawn() const {
    QImage image = blank();
    QPainter painter(&image);
    series->draw_all(painter);
    return image;
  }
  QImage reference() const {
    QImage image = blank();
    QPainter painter(&image);
    painter.setClipRect(series->clipping_rect().to_qrect());
    const QPen pen = mc::series_pen(series->colour(), series->pen_width(), series->pen_style(), true);
    const std::vector<QPolygon> runs = series->visible_polylines();
    if (pen.style() == Qt::SolidLine) {
      painter.setPen(mc::series_pen(series->colour(), series->pen_width(), 0, false));
      for (const QPolygon& run : runs) painter.drawPolyline(run);
      return image;
    }
    chart_test::draw_reference_dashes(painter, runs, pen);
    return image;
  }

  const mc::ChartRect plot{5, 5, 55, 55};
  mc::CChartWindow chart;
  mc::CChartLineSerie* series = nullptr;
};

TEST_P(ReducedLine, DrawsThePixelsOfTheUnreducedPolylines) {
  const LineSetup& setup = GetParam();
  chart_test::Random random{static_cast<std::uint32_t>(std::hash<std::string>()(setup.name))};
  constexpr int kTrials = 300;
  int failed = 0;
  std::string first;
  for (int trial = 0; trial < kTrials; ++trial) {
    const RandomLine line = random_line(random, setup.logarithmic, setup.points);
    series->set_points(line.xs.data(), line.ys.data(), static_cast<unsigned>(line.xs.size()));
    const QImage ours = drawn();
    const QImage expected = reference();
    if (ours == expected) continue;
    if (++failed == 1) first = describe(setup, trial, line) + ": " + difference(ours, expected);
  }
  EXPECT_EQ(failed, 0) << "of " << kTrials << " lines; " << first;
}

const LineSetup kReducedSetups[] = {
    {"plain"},
    {"inverted x", true},
    {"inverted y", false, true},
    {"inverted x and y", true, true},
    {"logarithmic", false, false, true},
    {"logarithmic, inverted x", true, false, true},
    {"pixel ratio 2", false, false, false, 2},
    {"pixel ratio 2, inverted x, logarithmic", true, false, true, 2},
    {"pen 2 wide", false, false, false, 1, 2},
    {"pen 3 wide, inverted x", true, false, false, 1, 3},
    {"pen 4 wide, logarithmic", false, false, true, 1, 4},
    {"pen 5 wide, pixel ratio 2", false, true, false, 2, 5},
    {"pen 5 wide, pixel ratio 2, logarithmic", false, false, true, 2, 5},
    {"dashed, dense", false, false, false, 1, 1, 1, 4000},
    {"dash-dot-dotted, dense, pixel ratio 2", false, false, false, 2, 1, 4, 4000},
    {"dashed, dense, pen 3 wide", false, false, false, 1, 3, 1, 4000},
    {"dotted, dense, inverted x", true, false, false, 1, 1, 2, 4000},
    {"dash-dotted, dense, inverted y, logarithmic", false, true, true, 1, 1, 3, 4000},
    {"dotted, denser, inverted y", false, true, false, 1, 1, 2, 20000},
};

INSTANTIATE_TEST_SUITE_P(Setups, ReducedLine, ::testing::ValuesIn(kReducedSetups), chart_test::CaseName());

struct AppendSetup {
  const char* name;
  bool inverted_x = false;
  bool inverted_y = false;
  bool logarithmic = false;
  double pixel_ratio = 1;
  int pen_width = 1;
  int pen_style = 0;
  // Else the points stay a little inside the plot.
  bool reaches_past_plot = false;
};

// A shown chart of fixed ranges whose line is drawn into an image of the
// setup's pixel ratio: first some points in full, then the rest appended
// in a few parts, each drawn as the chart draws new points.
template <class Setup>
class AppendedLineTest : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    const AppendSetup& setup = this->GetParam();
    chart.edge_type = 0;
    chart_test::show_chart(chart, 70, 70);
    chart.enable_redraw(false);
    mc::CChartAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
    mc::CChartAxis* left = setup.logarithmic ? static_cast<mc::CChartAxis*>(chart.add_logarithmic_axis(mc::kLeftAxis))
                                             : chart.add_standard_axis(mc::kLeftAxis);
    for (mc::CChartAxis* axis : {bottom, left}) {
      axis->set_visible(false);
      axis->grid()->set_visible(false);
    }
    bottom->set_range(0, 10);
    left->set_range(setup.logarithmic ? 1 : 0, setup.logarithmic ? 100 : 1);
    bottom->set_inverted(setup.inverted_x);
    left->set_inverted(setup.inverted_y);
    series = chart.add_line_series(false, false);
    series->set_pen_width(setup.pen_width);
    series->set_pen_style(setup.pen_style);
    chart.enable_redraw(true);  // lays the plot out
    chart.enable_redraw(false);
  }
  QImage blank() const {
    const double ratio = this->GetParam().pixel_ratio;
    QImage image(static_cast<int>(70 * ratio), static_cast<int>(70 * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
  }
  // The line's parts beginning at `begins` (the last entry its end) drawn
  // as appended, against the next full redraw: where they differ, or
  // nothing.
  std::string appended_against_redrawn(const std::vector<double>& xs, const std::vector<double>& ys,
                                       const std::vector<int>& begins) {
    QImage appended = blank();
    {
      QPainter painter(&appended);
      series->set_points(xs.data(), ys.data(), static_cast<unsigned>(begins[1]));
      series->draw_all(painter);
      for (std::size_t k = 1; k + 1 < begins.size(); ++k) {
        series->add_points(xs.data() + begins[k], ys.data() + begins[k],
                           static_cast<unsigned>(begins[k + 1] - begins[k]));
        series->draw_new_points(painter);
      }
    }
    QImage redrawn = blank();
    {
      QPainter painter(&redrawn);
      series->draw_all(painter);
    }
    return appended == redrawn ? std::string() : difference(appended, redrawn);
  }

  chart_test::CountingChart chart;
  mc::CChartLineSerie* series = nullptr;
};

using AppendedLine = AppendedLineTest<AppendSetup>;

TEST_P(AppendedLine, DrawsWhatTheNextFullRedrawDraws) {
  const AppendSetup& setup = GetParam();
  chart_test::Random random{static_cast<std::uint32_t>(std::hash<std::string>()(setup.name))};
  constexpr int kTrials = 200;
  int failed = 0;
  std::string first;
  for (int trial = 0; trial < kTrials; ++trial) {
    RandomLine line = random_line(random, setup.logarithmic, 20 + random.below(180));
    if (!setup.reaches_past_plot) {
      for (double& x : line.xs) x = std::clamp(x, 0.1, 9.9);
      for (double& y : line.ys) y = setup.logarithmic ? std::clamp(y, 1.1, 90.0) : std::clamp(y, 0.02, 0.98);
    }
    const int n = static_cast<int>(line.xs.size());
    // Where each part begins: the first drawn in full, single points and
    // longer runs appended after it.
    std::vector<int> begins{0, 2 + random.below(n - 3)};
    for (int parts = random.below(4); parts > 0 && begins.back() + 1 < n; --parts) {
      begins.push_back(begins.back() + 1 + (random.below(2) == 0 ? 0 : random.below(n - begins.back() - 1)));
    }
    begins.push_back(n);
    const std::string differing = appended_against_redrawn(line.xs, line.ys, begins);
    if (differing.empty()) continue;
    if (++failed == 1) {
      std::ostringstream parts;
      for (const int begin : begins) parts << " " << begin;
      first = setup.name + std::string(", trial ") + std::to_string(trial) + " (" + line.shape + ", parts at" +
              parts.str() + "): " + differing;
    }
  }
  EXPECT_EQ(failed, 0) << "of " << kTrials << " lines; " << first;
}

const AppendSetup kAppendSetups[] = {
    {"plain"},
    {"inverted x", true},
    {"inverted y", false, true},
    {"logarithmic", false, false, true},
    {"pixel ratio 2, inverted x", true, false, false, 2},
    {"pen 2 wide, past the plot", false, false, false, 1, 2, 0, true},
    {"pen 3 wide, logarithmic, past the plot", false, false, true, 1, 3, 0, true},
    {"pen 4 wide, inverted y, past the plot", false, true, false, 1, 4, 0, true},
    {"pen 5 wide, past the plot", false, false, false, 1, 5, 0, true},
    {"pen 2 wide, pixel ratio 2, past the plot", false, false, false, 2, 2, 0, true},
    {"dashed, pixel ratio 2", false, false, false, 2, 1, 1},
    {"dashed, pen 3 wide, past the plot", false, false, false, 1, 3, 1, true},
    {"dash-dot-dotted, pen 5 wide, pixel ratio 2, past the plot", false, true, false, 2, 5, 4, true},
    {"dashed", false, false, false, 1, 1, 1},
    {"dotted, inverted x", true, false, false, 1, 1, 2},
    {"dash-dotted, logarithmic", false, false, true, 1, 1, 3},
    {"thin, past the plot", false, false, false, 1, 1, 0, true},
    {"thin, pixel ratio 2, past the plot", true, false, false, 2, 1, 0, true},
    {"pen 5 wide, pixel ratio 2, logarithmic", false, false, true, 2, 5},
};

INSTANTIATE_TEST_SUITE_P(Setups, AppendedLine, ::testing::ValuesIn(kAppendSetups), chart_test::CaseName());

// Lines that random appends drew differently from the full redraw, cut
// down to the few points that show how.
struct FoundAppend : AppendSetup {
  std::vector<double> xs;
  std::vector<double> ys;
  // Where each part begins, the last entry the line's end.
  std::vector<int> begins;
};

using FoundAppendedLine = AppendedLineTest<FoundAppend>;

TEST_P(FoundAppendedLine, DrawsWhatTheNextFullRedrawDraws) {
  const FoundAppend& found = GetParam();
  EXPECT_EQ(appended_against_redrawn(found.xs, found.ys, found.begins), "");
}

// The values followed by as many repeats of `repeated` as make the line
// longer than the plot is wide, so that the full redraw reduces it.
std::vector<double> more_than_columns(std::vector<double> values, double repeated) {
  values.resize(66, repeated);
  return values;
}

const FoundAppend kFoundAppends[] = {
    // The line leaves the plot through a point that the next one repeats;
    // the stroke joins the segment out of the plot with the one after the
    // repeat, which reaches back into the plot's last column.
    {{"thin, past the plot, a point repeated beside it", false, false, false, 1, 1, 0, true},
     {2.3, 2.4, 10.1, 10.3, 10.3, 10.4},
     {0.76, -0.07, 0.76, 0.03, 0.03, 0.7},
     {0, 2, 6}},
    // A dash that turns back from the one before it: the stroke starts it
    // half a pixel back after that one, so the dashes drawn again with the
    // appended ones start before it.
    {{"dashed, turning back", false, false, false, 1, 1, 1},
     {0.078125, 0.390625, 0.859375, 1.484375, 2.109375, 2.109375, 2.734375, 2.734375, 3.203125, 3.515625, 3.984375,
      4.140625, 4.765625, 9.921875},
     {0.4765625, 0.9765625, 0.9765625, 0.4296875, 0.5078125, 0.6171875, 0.7578125, 0.0390625, 0.4453125, 0.7890625,
      0.0234375, 0.7109375, 0.5703125, 0.0234375},
     {0, 13, 14}},
    // A dash that reaches a vertex after the rounding of some 40 segments:
    // the full redraw walks the same path with straight runs merged.
    {{"dash-dotted, logarithmic, a dash ending on a vertex", false, false, true, 1, 1, 3},
     {0.078125, 0.078125, 0.546875, 0.703125, 0.859375, 0.859375, 1.015625, 1.171875, 1.171875, 1.328125, 1.640625,
      1.796875, 1.796875, 1.953125, 2.109375, 2.109375, 2.265625, 2.265625, 2.421875, 2.421875, 2.734375, 2.734375,
      3.046875, 3.203125, 3.359375, 3.515625, 3.671875, 3.828125, 3.984375, 4.296875, 4.296875, 4.453125, 4.609375,
      4.609375, 4.765625, 4.921875, 5.078125, 5.078125, 5.078125, 5.234375, 5.390625, 5.390625, 5.546875, 5.703125,
      5.703125, 5.859375, 5.859375, 6.015625, 6.171875, 6.484375, 7.109375, 7.421875, 7.578125, 7.578125, 7.890625,
      7.890625, 8.046875, 8.203125, 8.359375, 8.515625, 8.515625, 8.671875, 8.671875, 8.984375, 8.984375, 9.140625},
     {11.1397, 12.864,  12.864,  14.8551, 13.8237, 15.9634, 14.8551, 15.9634, 18.4342, 21.2875, 17.1544,
      17.1544, 14.8551, 13.8237, 15.9634, 14.8551, 17.1544, 21.2875, 17.1544, 15.9634, 11.9709, 17.1544,
      15.9634, 18.4342, 18.4342, 15.9634, 19.8096, 19.8096, 22.8757, 22.8757, 18.4342, 18.4342, 21.2875,
      19.8096, 21.2875, 22.8757, 22.8757, 26.4165, 30.5053, 28.3874, 32.7812, 28.3874, 40.6794, 40.6794,
      37.8552, 40.6794, 43.7144, 50.4807, 58.2942, 67.317,  89.7687, 77.7365, 89.7687, 83.5363, 89.7687,
      83.5363, 83.5363, 83.5363, 72.3394, 83.5363, 83.5363, 72.3394, 83.5363, 72.3394, 72.3394, 83.5363},
     {0, 42, 66}},
    // A wide dash on down a column through a vertex, which the full redraw
    // (more points than columns) merges into the straight run before it:
    // the raster engine places a wide line's edges by its length, so the
    // dash drawn in two parts painted a column more at the plot's edge.
    {{"dashed, pen 3 wide, past the plot, a dash on through a vertex straight down", false, false, false, 1, 3, 1,
      true},
     more_than_columns({0, 0, 0.25, 0.375, 0.375, 0.375}, 9),
     more_than_columns({0.1875, 0.265625, -0.015625, 1.02, 0.9625, 0}, 0.5),
     {0, 6, 66}},
    // A wide dash that turns at a vertex into a straight run down a column,
    // which the first drawing ends within: the next full redraw strokes the
    // join with the whole run, the append with its parts.
    {{"dash-dot-dotted, pen 5 wide, pixel ratio 2, a join into a run down a column drawn in parts", false, true, false,
      2, 5, 4, true},
     {6.572636, 6.774155, 6.796532, 6.828608, 6.873274},
     {0.545017, 0.578578, 0.560085, 0.529458, 0.541704},
     {0, 3, 4, 5}},
    // Sharp turns between short pieces of wide dashes: the joins, stroked
    // together, paint less than the join of the first appended piece alone.
    {{"dash-dot-dotted, pen 5 wide, pixel ratio 2, joins of short pieces drawn apart", false, true, false, 2, 5, 4,
      true},
     {6.408372, 6.475221, 6.650219, 6.668520, 6.804283, 6.855441, 6.884544, 7.016966, 7.103832, 7.128941, 7.152323,
      7.245081, 7.421707, 7.594952, 7.754468, 7.789884, 7.887569, 7.972606, 8.125757, 8.251648, 8.309708},
     {0.396365, 0.374207, 0.388943, 0.418683, 0.384774, 0.415311, 0.441418, 0.413779, 0.425089, 0.432081, 0.449174,
      0.420129, 0.435178, 0.464326, 0.463764, 0.426979, 0.406025, 0.416983, 0.427674, 0.450664, 0.461273},
     {0, 19, 20, 21}},
};

INSTANTIATE_TEST_SUITE_P(Lines, FoundAppendedLine, ::testing::ValuesIn(kFoundAppends), chart_test::CaseName());

}  // namespace
