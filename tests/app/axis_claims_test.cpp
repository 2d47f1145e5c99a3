// One motion job per axis, and stops that only count when answered: the
// claim registry (all or nothing, the guard on every way out, the refusal
// naming the holder in both languages, claims from many threads), and the
// stops a job could not send, which the main window's session sends first
// once the link is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fake_controller.h"
#include "temp_dir.h"
#include "tunewright/axis_claims.h"
#include "tunewright/axis_stops.h"
#include "tunewright/controller_session.h"
#include "tunewright/job_watch.h"
#include "tunewright/text_lookup.h"

namespace tunewright {
namespace {

// Each axis is one bit from axis_bit, so a set of axes is an OR of masks. The tests use indexes 0
// to 3 as X, Y, Z and U, and a refusal for axis 2 must show 'Z'.
constexpr unsigned kX = axis_bit(0), kY = axis_bit(1), kZ = axis_bit(2), kU = axis_bit(3);

// Burn-in takes Y and Z. Diagnosis then asks for X and Z, so Z (axis 2) is the clash, and X must
// still have no holder afterwards.
TEST(AxisClaims, AClaimIsAllOrNothingAndNamesTheHolderOfTheFirstTakenAxis) {
  AxisClaims claims;
  ClaimOutcome burn_in = claims.claim(MotionJob::burn_in, kY | kZ);
  ASSERT_TRUE(burn_in.granted());

  const ClaimOutcome diagnosis = claims.claim(MotionJob::diagnosis, kX | kZ);
  ASSERT_FALSE(diagnosis.granted());
  // The refusal carries the job holding the clashing axis and that axis's index: burn_in and 2
  // here.
  EXPECT_EQ(*diagnosis.refused, (ClaimRefusal{MotionJob::burn_in, 2}));
  EXPECT_FALSE(claims.holder(0)) << "a refused claim takes nothing";

  // Neither X nor U was taken by the earlier claims, so jogging gets both while burn_in still
  // holds Y and Z.
  ClaimOutcome jog = claims.claim(MotionJob::jogging, kX | kU);
  ASSERT_TRUE(jog.granted()) << "the other axes are free";
  EXPECT_EQ(claims.holder(3), MotionJob::jogging);
}

// The guard is split, released by hand, moved, overwritten and dropped at scope end. After both
// scopes all four axes must be free, which the final four-axis claim checks.
TEST(AxisClaims, TheGuardFreesItsAxesOnEveryWayOut) {
  AxisClaims claims;
  {
    ClaimOutcome moved = claims.claim(MotionJob::demo_move, kX | kY | kZ);
    ASSERT_TRUE(moved.granted());
    // A coordinated move hands its axes to the watches one call at a time.
    MotionClaim x = moved.claim.split(kX);
    EXPECT_EQ(x.axes(), kX);
    EXPECT_EQ(moved.claim.axes(), kY | kZ);
    x.release();
    EXPECT_FALSE(claims.holder(0));
    EXPECT_EQ(claims.holder(1), MotionJob::demo_move);

    // The moved-from guard keeps mask 0, so its later destruction frees nothing while moved_on
    // still holds Y and Z.
    MotionClaim moved_on = std::move(moved.claim);
    EXPECT_EQ(moved.claim.axes(), 0u);
    EXPECT_EQ(claims.holder(2), MotionJob::demo_move) << "moving the guard keeps the axes";
    // Assigning an empty guard over moved_on must let go of the Y and Z it held.
    moved_on = MotionClaim();
    EXPECT_FALSE(claims.holder(1)) << "a guard replaced lets its axes go";
  }
  {
    // The homing guard is never released by hand; destroying the outcome at the closing brace must
    // free U.
    ClaimOutcome homing = claims.claim(MotionJob::demo_homing, kU);
    ASSERT_TRUE(homing.granted());
  }
  for (int axis = 0; axis < 4; ++axis) EXPECT_FALSE(claims.holder(axis)) << axis;
  EXPECT_TRUE(claims.claim(MotionJob::ramp_test, kX | kY | kZ | kU).granted());
}

// Eight threads each ask for X plus either Y or Z. Every request includes X, so the all-or-nothing
// rule lets exactly one thread win, whichever gets there first.
TEST(AxisClaims, OfManyThreadsAskingForOneAxisExactlyOneHoldsIt) {
  AxisClaims claims;
  std::atomic<int> granted{0};
  std::vector<MotionClaim> held(8);
  std::vector<std::thread> threads;
  for (std::size_t n = 0; n < held.size(); ++n)
    threads.emplace_back([&, n] {
      ClaimOutcome outcome = claims.claim(MotionJob::jogging, kX | (n % 2 == 0 ? kY : kZ));
      if (outcome.granted()) ++granted;
      // Guards are parked in held until after the joins, so the winner keeps X while the others
      // are still asking. A guard dropped early could let a second thread be granted.
      held[n] = std::move(outcome.claim);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(granted.load(), 1);
}

// Each run works in a fresh temporary folder whose Language.ini is a copy of one shipped language
// file, so every text below is checked in both languages.
class ClaimTexts : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir.enter();
    std::filesystem::copy_file(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / GetParam(), "Language.ini");
  }
  testing::TempDir dir;
};

// Each job's name must be non-empty and different from all the names before it. Its refusal text
// for axis 2 must contain that name and 'Z', with no '%' left unfilled.
TEST_P(ClaimTexts, ARefusalNamesTheAxisAndEveryJobByItsOwnName) {
  const std::vector<MotionJob> jobs{
      MotionJob::burn_in,   MotionJob::diagnosis, MotionJob::ramp_test,           MotionJob::demo_homing,
      MotionJob::demo_move, MotionJob::jogging,   MotionJob::joystick_calibration};
  std::vector<std::string> names;
  for (const MotionJob job : jobs) {
    const std::string name = motion_job_name(job);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
    const std::string text = claim_refusal_text({job, 2});
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_NE(text.find('Z'), std::string::npos) << text;
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
  }
}

// For every end reason, the text when all stops were answered (true) must differ from the text
// when they were not. The unanswered text must be non-empty with its placeholders filled.
TEST_P(ClaimTexts, AJobEndSaysTheAxesStoppedOnlyWhenEveryStopWasAnswered) {
  for (const JobEndReason reason :
       {JobEndReason::link_failed, JobEndReason::read_failed, JobEndReason::following_error,
        JobEndReason::controller_error, JobEndReason::unexpected_limit, JobEndReason::no_progress}) {
    JobEnd end;
    end.reason = reason;
    end.axis = 0;
    end.call = "movaris_get_axis_status";
    const std::string stopped = job_end_text(end, true);
    const std::string unsent = job_end_text(end, false);
    EXPECT_NE(stopped, unsent);
    EXPECT_FALSE(unsent.empty());
    EXPECT_EQ(unsent.find('%'), std::string::npos) << unsent;
  }
}

// Instances are named by whether the file name contains ".en.", so Language.ini runs as Chinese
// and Language.en.ini as English.
INSTANTIATE_TEST_SUITE_P(Languages, ClaimTexts, ::testing::Values("Language.ini", "Language.en.ini"),
                         [](const auto& param_info) {
                           return std::string(param_info.param).find(".en.") != std::string::npos ? "English"
                                                                                                  : "Chinese";
                         });

// ---- Stops owed.

class StopsController : public testing::FakeController {
 public:
  // Results the test sets to make the axis stops or the jog stop fail (31 below) and later
  // succeed.
  int stop_result = 0;
  int jog_stop_result = 0;
  int initial() override {
    exports.push_back("initial");
    return FakeController::initial();
  }
  int jog_stop() override {
    exports.push_back("jog_stop");
    return jog_stop_result;
  }
  // The call still goes through the fake's own stop, whose "stop(axis,mode)" entries the tests
  // expect in exports, but it answers with stop_result.
  int stop(int axis, int mode) override {
    FakeController::stop(axis, mode);
    return stop_result;
  }
};

class OwedStops : public ::testing::Test {
 protected:
  // Owed stops are kept outside any object here, so they are cleared before and after each test to
  // stop one test's failures leaking into the next. The written Language.ini gives the reconnect
  // its success text.
  void SetUp() override {
    forget_owed_stops();
    dir.enter();
    dir.write("Language.ini", "[Start Page]\nInitial success =<ok>\n");
  }
  void TearDown() override { forget_owed_stops(); }

