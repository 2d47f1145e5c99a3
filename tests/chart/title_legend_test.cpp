// Title and legend layout with fixed text extents, font sizes and the
// gradient fill.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "chart_test_support.h"
#include "movaris/chart/chart_window.h"

namespace mc = movaris::chart;
using chart_test::pixel;

namespace {

// Tests title and legend layout with text sizes fixed by FixedExtents, so each rectangle follows
// from known extents, then the conversion from tenths of a point to pixels, copying of font specs
// and the gradient fill types. The legend tests share a chart with left and bottom axes and two
// named line series; layout takes a rectangle by reference, places the legend in it and trims the
// docked side, and rect() then tells where the legend went.
TEST(Title, MeasuresLinesWithTheirGapsAndWidestLine) {
  mc::CChartWindow chart;
  chart.set_text_measurer(
      std::make_unique<chart_test::FixedExtents>(std::map<std::string, QSize>{{"one", {70, 16}}, {"two", {90, 14}}}));
  chart.enable_redraw(false);
  EXPECT_EQ(chart.title->measure(), QSize(0, 0));
  chart.title->add_line("one");
  chart.title->add_line("two");
  // The expected size is the widest line plus 2 (90 + 2) across, and 4 plus each line's height
  // plus 2 (16 + 2, then 14 + 2) down.
  EXPECT_EQ(chart.title->measure(), QSize(92, 4 + 18 + 16));
  EXPECT_EQ(chart.title->line(1), "two");
  // An index past the last line gives empty text.
  EXPECT_EQ(chart.title->line(2), "");
  chart.title->set_visible(false);
  EXPECT_EQ(chart.title->measure(), QSize(0, 0));
}

TEST(Title, TakesItsHeightOffTheTopOfTheChart) {
  mc::CChartWindow chart;
  chart_test::show_chart(chart, 400, 300, {{"one", {70, 16}}});
  chart.title->add_line("one");
  // The title spans the 400 px chart less 3 on each side and is 22 high from y 3, that is 4 + 16 +
  // 2.
  EXPECT_EQ(chart.title->rect(), (mc::ChartRect{3, 3, 397, 25}));
  EXPECT_TRUE(chart.title->contains_point({200, 10}));
  EXPECT_EQ(chart.plotting_rect().top, 3);  // no axis clips the plot
}

// Two named series with name extents (60, 14) and (80, 14).
class LegendLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.set_text_measurer(std::make_unique<chart_test::FixedExtents>(
        std::map<std::string, QSize>{{"first", {60, 14}}, {"second", {80, 14}}}));
    chart.enable_redraw(false);
    chart.add_standard_axis(mc::kLeftAxis);
    chart.add_standard_axis(mc::kBottomAxis);
    first = chart.add_line_series(false, false);
    second = chart.add_line_series(false, false);
    first->set_name("first");
    second->set_name("second");
    chart.legend->set_visible(true);
  }
  // The rectangle each layout call shrinks; tests copy it when the next call needs it unchanged.
  mc::ChartRect area{3, 20, 397, 320};
  mc::CChartWindow chart;
  mc::CChartLineSerie* first = nullptr;
  mc::CChartLineSerie* second = nullptr;
};

TEST_F(LegendLayout, DockedRightTakesItsSideOffTheArea) {
  chart.legend->layout(area);
  // Two entries of 18 make 2 × 18 + 6 = 42 high, and 12 + 16 + the widest name 80 make 108 wide;
  // the legend ends 6 px in from the right edge and the area's right edge moves to the legend's
  // left + 2.
  EXPECT_EQ(chart.legend->rect(), (mc::ChartRect{283, 128, 391, 170}));
  EXPECT_EQ(area, (mc::ChartRect{3, 20, 285, 320}));
}

TEST_F(LegendLayout, EverySideAndTheFreePosition) {
  const struct {
    int side;
    mc::ChartRect legend;
    mc::ChartRect area;
  } cases[] = {
      {mc::kDockLeft, {6, 128, 114, 170}, {112, 20, 397, 320}},
      {mc::kDockTop, {143, 23, 251, 65}, {3, 67, 397, 320}},
      {mc::kDockBottom, {143, 276, 251, 318}, {3, 20, 397, 274}},
  };
  // On each docked side the area stops 2 px short of the legend: left 114 gives 112, top 65 gives
  // 67, bottom 276 gives 274.
  for (const auto& c : cases) {
    mc::ChartRect a = area;
    chart.legend->dock(c.side);
    chart.legend->layout(a);
    EXPECT_EQ(chart.legend->rect(), c.legend) << "side " << c.side;
    EXPECT_EQ(a, c.area) << "side " << c.side;
  }
  mc::ChartRect a = area;
  // A free position leaves the area untouched; the legend starts at the given point and is 44
  // high, not the 42 of the docked cases.
  chart.legend->set_position(10, 40);
  chart.legend->layout(a);
  EXPECT_EQ(chart.legend->rect(), (mc::ChartRect{10, 40, 118, 84}));
  EXPECT_EQ(a, area);
}

TEST_F(LegendLayout, HorizontalListPutsEntriesSideBySide) {
  chart.legend->set_horizontal(true);
  chart.legend->layout(area);
  // W = (14 + 16 + 60) + (14 + 16 + 80) - 6, H = 16 + 8.
  EXPECT_EQ(chart.legend->rect().width(), 194);
  EXPECT_EQ(chart.legend->rect().height(), 24);
}

