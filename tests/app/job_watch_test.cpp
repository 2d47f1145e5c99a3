// The long-job rule without a controller: which look at the controller ends a
// wait and why, the bound from travel and speed, and the machine's travel
// from soft limits that describe one (never from opened ones).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "movaris/protocol/status_bits.h"
#include "tunewright/job_watch.h"

namespace tunewright {
namespace {

namespace proto = movaris::protocol;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// The status bits the cases combine; a look passes one status word per axis, X at index 0, Y at 1,
// Z at 2.
constexpr int kComplete = proto::axis_status::kMotionComplete;
constexpr int kPositive = proto::axis_status::kPositiveLimit;
constexpr int kNegative = proto::axis_status::kNegativeLimit;
constexpr int kFollowing = proto::axis_status::kFollowingError;

using Status = std::array<int, 4>;

// Reduces a possible end to its reason so EXPECT_EQ can compare it with the case's expected
// reason; no end gives nullopt.
std::optional<JobEndReason> reason_of(const std::optional<JobEnd>& end) {
  return end ? std::optional(end->reason) : std::nullopt;
}

// One look at the controller: the four status words, the error code read (nullopt: none read), the
// moment of the look, and the reason that look must end the wait with, if any.
struct LookCase {
  const char* name;
  int direction;  // of the watched axis Y
  Status status;
  std::optional<int> error_code;
  milliseconds at;  // since the watch began; its bound is 10 s
  std::optional<JobEndReason> ends;
  int axis = -1;  // of the end, when it names one
};

class Look : public ::testing::TestWithParam<LookCase> {};

TEST_P(Look, EndsTheWaitForItsReasonOnly) {
  const LookCase& c = GetParam();
  JobWatch watch;
  // Y travels; the standing error 7 was there before the job began.
  watch.watch(1, c.direction, 10s, 1000ms, 7);
  // The watch began at 1000 ms, so c.at counts from there: at 9999 ms the 10 s bound has not run
  // out, at exactly 10 s it has.
  const std::optional<JobEnd> end = watch.check(c.status, c.error_code, 1000ms + c.at);
  EXPECT_EQ(reason_of(end), c.ends);
  // A look that ends nothing has no end fields to check.
  if (!end) return;
  if (c.axis >= 0) {
    EXPECT_EQ(end->axis, c.axis);
  }
  // An error end carries the new code that was read, not the standing 7.
  if (end->reason == JobEndReason::controller_error) {
    EXPECT_EQ(end->code, *c.error_code);
  }
  if (end->reason == JobEndReason::no_progress) {
    EXPECT_EQ(end->bound, 10s);
  }
}

// Only Y's bits matter; a limit counts only in the direction of travel and never on a homing
// (kTravelEither); only a non-zero code other than the standing 7 ends the wait; and a following
// error wins even when a limit, a new code and the bound all hold at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, Look,
    ::testing::Values(
        LookCase{"MovingWithinItsTime", 1, {kComplete, 0, kComplete, kComplete}, std::nullopt, 9999ms, std::nullopt},
        LookCase{
            "FollowingErrorOfTheAxis", 1, {0, kFollowing, 0, 0}, std::nullopt, 1ms, JobEndReason::following_error, 1},
        LookCase{"FollowingErrorOfAnotherAxis", 1, {kFollowing, 0, 0, 0}, std::nullopt, 1ms, std::nullopt},
        LookCase{"TheLimitAhead", 1, {0, kPositive, 0, 0}, std::nullopt, 1ms, JobEndReason::unexpected_limit, 1},
        LookCase{"TheLimitBehindIsLeftBehind", 1, {0, kNegative, 0, 0}, std::nullopt, 1ms, std::nullopt},
        LookCase{
            "TheNegativeLimitAhead", -1, {0, kNegative, 0, 0}, std::nullopt, 1ms, JobEndReason::unexpected_limit, 1},
        LookCase{"AHomingMeetsEitherLimit",
                 kTravelEither,
                 {0, kPositive | kNegative, 0, 0},
                 std::nullopt,
                 1ms,
                 std::nullopt},
        LookCase{"ALimitOfAnotherAxis", 1, {kPositive, 0, 0, 0}, std::nullopt, 1ms, std::nullopt},
        LookCase{"ANewErrorCode", 1, {0, 0, 0, 0}, 20, 1ms, JobEndReason::controller_error},
        LookCase{"TheStandingErrorCode", 1, {0, 0, 0, 0}, 7, 1ms, std::nullopt},
        LookCase{"NoErrorCode", 1, {0, 0, 0, 0}, 0, 1ms, std::nullopt},
        LookCase{"PastItsBound", 1, {0, 0, 0, 0}, std::nullopt, 10s, JobEndReason::no_progress, 1},
        // A following error says more than the time that ran out meanwhile.
        LookCase{"FollowingErrorBeforeTime",
                 1,
                 {0, kFollowing | kPositive, 0, 0},
                 20,
                 11s,
                 JobEndReason::following_error,
                 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(JobWatch, AxesArriveOneByOneAndTheWaitEndsWithTheLast) {
  JobWatch watch;
  EXPECT_FALSE(watch.any());
  // X and Z are watched from time 0 with bounds of 5 s and 8 s, and no standing error is given.
  watch.watch(0, 1, 5s, 0ms);
  watch.watch(2, -1, 8s, 0ms);
  EXPECT_TRUE(watch.any());
  // Only watched axes whose word shows kComplete are let go: X is, Y was never watched, Z is not
  // complete yet.
  watch.release_complete({kComplete, kComplete, 0, kComplete});
  EXPECT_FALSE(watch.watching(0));
  EXPECT_TRUE(watch.watching(2));
  EXPECT_FALSE(watch.watching(1)) << "never watched";
  // X arrived: its bound no longer counts, Z's still does.
  EXPECT_EQ(watch.check({}, std::nullopt, 6s), std::nullopt);
  // At 8 s Z's own 8 s bound is reached.
  EXPECT_EQ(reason_of(watch.check({}, std::nullopt, 8s)), JobEndReason::no_progress);
  watch.release_complete({0, 0, kComplete, 0});
  EXPECT_FALSE(watch.any());
  EXPECT_EQ(watch.check({0, 0, kFollowing, 0}, 20, 1h), std::nullopt) << "nothing watched, nothing ends";
}

TEST(JobWatch, BoundIsTwiceTheTravelOverTheSpeedAndAMargin) {
  // 30 / 10 is 3 s of travel time, doubled to 6 s; the sign of the travel is dropped.
  EXPECT_EQ(job_bound(30.0, 10.0), 6s + kJobBoundMargin);
  EXPECT_EQ(job_bound(-30.0, 10.0), 6s + kJobBoundMargin) << "either way";
  // 300 / 20 is 15 s, doubled to 30 s.
  EXPECT_EQ(job_bound(300.0, 20.0), 30s + kJobBoundMargin);
  // A speed that is zero, negative or NaN gives no travel time, only the margin.
  for (const double speed : {0.0, -5.0, std::nan("")}) EXPECT_EQ(job_bound(10.0, speed), kJobBoundMargin) << speed;
  // An endless travel is held at 24 h before the margin is added.
  EXPECT_EQ(job_bound(std::numeric_limits<double>::infinity(), 1.0), 24h + kJobBoundMargin) << "at most a day";
}

TEST(JobWatch, TravelDirectionOfAMove) {
  // The direction is the sign of target minus start; no movement or a NaN position gives
  // kTravelEither, which lets either limit be met.
  EXPECT_EQ(travel_direction(0.0, 30.0), 1);
  EXPECT_EQ(travel_direction(10.0, -1.0), -1);
  EXPECT_EQ(travel_direction(5.0, 5.0), kTravelEither);
  EXPECT_EQ(travel_direction(std::nan(""), 5.0), kTravelEither);
}

// Soft limits as the library holds them.
class SoftLimits : public Controller {
 public:
  // What get_soft_limit hands out and returns; every other call fails with 1, so the travel rests
  // on this call alone.
  double positive = 0.0, negative = 0.0;
  int result = 0;
  int super_command(int, int, int, const std::uint8_t*, std::uint8_t*) override { return 1; }
  int initial() override { return 1; }
  int get_count_status(int*) override { return 1; }
  int get_firmware(char*) override { return 1; }
  // Both limits are written even when result reports a failure, so machine_travel has to look at
  // the result and not only at the values.
  int get_soft_limit(int, double* p, double* n) override {
    *p = positive;
    *n = negative;
    return result;
  }
};

TEST(JobWatch, MachineTravelComesFromSoftLimitsThatDescribeAMachine) {
  struct Case {
    double positive, negative;
    int result;
    double travel;
  };
  // The travel is positive minus negative, 301.5 - (-1.5) = 303.0; limits opened wide, crossed,
  // both zero, or read with a non-zero result give kUnknownMachineTravel.
  const Case cases[] = {
      {301.5, -1.5, 0, 303.0},
      // Opened for a search: 2e9 counts of 0.5 um either way.
      {1e6, -1e6, 0, kUnknownMachineTravel},
      {-1.5, 301.5, 0, kUnknownMachineTravel},   // crossed
      {0.0, 0.0, 0, kUnknownMachineTravel},      // never set
      {301.5, -1.5, 31, kUnknownMachineTravel},  // no link: nothing cached
  };
  SoftLimits limits;
  for (const Case& c : cases) {
    limits.positive = c.positive;
    limits.negative = c.negative;
    limits.result = c.result;
    // The axis asked for is 0; the fake ignores it.
    EXPECT_DOUBLE_EQ(machine_travel(limits, 0), c.travel) << c.positive << " " << c.negative;
  }
}

}  // namespace
}  // namespace tunewright
