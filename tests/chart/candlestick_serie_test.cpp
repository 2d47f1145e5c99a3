// Candlestick series: body colours, wicks and shadow, extents, hit test up
// to the last candle, legend sample.
#include <gtest/gtest.h>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

// As in the bar tests, the expected pixels put X value v at 10v and Y value v at 100 - 10v on the
// pinned 200 x 100 plot.
class CandlestickSeries : public chart_test::PinnedAxes {};

// The five open/close pairs cover rising, falling, flat and tall candles. The body is white when
// close is at or above open and 0x0000FF when close is below it, so the flat 11/11 candle counts
// as white.
TEST(CandlestickRender, BodyIsWhiteUnlessTheCandleClosesBelowItsOpen) {
  mc::CChartWindow chart;
  chart_test::show_for_render(chart, 420, 300);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, 8);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 20);
  mc::CChartCandlestickSerie* candles = chart.add_candlestick_series(false, false);
  candles->set_width(15);
  candles->set_name("candles");
  chart.legend->set_visible(true);
  const struct {
    double open;
    double close;
    mc::COLORREF body;
  } cases[] = {{10, 12, 0xFFFFFF}, {12, 10, 0x0000FF}, {11, 11, 0xFFFFFF}, {6, 15, 0xFFFFFF}, {15, 6, 0x0000FF}};
  double x = 1;
  // add_point takes x, low, high, open, close. Every candle has the same wick, from 3 to 18, and x
  // runs from 1 to 5.
  for (const auto& c : cases) candles->add_point(x++, 3, 18, c.open, c.close);
  chart.redraw();
  const QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-candles.png");

  for (unsigned i = 0; i < 5; ++i) {
    const mc::ChartRect body = candles->body_rect(i);
    const int middle_x = (body.left + body.right) / 2;
    // A body whose open equals its close has no inside to sample, so its fill is checked only when
    // the body is taller than 2 pixels.
    if (body.height() > 2) {
      EXPECT_EQ(chart_test::pixel(image, body.left + 2, (body.top + body.bottom) / 2), cases[i].body) << i;
    }
    // The outline and both wicks, sampled 3 pixels above and 2 below the body, are in 0x0000FF.
    // The shadow shows one pixel right of and one pixel below the body's corner.
    EXPECT_EQ(chart_test::pixel(image, body.left, body.top), 0x0000FFu) << i << ": outline";
    EXPECT_EQ(chart_test::pixel(image, middle_x, body.top - 3), 0x0000FFu) << i << ": upper wick";
    EXPECT_EQ(chart_test::pixel(image, middle_x, body.bottom + 2), 0x0000FFu) << i << ": lower wick";
    EXPECT_EQ(chart_test::pixel(image, body.right + 1, body.bottom + 1), 0x969696u) << i << ": shadow";
  }
}

TEST_F(CandlestickSeries, ExtentsRunFromTheLowestLowToTheHighestHigh) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartCandlestickSerie* candles = chart.add_candlestick_series(false, false);
  candles->add_point(4, 2, 9, 3, 5);
  candles->add_point(2, 1, 5, 4, 2);
  double low = 0;
  double high = 0;
  // Low and high come from the wick ends, not the bodies: 1 and 9 over both candles, while the
  // bodies only reach from 2 to 5.
  ASSERT_TRUE(candles->vertical_extent(&low, &high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 9);
  ASSERT_TRUE(candles->horizontal_extent(&low, &high));
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 4);
  EXPECT_EQ(candles->point(0).X, 2) << "ordered by X";
  // The automatic range takes exactly 1 to 9, with no margin added.
  left->set_auto_range(true);
  EXPECT_EQ(left->minimum(), 1);
  EXPECT_EQ(left->maximum(), 9);
}

// Candle 0 at pixel x 20 answers from x 17 to 23 and from y 20 to 80, both ends included; x 24, y
// 19 and y 81 all miss.
TEST_F(CandlestickSeries, HitTestCoversTheWickSpanUpToTheLastCandle) {
  pin({0, 0, 200, 100}, 0, 20, 0, 10);
  mc::CChartCandlestickSerie* candles = clipped(chart.add_candlestick_series(false, false));
  candles->add_point(2, 2, 8, 3, 7);   // pixel x 20, wick from y 80 up to 20
  candles->add_point(10, 4, 6, 5, 5);  // pixel x 100, y 60 .. 40
  candles->add_point(18, 1, 9, 2, 8);  // the last candle, x 180
  const struct {
    QPoint at;
    bool hit;
    unsigned index;
  } cases[] = {
      {{20, 50}, true, 0},
      {{17, 20}, true, 0},
      {{23, 80}, true, 0},
      {{24, 50}, false, mc::kNoPoint},
      {{20, 19}, false, mc::kNoPoint},
      {{20, 81}, false, mc::kNoPoint},
      {{100, 45}, true, 1},
      {{180, 50}, true, 2},
      {{183, 10}, true, 2},
      {{190, 50}, false, mc::kNoPoint},
  };
  for (const auto& c : cases) {
    unsigned index = 7;
    EXPECT_EQ(candles->hit_test(c.at, &index), c.hit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(index, c.index) << c.at.x() << "," << c.at.y();
  }
  // Scrolled to 5 .. 9: the visible index range is the middle candle alone
  // (the first point above the minimum to the first above the maximum);
  // the candle before it still answers, the one after it does not.
  bottom->set_range(5, 9);
  // Values 2 and 18 both lie outside 5 to 9, so both pixels fall off the plot.
  const int x_first = bottom->value_to_pixel(2);
  const int x_last = bottom->value_to_pixel(18);
  unsigned index = 0;
  EXPECT_TRUE(candles->hit_test({x_first, 50}, &index));
  EXPECT_EQ(index, 0u);
  EXPECT_FALSE(candles->hit_test({x_last, 50}, &index));
}

TEST(CandlestickLegend, SampleIsABodyWithWicksInTheSeriesColour) {
  QImage image(30, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  // With a null parent the series draws its legend sample straight onto the given painter.
  mc::CChartCandlestickSerie candles(nullptr);
  candles.set_colour(0xFF0000);
  {
    // The painter ends with this block, so all drawing is finished before the pixels below are
    // read.
    QPainter painter(&image);
    candles.draw_legend_sample(painter, {0, 0, 16, 16});
    EXPECT_EQ(chart_test::pixel(image, 8, 8), 0xFFFFFFu) << "no name, no sample";
    candles.set_name("c");
    candles.draw_legend_sample(painter, {0, 0, 16, 16});
  }
  // Body from x 4 to 12, y 4 to 13; wicks at x 8 above and below.
  EXPECT_EQ(chart_test::pixel(image, 8, 8), 0xFF0000u);
  // Column 4 is the body's left edge and column 3 lies just outside it. The centre (8, 8) is in
  // the series colour, so the sample body is filled.
  EXPECT_EQ(chart_test::pixel(image, 4, 8), 0xFF0000u);
  EXPECT_EQ(chart_test::pixel(image, 3, 8), 0xFFFFFFu);
  EXPECT_EQ(chart_test::pixel(image, 8, 1), 0xFF0000u);
  EXPECT_EQ(chart_test::pixel(image, 8, 15), 0xFF0000u);
  // Each wick is a single column at x 8, so x 6 beside it stays white.
  EXPECT_EQ(chart_test::pixel(image, 6, 1), 0xFFFFFFu);
}

}  // namespace