  // Expected order of one full stop in exports: axes 0 to 3 with the mode, then one jog_stop. For
  // example, mode 1 gives stop(0,1) through stop(3,1), then jog_stop.
  static std::vector<std::string> every_stop(int mode) {
    std::vector<std::string> stops;
    for (int axis = 0; axis < 4; ++axis)
      stops.push_back("stop(" + std::to_string(axis) + "," + std::to_string(mode) + ")");
    stops.push_back("jog_stop");
    return stops;
  }

  StopsController controller;
  testing::FakeClock clock;
  ControllerSession session{controller, clock};
  testing::TempDir dir;
};

TEST_F(OwedStops, AnsweredStopsOweNothingAndThePollSendsNoFrameMore) {
  EXPECT_TRUE(stop_every_axis(controller, 1).ok());
  EXPECT_FALSE(stops_owed());
  controller.exports.clear();
  // With nothing owed, a poll sends only its own get_last_err.
  session.poll(ErrorPoll{});
  EXPECT_EQ(controller.exports, (std::vector<std::string>{"get_last_err"}));
}

TEST_F(OwedStops, StopsThatFailedGoFirstOnceTheLinkIsBackInTheFirmerMode) {
  struct Case {
    const char* name;
    int stop_result;
    int jog_stop_result;
  };
  // The axis stops fail while the jog stop answers, then the reverse. Either failure alone must
  // leave stops owed.
  for (const Case& c : {Case{"stops", 31, 0}, Case{"jog stop", 0, 31}}) {
    SCOPED_TRACE(c.name);
    controller.stop_result = c.stop_result;
    controller.jog_stop_result = c.jog_stop_result;
    // Three failed attempts ask for modes 0, 1 and 0. The stops sent after reconnecting use mode
    // 1, so the firmer mode is kept even though a later request was 0.
    EXPECT_FALSE(stop_every_axis(controller, 0).ok());
    EXPECT_FALSE(stop_every_axis(controller, 1).ok());
    EXPECT_FALSE(stop_every_axis(controller, 0).ok());
    EXPECT_TRUE(stops_owed());

    // Still gone: owed they stay.
    controller.exports.clear();
    // With the link still failing, sending the owed stops reports false and they stay owed.
    EXPECT_FALSE(send_owed_stops(controller));
    EXPECT_TRUE(stops_owed());

    controller.stop_result = 0;
    controller.jog_stop_result = 0;
    controller.exports.clear();
    // Only the first entries of exports are compared: initial, then every stop in mode 1. The
    // session sends more after them.
    ASSERT_TRUE(session.reconnect({}).connected());
    std::vector<std::string> expected{"initial"};
    for (const std::string& stop : every_stop(1)) expected.push_back(stop);
    ASSERT_GE(controller.exports.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(controller.exports.begin(),
                                       controller.exports.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << "once the link is set up, the firmer stop asked for, before the report";
    EXPECT_FALSE(stops_owed());
    controller.exports.clear();
    // A second reconnect sends just initial, because a successful send clears what was owed.
    session.reconnect({});
    EXPECT_EQ(controller.exports, (std::vector<std::string>{"initial"})) << "sent once";
  }
}

// Without a reconnect, the next poll first sends the owed mode-0 stops and then its own
// get_last_err, after which nothing is owed.
TEST_F(OwedStops, AFalteringLinkThatComesBackGetsTheStopsAtThePollsNextTick) {
  controller.stop_result = 31;
  stop_every_axis(controller, 0);
  controller.stop_result = 0;
  controller.exports.clear();
  session.poll(ErrorPoll{});
  std::vector<std::string> expected = every_stop(0);
  expected.push_back("get_last_err");
  EXPECT_EQ(controller.exports, expected);
  EXPECT_FALSE(stops_owed());
}

}  // namespace
}  // namespace tunewright
