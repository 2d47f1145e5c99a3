// Tick arithmetic and value <-> pixel conversion, called with numbers.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "band_pixels.h"
#include "movaris/chart/scale_math.h"
#include "special_values.h"

namespace mc = movaris::chart;

namespace {

// The largest finite double: ranges from -kMax to kMax have a span that overflows to infinity,
// which the conversions below must survive.
constexpr double kMax = std::numeric_limits<double>::max();

// Plot from x 50 to 450 and from y 20 (top) to 320 (bottom).
mc::AxisScale horizontal(double minimum, double maximum, bool inverted = false) {
  // A 400-pixel horizontal plot: the minimum lands on 50 and the maximum on 450 (swapped when
  // inverted), so 25 on 0..100 lands on 50 + 0.25 * 400 = 150.
  return {minimum, maximum, 50, 450, true, inverted};
}
mc::AxisScale vertical(double minimum, double maximum, bool inverted = false) {
  // Pixels grow downwards, so the minimum sits at the bottom, 320, and 25 on 0..100 lands on 320 -
  // 0.25 * 300 = 245.
  return {minimum, maximum, 320, 20, false, inverted};
}

// One conversion: the name shown on failure, the scale, the value and the pixel it must land on.
struct ConversionCase {
  const char* name;
  mc::AxisScale scale;
  double value;
  int pixel;
};

class ValueToScreen : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ValueToScreen, MapsValueToPixel) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(mc::value_to_screen(c.scale, c.value), c.pixel) << c.name;
}

