// Speed planning with plain numbers: the per-axis limit, the single-move
// speed and the vector shrink loop, including inputs that must not keep the
// loop running.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "case_name.h"
#include "speed_planning.h"

namespace movaris::testing {
namespace {

using sdk::AxisProfile;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The machine of the worked examples: T = 0.2 s, V = 100 mm/s, F = 10 %.
constexpr AxisProfile kAxis{0.2, 100.0, 10};

// One row: the axis profile (T, V, floor percent), a travel distance in mm and the limit in mm/s
// that axis_speed_limit must return.
struct LimitCase {
  const char* what;
  AxisProfile axis;
  double distance;
  double limit;
};

class AxisLimitTest : public ::testing::TestWithParam<LimitCase> {};

// The expected values fit a raw limit of 0.66 x distance / T, raised to F % of V and then capped
// at V. Worked: 10 mm with T = 0.2 gives 6.6 / 0.2 = 33, which lies between 10 and 100.
TEST_P(AxisLimitTest, LimitFollowsDistanceCapAndFloor) {
  const LimitCase& c = GetParam();
  EXPECT_DOUBLE_EQ(sdk::axis_speed_limit(c.axis, c.distance), c.limit) << c.what;
}

// The floor is applied after the cap: with F = 150, 0.5 mm gives 1.65, which is raised to 150 % of
// 100, above V. With F = 0 and no distance the limit is 0.
INSTANTIATE_TEST_SUITE_P(Cases, AxisLimitTest,
                         ::testing::Values(LimitCase{"0.5 mm: 1.65 is below the floor of 10", kAxis, 0.5, 10.0},
                                           LimitCase{"100 mm: 330 is capped at V", kAxis, 100.0, 100.0},
                                           LimitCase{"between floor and cap", kAxis, 10.0, 33.0},
                                           LimitCase{"T below 0.01 s counts as 0.01 s", AxisProfile{0.001, 100.0, 0},
                                                     0.1, 6.6},
                                           LimitCase{"no floor, no distance", AxisProfile{0.2, 100.0, 0}, 0.0, 0.0},
                                           LimitCase{"a floor above 100 % lifts the limit over V",
                                                     AxisProfile{0.2, 100.0, 150}, 0.5, 150.0}),
                         CaseName());

// Values at or below 0.01 s, including zero and negatives, come back as exactly 0.01. Larger times
// pass through unchanged.
TEST(AxisLimit, RaisesTooShortAccelerationTimes) {
  EXPECT_EQ(sdk::effective_accel_time(0.0), 0.01);
  EXPECT_EQ(sdk::effective_accel_time(-3.0), 0.01);
  EXPECT_EQ(sdk::effective_accel_time(0.01), 0.01);
  EXPECT_EQ(sdk::effective_accel_time(0.25), 0.25);
}

// The result is the smaller of the requested speed and the axis limit. 0.5 mm limits 50 to the
// floor of 10, but a request of 4 stays 4 because the floor never raises a request.
TEST(SingleMoveSpeed, RequestedSpeedIsLimitedButNeverRaised) {
  EXPECT_DOUBLE_EQ(sdk::single_move_speed(kAxis, 0.5, 50.0), 10.0);
  EXPECT_DOUBLE_EQ(sdk::single_move_speed(kAxis, 100.0, 50.0), 50.0);
  EXPECT_DOUBLE_EQ(sdk::single_move_speed(kAxis, 100.0, 500.0), 100.0);
  EXPECT_DOUBLE_EQ(sdk::single_move_speed(kAxis, 0.5, 4.0), 4.0);
}

// Any request above 2000, infinity included, becomes 2000; smaller requests are returned as they
// are.
TEST(VectorSpeed, RequestedSpeedIsCappedAt2000) {
  EXPECT_EQ(sdk::capped_vector_speed(2500.0), 2000.0);
  EXPECT_EQ(sdk::capped_vector_speed(kInf), 2000.0);
  EXPECT_EQ(sdk::capped_vector_speed(150.0), 150.0);
}

TEST(VectorSpeed, ThreeByFourMillimetresShrinkUntilBothSharesFit) {
  // L(X, 3) = max(9.9, floor 10) = 10, L(Y, 4) = 13.2; shares 0.6 and 0.8, so
  // s may be at most 16.5. 2000 x 0.9^45 = 17.46 is too fast, 2000 x 0.9^46 fits.
  const double distances[] = {3.0, 4.0};
  const double limits[] = {sdk::axis_speed_limit(kAxis, 3.0), sdk::axis_speed_limit(kAxis, 4.0)};
  const double s = sdk::vector_speed(distances, limits, sdk::capped_vector_speed(2500.0));
  // 2000 x 0.9^46 = 15.7103..., the first step of the 0.9 shrink at which the Y share 0.8 x s is
  // at most 13.2.
  EXPECT_DOUBLE_EQ(s, 15.7103344225579);
  // These two checks pin the exact step: the Y share fits at s but not one step earlier at s /
  // 0.9, which is 17.46.
  EXPECT_LE(0.8 * s, 13.2);
  EXPECT_GT(0.8 * s / 0.9, 13.2);
}

// Shares 0.6 x 50 = 30 and 0.8 x 50 = 40 already fit limits of 100, so the loop must not shrink at
// all.
TEST(VectorSpeed, FastEnoughMoveKeepsItsSpeed) {
  const double distances[] = {30.0, 40.0};
  const double limits[] = {100.0, 100.0};
  EXPECT_EQ(sdk::vector_speed(distances, limits, 50.0), 50.0);
}

TEST(VectorSpeed, EachAxisIsBoundByAtLeastOneMillimetrePerSecond) {
  // Limits of 0 still allow 1 mm/s per axis; distances below 0.01 count as
  // 0.01, so three idle axes share the vector equally: s x 1/sqrt(3) <= 1.
  const double distances[] = {0.001, 0.002, 0.0};
  const double limits[] = {0.0, 0.0, 0.0};
  const double s = sdk::vector_speed(distances, limits, 2000.0);
  // Each axis gets share 0.01 / (0.01 x sqrt 3) = 1/sqrt 3 of s, so s may be at most sqrt 3, about
  // 1.73 mm/s.
  EXPECT_LE(s / std::sqrt(3.0), 1.0);
  // The previous step, s / 0.9, must still have been too fast, so the loop stopped at the first
  // speed that fit.
  EXPECT_GT(s / 0.9 / std::sqrt(3.0), 1.0);
}

// One input that could keep the shrink loop from ending: the axis distances, their limits and the
// requested starting speed s0.
struct EndingCase {
  const char* what;
  std::vector<double> distances;
  std::vector<double> limits;
  double s0;
};

class VectorSpeedEndsTest : public ::testing::TestWithParam<EndingCase> {};

// Only two things are checked for these inputs: the loop returns, and it returns no more than s0.
// No particular speed is required.
TEST_P(VectorSpeedEndsTest, LoopEndsWithASpeedNoFasterThanRequested) {
  const EndingCase& c = GetParam();
  const double s = sdk::vector_speed(c.distances, c.limits, c.s0);
  // Comparisons with NaN are always false, so a NaN request is checked for a NaN result instead of
  // through EXPECT_LE.
  if (std::isnan(c.s0)) {
    EXPECT_TRUE(std::isnan(s)) << c.what;
  } else {
    EXPECT_LE(s, c.s0) << c.what;
  }
}

// The rows cover values that make share tests never pass: NaN, infinity, 1e200 squared overflowing
// to infinity, negative limits, negative or NaN requests, and an empty axis list.
INSTANTIATE_TEST_SUITE_P(Inputs, VectorSpeedEndsTest,
                         ::testing::Values(EndingCase{"limits not a number", {3.0, 4.0}, {kNaN, kNaN}, 2000.0},
                                           EndingCase{"distances not a number", {kNaN, 4.0}, {10.0, 10.0}, 2000.0},
                                           EndingCase{"infinite distance", {kInf, 4.0}, {10.0, 10.0}, 2000.0},
                                           EndingCase{
                                               "distances whose squares overflow", {1e200, 1e200}, {1.0, 1.0}, 2000.0},
                                           EndingCase{"infinite limits", {3.0, 4.0}, {kInf, kInf}, 2000.0},
                                           EndingCase{"negative limits", {3.0, 4.0}, {-5.0, -5.0}, 2000.0},
                                           EndingCase{"huge requested speed", {3.0, 4.0}, {1.0, 1.0}, 1e300},
                                           EndingCase{"negative requested speed", {3.0, 4.0}, {1.0, 1.0}, -50.0},
                                           EndingCase{"requested speed not a number", {3.0, 4.0}, {1.0, 1.0}, kNaN},
                                           EndingCase{"no axes", {}, {}, 2000.0}),
                         CaseName());

}  // namespace
}  // namespace movaris::testing