TEST_F(LegendLayout, UnnamedAndHiddenSeriesGetNoEntry) {
  second->set_name("");
  chart.legend->layout(area);
  EXPECT_EQ(chart.legend->rect().height(), 18 + 6);
  EXPECT_EQ(chart.legend->rect().width(), 12 + 16 + 60);
  // With the second unnamed and the first now hidden no entry is left, so the legend takes no
  // room.
  first->set_visible(false);
  mc::ChartRect a = area;
  chart.legend->layout(a);
  EXPECT_TRUE(chart.legend->rect().is_empty());
  EXPECT_EQ(a, area);
}

TEST_F(LegendLayout, HiddenLegendTakesNothing) {
  chart.legend->set_visible(false);
  mc::ChartRect a = area;
  chart.legend->layout(a);
  EXPECT_TRUE(chart.legend->rect().is_empty());
  EXPECT_EQ(a, area);
}

TEST_F(LegendLayout, DrawsBoxShadowAndSamplesInSeriesColours) {
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  chart_test::show_chart(chart, 400, 300, {{"first", {60, 14}}, {"second", {80, 14}}});
  chart.legend->set_shadow_colour(0x505050);
  chart.enable_redraw(true);
  const QImage& image = *chart.memory_dc();
  const mc::ChartRect r = chart.legend->rect();
  ASSERT_FALSE(r.is_empty());
  EXPECT_EQ(pixel(image, r.left + 1, r.bottom - 2), 0xFFFFFFu) << "white box";
  EXPECT_EQ(pixel(image, r.right + 2, r.bottom + 2), 0x505050u) << "shadow below right";
  EXPECT_EQ(pixel(image, r.left, r.top + 1), 0x000000u) << "black frame";
  // First sample: (left + 2, top + 5) .. (left + 18, top + 22), line through its middle.
  const int y = (r.top + 5 + r.top + 22) / 2;
  EXPECT_EQ(pixel(image, r.left + 8, y), mc::kSeriesPalette[0]);
  // The second sample sits one entry pitch, 18 px, below the first.
  EXPECT_EQ(pixel(image, r.left + 8, y + 18), mc::kSeriesPalette[1]);
}

TEST(FontSize, TenthsOfAPointAtTheFixedResolution) {
  const struct {
    int tenths;
    int pixels;
  } cases[] = {{100, 13}, {80, 11}, {90, 12}, {120, 16}, {0, 1}};
  // The expected pixels fit tenths / 10 × 4 / 3 rounded to nearest (100 gives 13.3, so 13; 80
  // gives 10.7, so 11), except that 0 gives 1.
  for (const auto& c : cases) EXPECT_EQ(mc::point_size_to_pixels(c.tenths), c.pixels) << c.tenths;
  EXPECT_EQ(mc::point_font(100, "Arial").pixelSize(), 13);
  // A face longer than kMaxFaceLength is cut to that length.
  EXPECT_EQ(mc::point_font(100, std::string(40, 'x')).family().size(), mc::kMaxFaceLength);
}

TEST(FontSpec, CopiesSettingsNotTheCreatedFont) {
  mc::CChartFontSpec a("Arial", 120);
  a.set("Arial", 120, true, true, false);
  // Copy construction and assignment carry face, size, bold and italic, and the font built from
  // the copy is bold as well.
  const mc::CChartFontSpec b(a);
  EXPECT_TRUE(b.italic());
  EXPECT_TRUE(b.bold());
  EXPECT_EQ(b.size(), 120);
  mc::CChartFontSpec c;
  c = b;
  EXPECT_EQ(c.face(), "Arial");
  EXPECT_TRUE(c.font().bold());
}

QImage gradient_image(int width, int height, int type) {
  // The ten black columns right of the filled width show whether the fill goes past it.
  QImage image(width + 10, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  mc::fill_chart_gradient(painter, {0, 0, width, height}, 0x0000FF, 0xFF0000, type);
  return image;
}

TEST(Gradient, TypeTwoFillsTwoHalvesAndLeavesAnOddColumn) {
  // Type 2 splits 101 columns into two halves of 101 / 2 = 50, first colour to second and back, so
  // columns 0 to 99 are filled.
  const QImage image = gradient_image(101, 10, 2);
  EXPECT_GT(image.pixelColor(0, 5).red(), 200);    // first colour at the left
  EXPECT_GT(image.pixelColor(49, 5).blue(), 200);  // second colour in the middle
  EXPECT_GT(image.pixelColor(50, 5).blue(), 200);
  EXPECT_GT(image.pixelColor(99, 5).red(), 200);  // first again at the right
  EXPECT_EQ(pixel(image, 100, 5), 0x000000u);     // the 101st column is left as it was
}

TEST(Gradient, TypesRunFromFirstToSecondColour) {
  const QImage horizontal = gradient_image(100, 100, 0);
  EXPECT_GT(horizontal.pixelColor(0, 50).red(), 200);
  EXPECT_GT(horizontal.pixelColor(99, 50).blue(), 200);
  EXPECT_EQ(horizontal.pixelColor(50, 0), horizontal.pixelColor(50, 99));
  const QImage vertical = gradient_image(100, 100, 1);
  EXPECT_GT(vertical.pixelColor(50, 0).red(), 200);
  EXPECT_GT(vertical.pixelColor(50, 99).blue(), 200);
  // Type 7 goes first, second, first colour from top to bottom.
  const QImage double_vertical = gradient_image(100, 100, 7);
  EXPECT_GT(double_vertical.pixelColor(50, 0).red(), 200);
  EXPECT_GT(double_vertical.pixelColor(50, 50).blue(), 200);
  EXPECT_GT(double_vertical.pixelColor(50, 99).red(), 200);
}

}  // namespace
