// Date-time axis: OLE dates, calendar-month steps, the automatic unit and
// multiplier table, the tick grid, refused steps, C-locale labels, ticks
// of an axis laid out on a chart and a render.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "series_test_support.h"

namespace mc = movaris::chart;

namespace {

// Builds an OLE date from calendar parts and records a failure naming the parts if they are
// refused; the NaN it then returns makes every later check on that value fail instead of passing
// on a made-up date.
double date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  const std::optional<double> value = mc::ole_date(y, mo, d, h, mi, s);
  EXPECT_TRUE(value.has_value()) << y << "-" << mo << "-" << d;
  return value.value_or(std::nan(""));
}

// Formats down to the second so that comparisons show whether a result was rounded or clamped, not
// just which day it falls on.
std::string iso(double value) { return mc::format_ole_date(value, "%Y-%m-%d %H:%M:%S"); }

// The cases show the integer part as a day count from 30 December 1899 and the fraction as the
// time of day. For example, 2.5 is two days on at noon. Below zero this differs from a plain
// floor: -1.25 reads as 29 December at 06:00, where floor(-1.25) = -2 with fraction 0.75 would
// give 28 December at 18:00.
TEST(OleDate, DaysSinceTheEpochWithTheTimeOfDayAsFraction) {
  const struct {
    double value;
    mc::DateTimeParts parts;
  } cases[] = {
      {0.0, {1899, 12, 30, 0, 0, 0}},
      {1.0, {1899, 12, 31, 0, 0, 0}},
      {2.5, {1900, 1, 1, 12, 0, 0}},
      {36526.0, {2000, 1, 1, 0, 0, 0}},
      {43831.75, {2020, 1, 1, 18, 0, 0}},
      // Before the epoch the fraction still runs forward through the day.
      {-1.25, {1899, 12, 29, 6, 0, 0}},
      {-0.25, {1899, 12, 30, 6, 0, 0}},
      // Rounded to the second, into the next day where it must.
      {36526.0 + 59.4 / 86400, {2000, 1, 1, 0, 0, 59}},
      {36526.0 + 86399.6 / 86400, {2000, 1, 2, 0, 0, 0}},
      {-1.0 - 86399.6 / 86400, {1899, 12, 30, 0, 0, 0}},
      {mc::kOleDateMinimum, {100, 1, 1, 0, 0, 0}},
      {2958465.5, {9999, 12, 31, 12, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::optional<mc::DateTimeParts> parts = mc::ole_to_parts(c.value);
    ASSERT_TRUE(parts.has_value()) << c.value;
    EXPECT_EQ(*parts, c.parts) << c.value;
  }
  // One below the minimum and the limit itself are both refused, so the accepted range includes
  // kOleDateMinimum and excludes kOleDateLimit. NaN, infinity and magnitudes near 1e300 give no
  // parts rather than a wrapped date.
  for (const double invalid : {std::nan(""), std::numeric_limits<double>::infinity(), mc::kOleDateMinimum - 1,
                               mc::kOleDateLimit, 1e300, -1e300}) {
    EXPECT_FALSE(mc::ole_to_parts(invalid).has_value()) << invalid;
  }
}

// The inverse of ole_to_parts. Years outside 100 to 9999, month 0 or 13, day 31 of April, 29
// February of a common year, hour 24, minute 60 and a negative second are all refused.
TEST(OleDate, CalendarPartsGiveTheDateOrNothing) {
  EXPECT_EQ(mc::ole_date(2000, 1, 1), 36526.0);
  EXPECT_EQ(mc::ole_date(1899, 12, 29, 6), -1.25);
  // 36526 for 1 January, plus 31 days of January and 28 of February, gives 36585 for 29 February.
  // Eighteen hours adds 0.75.
  EXPECT_EQ(mc::ole_date(2000, 2, 29, 18), 36585.75);
  const int invalid[][6] = {{2001, 2, 29, 0, 0, 0}, {2000, 13, 1, 0, 0, 0}, {2000, 0, 1, 0, 0, 0},
                            {2000, 1, 1, 24, 0, 0}, {2000, 1, 1, 0, 60, 0}, {2000, 1, 1, 0, 0, -1},
                            {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2000, 4, 31, 0, 0, 0}};
  for (const auto& p : invalid) {
    EXPECT_FALSE(mc::ole_date(p[0], p[1], p[2], p[3], p[4], p[5]).has_value()) << p[0] << "-" << p[1] << "-" << p[2];
  }
}

// Adding months changes only the year and month. When the target month is shorter, the day is
// clamped to that month's last day, so 31 January plus one month is 29 February in 2000 and 28
// February in 2001.
TEST(OleDate, MonthStepsKeepTheDayAndTheTimeOfDay) {
  const struct {
    double from;
    long long months;
    const char* to;
  } cases[] = {
      {date(2020, 3, 15, 10, 30), -3, "2019-12-15 10:30:00"},
      {date(2019, 12, 1), 1, "2020-01-01 00:00:00"},
      {date(2000, 5, 31, 23, 59, 59), -13, "1999-04-30 23:59:59"},  // no 31 April: its last day
      {date(2000, 1, 31), 1, "2000-02-29 00:00:00"},
      {date(2001, 1, 31), 1, "2001-02-28 00:00:00"},
      {date(2000, 1, 1), 24, "2002-01-01 00:00:00"},
      {date(1899, 12, 29, 6), 1, "1900-01-29 06:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(iso(mc::add_months(c.from, c.months)), c.to) << iso(c.from);
  // Stepping past December 9999 or before January 100 gives NaN, as do a NaN start and the most
  // negative count.
  EXPECT_TRUE(std::isnan(mc::add_months(date(9999, 12, 1), 1)));
  EXPECT_TRUE(std::isnan(mc::add_months(date(100, 1, 1), -1)));
  EXPECT_TRUE(std::isnan(mc::add_months(std::nan(""), 1)));
  EXPECT_TRUE(std::isnan(mc::add_months(date(2000, 1, 1), std::numeric_limits<long long>::min())));
}

// Labels use strftime-style codes in the C locale. %j counts the day of the year, so 1 March 2000
// is 31 + 29 + 1 = 061 in that leap year. An empty format and an unrepresentable date both give an
// empty label, and a 5000-character result comes back whole.
TEST(OleDate, FormatsInTheCLocale) {
  const double d = date(2000, 3, 1, 7, 5, 9);
  EXPECT_EQ(mc::format_ole_date(d, "%d %b"), "01 Mar");
  EXPECT_EQ(mc::format_ole_date(d, "%b %Y"), "Mar 2000");
  EXPECT_EQ(mc::format_ole_date(d, "%H:%M:%S"), "07:05:09");
  EXPECT_EQ(mc::format_ole_date(d, "%A %j"), "Wednesday 061");
  EXPECT_EQ(mc::format_ole_date(d, ""), "");
  EXPECT_EQ(mc::format_ole_date(1e300, "%Y"), "") << "no date, no label";
  EXPECT_EQ(mc::format_ole_date(d, std::string(5000, 'x')), std::string(5000, 'x')) << "long labels fit";
}

TEST(OleDate, FormatIgnoresTheProcessLocale) {
  // Skips where the locale is not installed. In that case setlocale has changed nothing, so
  // nothing needs restoring.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (german == nullptr) GTEST_SKIP() << "no German locale on this machine";
  // Even with a German process locale the month abbreviation stays the C locale's Mar.
  EXPECT_EQ(mc::format_ole_date(date(2000, 3, 1), "%d %b %Y"), "01 Mar 2000");
  // Restores the C locale so that later tests are not affected. The EXPECT above does not return
  // early, so this line always runs once the locale was set.
  std::setlocale(LC_ALL, "C");
}

// A horizontal axis of `length` pixels (vertical when `horizontal` is false)
// over `span_days` from 1 January 2000.
mc::AxisScale scale(double span_days, int length, bool horizontal = true) {
  // 36526 is 1 January 2000, as the OleDate cases establish.
  const double start = 36526.0;
  if (horizontal) return {start, start + span_days, 0, length, true, false};
  // A vertical scale runs from `length` down to 0, so its end minus start is negative.
  return {start, start + span_days, length, 0, false, false};
}

// Each row fixes the step chosen for one span on one pixel length, and the label format that the
// chosen unit selects. The second argument is the unit that comes back when there is no usable
// span.
TEST(DateTimeStep, AutomaticUnitAndMultiplierTable) {
  // OLE dates count days, so a second, a minute and an hour are written as fractions of a day.
  constexpr double s = 1.0 / 86400;
  constexpr double mi = 60 * s;
  constexpr double h = 60 * mi;
  const struct {
    mc::AxisScale scale;
    mc::DateTimeStep step;
    const char* format;
  } cases[] = {
      // Ten minutes: one minute per tick on 600 pixels, two on 300, five on 120.
      {scale(10 * mi, 600), {mc::kMinuteUnit, 2}, "%H:%M"},
      {scale(10 * mi, 300), {mc::kMinuteUnit, 2}, "%H:%M"},
      {scale(10 * mi, 120), {mc::kMinuteUnit, 5}, "%H:%M"},
      {scale(10 * mi, 200, false), {mc::kMinuteUnit, 2}, "%H:%M"},  // vertical: 20 pixels a tick
      {scale(10 * mi, 30), {mc::kMinuteUnit, 10}, "%H:%M"},         // shorter than a tick: one tick
      {scale(10 * s, 600), {mc::kSecondUnit, 1}, "%H:%M:%S"},
      {scale(40 * s, 600), {mc::kSecondUnit, 5}, "%H:%M:%S"},
      {scale(100 * s, 600), {mc::kSecondUnit, 10}, "%H:%M:%S"},
      {scale(250 * s, 600), {mc::kSecondUnit, 30}, "%H:%M:%S"},
      {scale(450 * s, 600), {mc::kMinuteUnit, 1}, "%H:%M"},
      {scale(290 * mi, 600), {mc::kMinuteUnit, 30}, "%H:%M"},
      {scale(450 * mi, 600), {mc::kHourUnit, 1}, "%H:00"},
      {scale(20 * h, 600), {mc::kHourUnit, 2}, "%H:00"},
      {scale(50 * h, 600), {mc::kHourUnit, 6}, "%H:00"},
      {scale(100 * h, 600), {mc::kHourUnit, 12}, "%H:00"},
      {scale(180 * h, 600), {mc::kDayUnit, 1}, "%d %b"},
      {scale(20, 600), {mc::kDayUnit, 2}, "%d %b"},
      {scale(50, 600), {mc::kDayUnit, 7}, "%d %b"},
      {scale(200, 600), {mc::kMonthUnit, 1}, "%b %Y"},
      // A year: 36.5 days per tick.
      {scale(365, 600), {mc::kMonthUnit, 2}, "%b %Y"},
      {scale(1000, 600), {mc::kMonthUnit, 4}, "%b %Y"},
      {scale(1500, 600), {mc::kMonthUnit, 6}, "%b %Y"},
      {scale(2000, 600), {mc::kYearUnit, 1}, "%Y"},
      {scale(3650 * 3, 600), {mc::kYearUnit, 4}, "%Y"},
  };
  for (const auto& c : cases) {
    const mc::DateTimeStep step = mc::automatic_date_time_step(c.scale, mc::kDayUnit);
    // Prints the span in days and the pixel length so that a failing row can be identified.
    EXPECT_EQ(step, c.step) << "span " << c.scale.maximum - c.scale.minimum << " on " << c.scale.end - c.scale.start;
    EXPECT_EQ(mc::automatic_date_time_format(step.unit), c.format);
  }
  // No span: the unit stays, one unit per tick.
  EXPECT_EQ(mc::automatic_date_time_step(scale(0, 600), mc::kHourUnit), (mc::DateTimeStep{mc::kHourUnit, 1}));
  mc::AxisScale nan_range = scale(1, 600);
  nan_range.maximum = std::nan("");
  // A NaN maximum is treated like an empty span: the given unit comes back with multiplier 1.
  EXPECT_EQ(mc::automatic_date_time_step(nan_range, mc::kHourUnit), (mc::DateTimeStep{mc::kHourUnit, 1}));
}

// The tick lies a whole number of steps from the reference, rounded toward the reference. For
// example, 20 January at 15:00 is 19.6 days after 1 January, so two 7-day steps give 15 January.
// With a reference of 1 January at 03:00 and 6-hour steps, 2 January at 01:00 is 22 hours on;
// three steps (18 hours) give 1 January at 21:00. In 1995, 4.3 years before 2000, two 2-year steps
// give 1996.
TEST(DateTimeStep, GridTicksLieWholeStepsFromTheReferenceTowardIt) {
  const double reference = date(2000, 1, 1);
  const struct {
    double value;
    mc::DateTimeStep step;
    double reference;
    const char* tick;
  } cases[] = {
      {date(2000, 1, 1, 0, 7, 30), {mc::kMinuteUnit, 2}, reference, "2000-01-01 00:06:00"},
      {date(2000, 1, 1, 0, 6), {mc::kMinuteUnit, 2}, reference, "2000-01-01 00:06:00"},
      // Before the reference the tick lies at or after the value.
      {date(1999, 12, 31, 23, 52, 30), {mc::kMinuteUnit, 5}, reference, "1999-12-31 23:55:00"},
      {date(2000, 1, 1, 0, 0, 59), {mc::kSecondUnit, 30}, reference, "2000-01-01 00:00:30"},
      {date(2000, 1, 20, 15), {mc::kDayUnit, 7}, reference, "2000-01-15 00:00:00"},
      {date(2000, 1, 2, 1), {mc::kHourUnit, 6}, date(2000, 1, 1, 3), "2000-01-01 21:00:00"},
      {date(2000, 3, 17, 12), {mc::kMonthUnit, 2}, reference, "2000-03-01 00:00:00"},
      {date(2000, 2, 10), {mc::kMonthUnit, 2}, reference, "2000-01-01 00:00:00"},
      {date(2003, 7, 1), {mc::kYearUnit, 2}, reference, "2002-01-01 00:00:00"},
      {date(1995, 5, 5), {mc::kYearUnit, 2}, reference, "1996-01-01 00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iso(mc::date_time_grid_tick(c.value, c.reference, c.step)), c.tick) << iso(c.value);
  }
}

// A multiplier of zero or below, or a unit code of -1 or 6, is refused by the validity check. Both
// grid and step arithmetic then give NaN.
TEST(DateTimeStep, AMultiplierAtOrBelowZeroIsRefused) {
  for (const mc::DateTimeStep bad : {mc::DateTimeStep{mc::kMinuteUnit, 0}, mc::DateTimeStep{mc::kMonthUnit, -2},
                                     mc::DateTimeStep{-1, 1}, mc::DateTimeStep{6, 1}}) {
    EXPECT_FALSE(mc::is_valid_date_time_step(bad));
    EXPECT_TRUE(std::isnan(mc::date_time_grid_tick(date(2000, 5, 5), date(2000, 1, 1), bad)));
    EXPECT_TRUE(std::isnan(mc::add_date_time_steps(date(2000, 5, 5), bad, 1)));
  }
  // Counts that leave the accepted dates give no date rather than an overflow.
  for (const int unit : {mc::kSecondUnit, mc::kDayUnit, mc::kMonthUnit, mc::kYearUnit}) {
    for (const long long count : {std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()}) {
      // 1000 times the largest or smallest long long would overflow integer arithmetic; the result
      // must be NaN instead.
      EXPECT_TRUE(std::isnan(mc::add_date_time_steps(date(2000, 1, 1), {unit, 1000}, count))) << unit;
    }
  }
  // Three 5-hour steps backward from midnight is -15 hours, landing on 31 December at 09:00.
  EXPECT_EQ(iso(mc::add_date_time_steps(date(2000, 1, 1), {mc::kHourUnit, 5}, -3)), "1999-12-31 09:00:00");

  mc::CChartDateTimeAxis axis;
  ASSERT_TRUE(axis.set_tick_increment(false, mc::kHourUnit, 3));
  EXPECT_FALSE(axis.set_tick_increment(false, mc::kMinuteUnit, 0));
  EXPECT_FALSE(axis.set_tick_increment(false, mc::kMinuteUnit, -5));
  EXPECT_FALSE(axis.set_tick_increment(false, 9, 1));
  // Each refused set_tick_increment returns false and leaves the earlier manual step and the
  // manual mode untouched.
  EXPECT_EQ(axis.tick_step(), (mc::DateTimeStep{mc::kHourUnit, 3})) << "a refused step changes nothing";
  EXPECT_FALSE(axis.automatic_tick_step());
  // With automatic set, the unit and multiplier are not checked, so 0 and 0 are accepted.
  EXPECT_TRUE(axis.set_tick_increment(true, 0, 0)) << "automatic ignores unit and multiplier";
  EXPECT_TRUE(axis.automatic_tick_step());
}

class DateTimeAxis : public ::testing::Test {
 protected:
  // A bottom axis 600 pixels long.
  void SetUp() override {
    axis = chart.add_date_time_axis(mc::kBottomAxis);
    axis->set_axis_rect({0, 0, 700, 400}, {0, 0, 600, 300});
  }
  // Ticks must be refreshed after any change of range, step or format, because tick_values and
  // tick_label read what refresh_ticks last computed.
  std::vector<std::string> labels() {
    axis->refresh_ticks();
    std::vector<std::string> result;
    for (const double v : axis->tick_values()) result.push_back(axis->tick_label(v));
    return result;
  }
  mc::CChartWindow chart;
  mc::CChartDateTimeAxis* axis = nullptr;
};

TEST_F(DateTimeAxis, TicksAndLabelsFollowTheRangeUnlessSetByHand) {
  axis->set_range(date(2000, 1, 1), date(2000, 1, 1, 0, 10));
  // Both ends of the ten-minute range get a tick, so 2-minute steps give six labels.
  EXPECT_EQ(labels(), (std::vector<std::string>{"00:00", "00:02", "00:04", "00:06", "00:08", "00:10"}));
  EXPECT_EQ(axis->tick_format(), "%H:%M");
  axis->set_tick_increment(false, mc::kMinuteUnit, 5);
  EXPECT_EQ(labels(), (std::vector<std::string>{"00:00", "00:05", "00:10"}));
  axis->set_tick_format(false, "%M'");
  EXPECT_EQ(labels(), (std::vector<std::string>{"00'", "05'", "10'"}));
  // An empty format together with automatic mode hands the format back to the unit, as the month
  // labels below show.
  axis->set_tick_format(true, "");
  axis->set_tick_increment(true, 0, 0);
  axis->set_range(date(2000, 1, 15), date(2000, 12, 20));
  // With a range from 15 January to 20 December, the automatic step is two months. The first label
  // still reads Jan 2000 although the range opens mid-month.
  EXPECT_EQ(labels(),
            (std::vector<std::string>{"Jan 2000", "Mar 2000", "May 2000", "Jul 2000", "Sep 2000", "Nov 2000"}));
  // A reference off the first of the month moves the grid with it.
  ASSERT_TRUE(axis->set_reference_tick(date(2000, 1, 10)));
  EXPECT_EQ(labels().front(), "Jan 2000");
  EXPECT_EQ(mc::format_ole_date(axis->first_tick(), "%d %b"), "10 Jan");
  // NaN and 1e9 lie outside the accepted dates, so both are refused and the 10 January reference
  // is kept.
  EXPECT_FALSE(axis->set_reference_tick(std::nan("")));
  EXPECT_FALSE(axis->set_reference_tick(1e9));
  EXPECT_EQ(axis->reference_tick(), date(2000, 1, 10));
}

TEST_F(DateTimeAxis, LabelsBetweenTicksStandInTheMiddleOfTheirInterval) {
  axis->set_tick_increment(false, mc::kMonthUnit, 1);
  axis->set_range(date(2000, 1, 15), date(2000, 6, 15));
  axis->set_labels_between_ticks(true);
  axis->refresh_ticks();
  // With labels between ticks, a range opening on 15 January starts its month ticks at 1 December.
  // That way the January interval has ticks on both sides.
  EXPECT_EQ(iso(axis->first_tick_value()), "1999-12-01 00:00:00") << "months start one interval earlier";
  const int jan = axis->value_to_screen(date(2000, 1, 1));
  const int feb = axis->value_to_screen(date(2000, 2, 1));
  // Any date inside January places its label halfway between the January and February tick pixels,
  // using integer halving of the gap.
  EXPECT_EQ(axis->label_screen_position(date(2000, 1, 20)), jan + (feb - jan) / 2);
  EXPECT_EQ(axis->value_to_pixel(date(2000, 1, 3)), jan + (feb - jan) / 2);
  axis->set_tick_increment(false, mc::kDayUnit, 1);
  axis->refresh_ticks();
  // For the day unit the first tick value is the same as the first grid tick.
  EXPECT_EQ(axis->first_tick_value(), axis->first_tick()) << "smaller units keep their first tick";
}

TEST_F(DateTimeAxis, ARangeOutsideTheDatesGivesNoTicks) {
  // The whole range lies before the first accepted date, so there are no ticks and the largest
  // label extent is zero.
  axis->set_range(-1e7, -1e7 + 100);
  axis->refresh_ticks();
  EXPECT_TRUE(axis->tick_values().empty());
  EXPECT_EQ(axis->largest_label_extent(), QSize(0, 0));
  // A range running into the last date ends its ticks there.
  axis->set_range(mc::kOleDateLimit - 400, mc::kOleDateLimit + 400);
  axis->refresh_ticks();
  const std::vector<double> ticks = axis->tick_values();
  ASSERT_FALSE(ticks.empty());
  EXPECT_LT(ticks.size(), 40u);
  // Every four months, the last in the last year there is.
  EXPECT_EQ(axis->tick_step(), (mc::DateTimeStep{mc::kMonthUnit, 4}));
  // With four-month steps the months run January, May and September. The tick after September 9999
  // would fall in January 10000, past the limit.
  EXPECT_EQ(axis->tick_label(ticks.back()), "Sep 9999");
}

TEST(DateTimeRender, ADayOfReadingsOnADateTimeAxis) {
  mc::CChartWindow chart;
  chart_test::show_for_render(chart, 640, 300);
  mc::CChartDateTimeAxis* time = chart.add_date_time_axis(mc::kBottomAxis);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(0, 30);
  time->set_range(date(2024, 5, 6), date(2024, 5, 7));
  mc::CChartLineSerie* line = chart.add_line_series(false, false);
  // 97 readings every 15 minutes cover both midnights. The values trace one sine period between 5
  // and 25, inside the 0 to 30 left axis.
  for (int quarter = 0; quarter <= 96; ++quarter) {
    line->add_point(date(2024, 5, 6) + quarter / 96.0, 15 + 10 * std::sin(quarter / 96.0 * 2 * M_PI));
  }
  chart.redraw();
  const QImage image = chart.grab().toImage();
  chart_test::save_screenshot(image, "chart-date-time-axis.png");

  EXPECT_EQ(time->tick_step().unit, mc::kHourUnit);
  EXPECT_EQ(time->tick_format(), "%H:00");
  const mc::ChartRect r = time->axis_rect();
  int marks = 0;
  for (const double v : time->tick_values()) {
    // Ticks whose pixel falls outside the axis's start and end pixels have no mark to check, so
    // they are skipped and not counted.
    const int p = time->value_to_screen(v);
    if (p < time->start_pixel() || p > time->end_pixel()) continue;
    // A tick mark is expected as a black pixel two rows below the top of the axis rectangle, at
    // the tick's position.
    EXPECT_EQ(chart_test::pixel(image, p, r.top + 2), 0x000000u) << time->tick_label(v);
    ++marks;
  }
  // 24 hours at two-hour steps give 12 intervals, so there are 13 marks counting both midnights.
  EXPECT_EQ(marks, 13) << "00:00 to the next midnight, every two hours";
  // Reading 48 is noon, the middle of the series, where the line is expected in colour 0x0000FF.
  EXPECT_TRUE(chart_test::colour_near(image, line->point_screen_position(48), 0x0000FF));
}

}  // namespace
