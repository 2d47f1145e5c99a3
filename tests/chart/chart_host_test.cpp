// Axes and a line series against a stand-in host, without a window: value
// <-> pixel mapping, labels measured by the host, scrolling, automatic
// ranges, the redraws and the later drawing of appended points they ask
// for, and drawing onto an image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "movaris/chart/chart_host.h"
#include "movaris/chart/colour.h"
#include "movaris/chart/line_serie.h"
#include "movaris/chart/standard_axis.h"

namespace mc = movaris::chart;

namespace {

constexpr mc::COLORREF kRed = 0x0000FF;
constexpr mc::COLORREF kWhite = 0xFFFFFF;

// The plot runs from x 50 to 450 and from y 320 (bottom) up to 20.
constexpr mc::ChartRect kPlot{50, 20, 450, 320};
constexpr mc::ChartRect kArea{0, 0, 500, 400};

// Holds and collapses redraws as a chart does, and records what it is asked.
class StandInHost : public mc::ChartHost {
 public:
  void redraw() override {
    if (holds > 0) {
      redraw_pending = true;
    } else {
      ++redraws;
    }
  }
  void enable_redraw(bool enable) override {
    holds += enable ? -1 : 1;
    if (holds == 0 && redraw_pending) {
      redraw_pending = false;
      ++redraws;
    }
  }
  void draw_new_points_later(mc::CChartSerie* series) override { drawn_later.push_back(series); }
  void draw_pending_points() override {}
  void refresh_screen_auto_axes() override { ++auto_axes_refreshes; }
  // Every character is 6 x 12 pixels.
  QSize measure_text(const QFont&, const std::string& text) const override {
    measured.push_back(text);
    return {6 * static_cast<int>(text.size()), 12};
  }
  const mc::ChartRect& plotting_rect() const override { return plot; }
  std::vector<mc::CChartSerie*> all_series() const override { return {}; }
  QWidget* widget() override { return nullptr; }

  int holds = 0;
  bool redraw_pending = false;
  int redraws = 0;
  int auto_axes_refreshes = 0;
  std::vector<mc::CChartSerie*> drawn_later;
  mutable std::vector<std::string> measured;
  mc::ChartRect plot = kPlot;
};

class WithoutWindow : public ::testing::Test {
 protected:
  WithoutWindow() {
    for (mc::CChartAxis* axis : {&bottom, &left}) {
      axis->set_parent(&host);
      axis->set_horizontal(axis == &bottom);
      axis->set_axis_rect(kArea, kPlot);
      axis->create_scroll_bar(kPlot);
    }
  }
  // A line series on both axes, as the chart attaches one.
  mc::CChartLineSerie& attach_line() {
    line = std::make_unique<mc::CChartLineSerie>(&host);
    line->set_clipping_rect({kPlot.left, kPlot.top, kPlot.right + 1, kPlot.bottom + 1});
    line->set_colour(kRed);
    line->set_axes(&bottom, &left);
    bottom.register_series(line.get());
    left.register_series(line.get());
    return *line;
  }
  static QImage blank() {
    QImage image(500, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }
  static mc::COLORREF pixel(const QImage& image, int x, int y) { return mc::from_qcolor(image.pixelColor(x, y)); }

  StandInHost host;
  mc::CChartStandardAxis bottom;
  mc::CChartStandardAxis left;
  // After the axes: it leaves them when it goes.
  std::unique_ptr<mc::CChartLineSerie> line;
};

struct MappingCase {
  const char* name;
  bool horizontal;
  bool inverted;
  double value;
  int pixel;
};

TEST_F(WithoutWindow, AxesMapValuesToThePlotsPixelsAndBack) {
  const MappingCase cases[] = {
      {"horizontal minimum", true, false, 0, 50},    {"horizontal quarter", true, false, 25, 150},
      {"horizontal maximum", true, false, 100, 450}, {"horizontal inverted", true, true, 25, 350},
      {"vertical minimum", false, false, 0, 320},    {"vertical quarter", false, false, 25, 245},
      {"vertical maximum", false, false, 100, 20},   {"vertical inverted", false, true, 25, 95},
  };
  for (const MappingCase& c : cases) {
    mc::CChartAxis& axis = c.horizontal ? static_cast<mc::CChartAxis&>(bottom) : left;
    axis.set_range(0, 100);
    axis.set_inverted(c.inverted);
    EXPECT_EQ(axis.value_to_pixel(c.value), c.pixel) << c.name;
    EXPECT_DOUBLE_EQ(axis.screen_to_value(c.pixel), c.value) << c.name;
  }
}

TEST_F(WithoutWindow, AxisLabelsAreMeasuredByTheHost) {
  bottom.set_range(0, 100);
  bottom.refresh_ticks();
  // Ten units a tick (40 pixels apart): labels 0 to 100, the widest 3 characters.
  EXPECT_EQ(bottom.largest_label_extent(), QSize(18, 12));
  EXPECT_NE(std::find(host.measured.begin(), host.measured.end(), "100"), host.measured.end());
}

TEST_F(WithoutWindow, ScrollingMovesATenthAStepAndRefreshesTheHostsAutomaticAxes) {
  // Without the host's widget there is no scroll bar; scrolling still works.
  EXPECT_EQ(bottom.scroll_bar(), nullptr);
  bottom.set_range(0, 100);
  bottom.scroll_by_steps(0, 2, false);
  EXPECT_DOUBLE_EQ(bottom.minimum(), 20);
  EXPECT_DOUBLE_EQ(bottom.maximum(), 120);
  EXPECT_EQ(host.auto_axes_refreshes, 1);
}

TEST_F(WithoutWindow, PointsThatWidenAutomaticRangesAskForOneRedraw) {
  mc::CChartLineSerie& series = attach_line();
  bottom.set_auto_range(true);
  left.set_auto_range(true);
  const int before = host.redraws;
  const double xs[] = {0, 10, 20};
  const double ys[] = {5, -5, 40};
  series.add_points(xs, ys, 3);
  // Both axes changed under one hold of the series.
  EXPECT_EQ(host.redraws, before + 1);
  EXPECT_EQ(host.holds, 0);
  EXPECT_DOUBLE_EQ(bottom.minimum(), 0);
  EXPECT_DOUBLE_EQ(bottom.maximum(), 20);
  EXPECT_DOUBLE_EQ(left.minimum(), -5);
  EXPECT_DOUBLE_EQ(left.maximum(), 40);
  EXPECT_EQ(host.drawn_later, std::vector<mc::CChartSerie*>{&series});
}

TEST_F(WithoutWindow, LineSeriesLookChangesAskForARedrawEach) {
  mc::CChartLineSerie& series = attach_line();
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"colour", [&] { series.set_colour(0x00FF00); }}, {"pen width", [&] { series.set_pen_width(3); }},
      {"pen style", [&] { series.set_pen_style(1); }},  {"smooth", [&] { series.set_smooth(true); }},
      {"shadow", [&] { series.set_shadow(true); }},     {"visible", [&] { series.set_visible(false); }},
  };
  for (const auto& [name, change] : changes) {
    const int before = host.redraws;
    change();
    EXPECT_EQ(host.redraws, before + 1) << name;
  }
}