// Pixels are floored, not truncated: 0.1 gives 50.4 and so 50, while -0.1 gives 49.6 and so 49;
// inverted, 25 lands on 450 - 100 = 350 across and 20 + 75 = 95 down; -150 is the middle of
// -200..-100 and lands on 250.
INSTANTIATE_TEST_SUITE_P(
    Orientations, ValueToScreen,
    ::testing::Values(ConversionCase{"horizontal minimum at plot left", horizontal(0, 100), 0, 50},
                      ConversionCase{"horizontal maximum at plot right", horizontal(0, 100), 100, 450},
                      ConversionCase{"horizontal quarter", horizontal(0, 100), 25, 150},
                      ConversionCase{"horizontal floors", horizontal(0, 100), 0.1, 50},
                      ConversionCase{"horizontal floors below zero", horizontal(0, 100), -0.1, 49},
                      ConversionCase{"horizontal inverted minimum at plot right", horizontal(0, 100, true), 0, 450},
                      ConversionCase{"horizontal inverted quarter", horizontal(0, 100, true), 25, 350},
                      ConversionCase{"vertical minimum at plot bottom", vertical(0, 100), 0, 320},
                      ConversionCase{"vertical maximum at plot top", vertical(0, 100), 100, 20},
                      ConversionCase{"vertical quarter", vertical(0, 100), 25, 245},
                      ConversionCase{"vertical inverted minimum at plot top", vertical(0, 100, true), 0, 20},
                      ConversionCase{"vertical inverted quarter", vertical(0, 100, true), 25, 95},
                      ConversionCase{"negative range", horizontal(-200, -100), -150, 250}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// With no span every value, whatever it is and however the axis is inverted, lands in the middle
// of the plot: (50 + 450) / 2 = 250 across and (320 + 20) / 2 = 170 down.
INSTANTIATE_TEST_SUITE_P(ZeroSpanUsesTheMiddle, ValueToScreen,
                         ::testing::Values(ConversionCase{"horizontal", horizontal(5, 5), 5, 250},
                                           ConversionCase{"horizontal, other value", horizontal(5, 5), 1e9, 250},
                                           ConversionCase{"vertical", vertical(5, 5), 5, 170},
                                           ConversionCase{"vertical inverted", vertical(5, 5, true), -3, 170}),
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// Results are held to plus or minus 1,000,000: a zoom of 0.001 around 1e9 would put 0 some 4e14
// pixels to the left; infinity on a vertical axis goes to -1,000,000 because up is smaller y; NaN
// values or ends land in the middle, and a range over all doubles still puts 0 in the middle and
// kMax on the plot's end.
INSTANTIATE_TEST_SUITE_P(
    NeverOverflows, ValueToScreen,
    ::testing::Values(ConversionCase{"huge value clamps", horizontal(0, 1), 1e300, 1'000'000},
                      ConversionCase{"huge negative value clamps", horizontal(0, 1), -1e300, -1'000'000},
                      ConversionCase{"infinity clamps", horizontal(0, 1), kInf, 1'000'000},
                      ConversionCase{"infinity on a vertical axis clamps upwards", vertical(0, 1), kInf, -1'000'000},
                      ConversionCase{"NaN goes to the middle", horizontal(0, 1), kNaN, 250},
                      ConversionCase{"deep zoom far from the value", horizontal(1e9, 1e9 + 0.001), 0, -1'000'000},
                      ConversionCase{"range over all doubles, middle", horizontal(-kMax, kMax), 0, 250},
                      ConversionCase{"range over all doubles, top end", horizontal(-kMax, kMax), kMax, 450},
                      ConversionCase{"NaN range goes to the middle", horizontal(kNaN, 1), 0.5, 250}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// The batch map must agree with value_to_screen on every value, including NaN, infinities and huge
// values, and on zero, deep-zoom and all-doubles spans.
TEST(LinearPixelMap, ConvertsManyValuesAsValueToScreenDoesOneByOne) {
  const std::vector<double> values = {0, 0.35, 25, -0.1, 1e300, -kInf, kNaN, 99.999999, 50.0000001, -3e6};
  for (const mc::AxisScale& s : {horizontal(0, 100), vertical(0, 100, true), horizontal(0, 0.35), horizontal(7, 7),
                                 horizontal(-kMax, kMax), vertical(1e9, 1e9 + 0.001)}) {
    std::vector<int> pixels(values.size());
    mc::LinearPixelMap(s).map(values.data(), values.size(), pixels.data());
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(pixels[i], mc::value_to_screen(s, values[i])) << values[i];
  }
  // The maximum of a range lands on the end of the axis.
  EXPECT_EQ(mc::value_to_screen({0, 0.35, 0, 300, true, false}, 0.35), 300);
}

// Exact pixels are the steps of the divided value, also for values on a
// step's edge and a unit in the last place either side of it, far off the
// plot and on spans that no double divides evenly.
TEST(LinearPixelMap, ExactPixelsAreTheStepsOfTheQuotientAtEveryEdge) {
  // Spans include one no double divides evenly (0..0.35), subnormal-sized ones, and one near the
  // top of the double range.
  for (const auto& [minimum, maximum] : std::vector<std::pair<double, double>>{
           {0, 100}, {0, 0.35}, {-1.1, 1.1}, {1e9, 1e9 + 0.001}, {-3e-300, 7e-300}, {-1e307, 1e307}, {0.1, 0.7}}) {
    const mc::AxisScale s = horizontal(minimum, maximum);
    const mc::LinearPixelMap map(s);
    const double span = maximum - minimum;
    int differing = 0;
    // Edges run from five plot widths before the minimum (-2000 / 400) to six widths past it, and
    // each is checked with its neighbouring doubles on either side.
    for (int step = -2000; step <= 2400; ++step) {
      const double edge = minimum + step * (span / 400);
      for (const double v : {std::nextafter(edge, -kInf), edge, std::nextafter(edge, kInf)}) {
        // The pixel is 50 plus the floor of the exact quotient, so on 0..100 the value 25 gives 50
        // + floor(100) = 150.
        const double expected = 50 + std::floor(400 * (v - minimum) / span);
        differing += map.exact_pixel(v) == expected ? 0 : 1;
      }
    }
    EXPECT_EQ(differing, 0) << minimum << " .. " << maximum;
  }
}

// Pixels of many values at once (two at a time where the CPU can) are the
// exact pixels one by one, on and around every step's edge within the band.
TEST(LinearPixelMap, BandPixelsAreTheExactPixels) {
  // The key is there so that band_pixels must read the value through the member pointer rather
  // than from the start of the item.
  struct Item {
    double key;
    double value;
  };
  for (const auto& [minimum, maximum] : std::vector<std::pair<double, double>>{
           {0, 100}, {0, 0.35}, {-1.1, 1.1}, {1e9, 1e9 + 0.001}, {-3e-300, 7e-300}, {-1e307, 1e307}, {0.1, 0.7}}) {
    for (const mc::AxisScale& s :
         {horizontal(minimum, maximum), vertical(minimum, maximum, true), vertical(minimum, maximum, false)}) {
      const mc::LinearPixelMap map(s);
      double low = 0;
      double high = 0;
      // A range too wide for its pixel limits has no band: its values are converted one by one.
      if (!map.band_within(mc::kPixelLimit, &low, &high)) {
        EXPECT_EQ(minimum, -1e307);
        continue;
      }
      const double span = maximum - minimum;
      std::vector<Item> items;
      for (int step = -2000; step <= 2400; ++step) {
        const double edge = minimum + step * (span / 400);
        // Besides each edge and its two neighbours, a value span / 1000 past the edge sits 0.4 of
        // a pixel into the step.
        for (const double v : {std::nextafter(edge, -kInf), edge, std::nextafter(edge, kInf), edge + span / 1000}) {
          // Only values within the band go in, so every item must be converted.
          if (v >= low && v <= high) items.push_back({0, v});
        }
      }
      std::vector<int> pixels(items.size());
      // band_pixels returns how many items it converted; with all items in the band that is all of
      // them.
      ASSERT_EQ(mc::band_pixels(map, items.data(), &Item::value, items.size(), low, high, pixels.data()), items.size());
      int differing = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        differing += pixels[i] == static_cast<int>(map.exact_pixel(items[i].value)) ? 0 : 1;
      }
      EXPECT_EQ(differing, 0) << minimum << " .. " << maximum;
    }
  }
}

// Conversion stops at the first value outside the limits given (below,
// above or NaN), wherever it stands in a pair.
TEST(LinearPixelMap, BandPixelsStopAtTheFirstValueOutsideTheLimits) {
  // An item holding only the value, so the outside value is the whole item.
  struct Item {
    double value;
  };
  const mc::LinearPixelMap map(vertical(-1.1, 1.1, false));
  for (const double outside : {-1.5, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
    for (std::size_t at = 0; at < 7; ++at) {
      std::vector<Item> items;
      // The eight other items hold -0.4, -0.3 and so on up to 0.4, all inside the limits of -1 to
      // 1 given below, with the outside value at index at, from 0 to 6.
      for (std::size_t i = 0; i < 9; ++i) items.push_back({i == at ? outside : 0.1 * static_cast<double>(i) - 0.4});
      std::vector<int> pixels(items.size(), -1);
      // The count returned is the index of the first outside value: one at index 3 leaves three
      // converted.
      EXPECT_EQ(mc::band_pixels(map, items.data(), &Item::value, items.size(), -1.0, 1.0, pixels.data()), at)
          << outside << " at " << at;
      // Only the items before the outside one are checked; the rest of pixels is not compared.
      for (std::size_t i = 0; i < at; ++i) EXPECT_EQ(pixels[i], map.exact_pixel(items[i].value)) << i;
    }
  }
}

// 0, 25, 50 and 100 on a 400- or 300-pixel plot land on whole pixels, so the round trip gives them
// back: 25 goes to 150 and back to 25.
TEST(ScreenToValue, InvertsValueToScreenInEveryOrientation) {
  for (const mc::AxisScale& s :
       {horizontal(0, 100), horizontal(0, 100, true), vertical(0, 100), vertical(0, 100, true)}) {
    for (const double v : {0.0, 25.0, 50.0, 100.0}) {
      EXPECT_DOUBLE_EQ(mc::screen_to_value(s, mc::value_to_screen(s, v)), v)
          << "horizontal " << s.horizontal << " inverted " << s.inverted;
    }
  }
}

// A plot whose ends are both at pixel 50 has no length to divide by, so any pixel gives the
// minimum, 0.
TEST(ScreenToValue, ZeroSpanOrZeroLengthGivesTheMinimum) {
  EXPECT_EQ(mc::screen_to_value(horizontal(5, 5), 300), 5);
  const mc::AxisScale collapsed{0, 10, 50, 50, true, false};
  EXPECT_EQ(mc::screen_to_value(collapsed, 80), 0);
}

// Pixel 450, the plot's end, must give back kMax though the span overflows.
TEST(ScreenToValue, StaysFiniteOnARangeOverAllDoubles) {
  const double v = mc::screen_to_value(horizontal(-kMax, kMax), 450);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_DOUBLE_EQ(v, kMax);
}

struct StepCase {
  const char* name;
  mc::AxisScale scale;
  mc::TickStep expected;
};

class AutomaticTickStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(AutomaticTickStep, ChoosesOneTwoOrFiveTimesAPowerOfTen) {
  const StepCase& c = GetParam();
  // The step passed in comes back whole when the plot is shorter than one spacing, and its 7
  // decimals are kept whenever no step can be found.
  const mc::TickStep step = mc::automatic_tick_step(c.scale, {0.25, 7});
  EXPECT_DOUBLE_EQ(step.step, c.expected.step) << c.name;
  EXPECT_EQ(step.decimals, c.expected.decimals) << c.name;
}

// Each raw step goes up to the next 1, 2 or 5 times a power of ten: 0.625 to 1, 0.035 to 0.05 with
// 2 decimals, 0.0012 to 0.002 with 3; a zero span, a NaN end or no finite step gives step 0.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomaticTickStep,
    ::testing::Values(StepCase{"0..10 on 500 px horizontal: raw 0.625", {0, 10, 0, 500, true, false}, {1, 0}},
                      StepCase{"0..0.35 on 300 px horizontal: raw 0.035", {0, 0.35, 0, 300, true, false}, {0.05, 2}},
                      StepCase{"0..10 on 200 px vertical: raw 1", {0, 10, 200, 0, false, false}, {1, 0}},
                      StepCase{"0..100 on 300 px horizontal: raw 10", {0, 100, 0, 300, true, false}, {10, 0}},
                      StepCase{"0..0.012 on 200 px vertical: raw 0.0012", {0, 0.012, 200, 0, false, false}, {0.002, 3}},
                      StepCase{"0..687.25 on 600 px horizontal", {0, 687.25, 0, 600, true, false}, {50, 0}},
                      StepCase{"reversed range uses the size of the span", {10, 0, 0, 500, true, false}, {1, 0}},
                      StepCase{"huge range", {-1e300, 1e300, 0, 600, true, false}, {1e299, 0}},
                      StepCase{"range over all doubles", {-kMax, kMax, 0, 480, true, false}, {5e307, 0}},
                      StepCase{"no representable step: no ticks", {-kMax, kMax, 0, 30, true, false}, {0, 7}},
                      StepCase{"zero span: step 0, decimals kept", {5, 5, 0, 500, true, false}, {0, 7}},
                      StepCase{"NaN end: no ticks", {0, kNaN, 0, 500, true, false}, {0, 7}},
                      StepCase{"shorter than one spacing keeps the step", {0, 10, 0, 29, true, false}, {0.25, 7}},
                      StepCase{
                          "vertical shorter than one spacing keeps the step", {0, 10, 19, 0, false, false}, {0.25, 7}}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

// Decimals are the digits after the point of the step: 0.05 needs 2 and 0.5 needs 1, while steps
// of 1 and above, such as 2 and 250, need none.
TEST(ManualTickStep, TakesDecimalsFromThePowerOfTen) {
  const struct {
    double step;
    int decimals;
  } cases[] = {{0.05, 2}, {2, 0}, {0.001, 3}, {250, 0}, {0.5, 1}};
  for (const auto& c : cases) {
    const auto step = mc::manual_tick_step(c.step);
    ASSERT_TRUE(step.has_value()) << c.step;
    EXPECT_EQ(step->step, c.step);
    EXPECT_EQ(step->decimals, c.decimals) << c.step;
  }
}

// Negative zero is refused as zero is; each of these gives an empty optional.
TEST(ManualTickStep, RefusesZeroNegativeAndNonFiniteSteps) {
  for (const double step : {0.0, -0.0, -1.0, kNaN, kInf, -kInf}) {
    EXPECT_FALSE(mc::manual_tick_step(step).has_value()) << step;
  }
}

// -7 on a step of 5 gives -5 and 7 gives 10, while 5 is already a multiple; a step of 0 leaves the
// minimum; 1e300 over 1e-300 has a quotient too large for a double yet gives back 1e300; -kMax
// gives -3 * 5e307.
TEST(FirstTick, IsTheSmallestMultipleAtOrAboveTheMinimum) {
  const struct {
    double minimum;
    double step;
    double first;
  } cases[] = {{-7, 5, -5},
               {7, 5, 10},
               {5, 5, 5},
               {0, 0.05, 0},
               {3, 0, 3},
               {0.1, 0.05, 0.1},
               {-0.5, 0.2, -0.4},
               {1e300, 1e-300, 1e300},
               {-kMax, 5e307, -1.5e308}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(mc::first_tick(c.minimum, c.step), c.first) << c.minimum << " step " << c.step;
  }
}

TEST(TickValues, RunFromTheFirstTickUpToTheMaximumIncluded) {
  // Eight values, 0 to 0.35 in steps of 0.05, the maximum included though repeated adding may miss
  // it by a rounding error.
  const std::vector<double> values = mc::tick_values(0, 0.05, 0.35);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(mc::tick_label(values.front(), 2), "0.00");
  EXPECT_EQ(mc::tick_label(values[1], 2), "0.05");
  EXPECT_EQ(mc::tick_label(values.back(), 2), "0.35");
}

TEST(TickValues, AlwaysEndAndStayBounded) {
  // A step of 1e-12 over 0..1 would give 1e12 values, so the count stops at kMaxTickCount; a step
  // of 0 or NaN gives the first value alone.
  EXPECT_EQ(mc::tick_values(0, 1e-12, 1).size(), mc::kMaxTickCount);
  EXPECT_EQ(mc::tick_values(3, 0, 10), std::vector<double>{3});
  EXPECT_EQ(mc::tick_values(3, kNaN, 10), std::vector<double>{3});
  // Steps below the spacing of doubles at this magnitude.
  EXPECT_LT(mc::tick_values(1e16, 0.2, 1e16 + 2).size(), 20u);
  // From -1.5e308 by 5e307: -1.5, -1, -0.5, 0, 0.5, 1 and 1.5 times 1e308, seven values, none
  // overflowing past kMax.
  for (const double v : mc::tick_values(-1.5e308, 5e307, kMax)) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(mc::tick_values(-1.5e308, 5e307, kMax).size(), 7u);
  // The first value stands even when it lies above the maximum.
  EXPECT_EQ(mc::tick_values(10, 5, 7), std::vector<double>{10});
}

TEST(TickLabel, FixedNotationWithTheAxisDecimals) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{0.05, 2, "0.05"},    {10, 0, "10"},   {0.35000000000000003, 2, "0.35"},   {-5, 0, "-5"},
               {-0.006, 2, "-0.01"}, {2.5, 1, "2.5"}, {1e20, 0, "100000000000000000000"}, {0.1, 3, "0.100"}};
  for (const auto& c : cases) EXPECT_EQ(mc::tick_label(c.value, c.decimals), c.text) << c.value;
}

// Negative values that round to zero, such as -0.004 at 2 decimals or -0.4 at none, are written
// without a sign.
TEST(TickLabel, NeverShowsMinusZero) {
  for (const double v : {-0.0, -1e-17, -0.004, -5.551115123125783e-17}) {
    EXPECT_EQ(mc::tick_label(v, 2), "0.00") << v;
  }
  EXPECT_EQ(mc::tick_label(-0.4, 0), "0");
}

TEST(TickLabel, IgnoresTheProcessLocale) {
  // A German numeric locale writes a comma for the decimal point; the test is skipped where the
  // locale is missing.
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) GTEST_SKIP() << "no German locale on this machine";
  EXPECT_EQ(mc::tick_label(0.5, 1), "0.5");
  // The locale is put back to "C" after the check, since a failed EXPECT does not end the test.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(BetweenTicks, IsTheMiddleOfTheIntervalHoldingTheValue) {
  EXPECT_DOUBLE_EQ(mc::between_ticks_value(0, 1), 0.5);
  EXPECT_DOUBLE_EQ(mc::between_ticks_value(2.999, 1), 2.5);
  EXPECT_DOUBLE_EQ(mc::between_ticks_value(3, 1), 3.5);
  EXPECT_DOUBLE_EQ(mc::between_ticks_value(-1, 1), -0.5);
  EXPECT_DOUBLE_EQ(mc::between_ticks_value(7, 0), 7);
}

TEST(ScrollMetrics, OneStepIsATenthOfTheVisibleSpan) {
  // Viewing 10 of 0..100 makes one step 1, so 100 steps; a view starting at 50 stands at step 50.
  EXPECT_EQ(mc::scroll_metrics(0, 10, 0, 100), (mc::ScrollMetrics{100, 0}));
  EXPECT_EQ(mc::scroll_metrics(50, 60, 0, 100), (mc::ScrollMetrics{100, 50}));
  // With no visible span or no full span the metrics fall back to 1 and 1.
  EXPECT_EQ(mc::scroll_metrics(5, 5, 0, 100), (mc::ScrollMetrics{1, 1}));
  EXPECT_EQ(mc::scroll_metrics(0, 10, 3, 3), (mc::ScrollMetrics{1, 1}));
  // A deep zoom into a wide range saturates instead of overflowing.
  EXPECT_EQ(mc::scroll_metrics(0, 1e-12, 0, 1e6).steps, 1'000'000'000);
}

}  // namespace