TEST_F(WithoutWindow, LineSeriesDrawsItsPointsThenOnlyTheAppendedSegments) {
  bottom.set_range(0, 100);
  left.set_range(0, 100);
  mc::CChartLineSerie& series = attach_line();
  const double xs[] = {0, 50};
  const double ys[] = {0, 50};
  series.add_points(xs, ys, 2);

  QImage full = blank();
  {
    QPainter painter(&full);
    series.draw_all(painter);
  }
  EXPECT_EQ(pixel(full, 50, 320), kRed);   // (0, 0)
  EXPECT_EQ(pixel(full, 150, 245), kRed);  // (25, 25)
  EXPECT_EQ(pixel(full, 250, 170), kRed);  // (50, 50)
  EXPECT_EQ(pixel(full, 354, 131), kWhite);

  // Appended after the points drawn: drawn later, no redraw. The segment
  // that leaves the plot stops at its edge, as the host's plot clips it.
  const int redraws = host.redraws;
  host.drawn_later.clear();
  series.add_point(150, 100);
  EXPECT_EQ(host.redraws, redraws);
  EXPECT_EQ(host.drawn_later, std::vector<mc::CChartSerie*>{&series});
  QImage appended = blank();
  {
    QPainter painter(&appended);
    series.draw_new_points(painter);
  }
  EXPECT_EQ(pixel(appended, 150, 245), kWhite);  // drawn before
  EXPECT_EQ(pixel(appended, 354, 131), kRed);    // (76, 63)
  EXPECT_EQ(pixel(appended, 450, 95), kRed);     // (100, 75) on the plot's last column
  for (int x = 451; x < 470; ++x) {
    for (int y = 80; y < 100; ++y) EXPECT_EQ(pixel(appended, x, y), kWhite) << x << ", " << y;
  }

  // Put in before points already drawn: only a full redraw shows it right.
  host.drawn_later.clear();
  series.add_point(25, 90);
  EXPECT_EQ(host.redraws, redraws + 1);
  EXPECT_TRUE(host.drawn_later.empty());
}

}  // namespace
