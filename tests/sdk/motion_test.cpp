// The motion exports against the simulator: what each sends, the planned
// speeds of the worked examples, the axis-by-axis move after homing, relative
// moves, jogging, refused arguments and failed reads.
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "case_name.h"
#include "exports_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

using protocol::CMD_GO_HOME;
using protocol::CMD_JOG;
using protocol::CMD_MOVE_AXIS;
using protocol::CMD_MOVE_LINEAR;
using protocol::CMD_READ_AXIS_STATUS;
using protocol::CMD_READ_SCALE;
using protocol::Command;

// Used to poison an acceleration time so the planned speed becomes not-a-number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kCountsPerMm = 2000.0;  // X, Y, Z resolution 0.0005 mm

// A position in mm as the library reads it back: whole counts times the
// resolution as a float (0.0005f is a little more than 0.0005).
double read_back_mm(double mm) { return std::lround(mm * kCountsPerMm) * static_cast<double>(0.0005f); }
// Narrows to float as the frames carry coordinates, so a double expectation compares bit-equal
// with f32_at.
float sent(double mm) { return static_cast<float>(mm); }

// X, Y and Z with T = 100 / 500 = 0.2 s, V = 100 mm/s, F = 10 %; U keeps the
// simulator's V = 50 mm/s and 0.001 mm per count.
class MotionTest : public ConnectedExportTest {
 protected:
  // Parameters 100*(axis+1)+4, +6 and +16 give 104, 106 and 116 for X up to 304, 306 and 316 for
  // Z; the floats are stored as their bit patterns because parameters are 32-bit words, and this
  // runs before movaris_initial so the library's cache holds them.
  void configure_controller() override {
    for (int axis = 0; axis < 3; ++axis) {
      set_controller_param(100 * (axis + 1) + 4, std::bit_cast<std::uint32_t>(500.0f));
      set_controller_param(100 * (axis + 1) + 6, std::bit_cast<std::uint32_t>(100.0f));
      set_controller_param(100 * (axis + 1) + 16, 10);
    }
  }
  // Positions are whole counts at 2000 per mm, e.g. 7.5 mm becomes 15000 counts.
  void place_mm(int axis, double mm) { place_axis(axis, static_cast<std::int32_t>(std::lround(mm * kCountsPerMm))); }
  // Switches the transport back to the network through the info register after break_link.
  void restore_link() { set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NETWORK); }
};

// start_mm is placed before the call, target is absolute, requested is the speed passed in and
// sent_speed the float expected in the frame.
struct SingleMoveCase {
  const char* what;
  int axis;
  double start_mm;
  double target;
  double requested;
  float sent_speed;
};

class SingleMoveTest : public MotionTest, public ::testing::WithParamInterface<SingleMoveCase> {};

// X, Y and Z read status and position before moving, while U sends its move alone; the move
// payload is the axis byte, then the speed float at offset 1 and the target float at offset 5.
TEST_P(SingleMoveTest, SendsTheTargetAtThePlannedSpeed) {
  const SingleMoveCase& c = GetParam();
  place_mm(c.axis, c.start_mm);
  EXPECT_EQ(movaris_single_move_to(c.axis, c.requested, c.target), 0);
  const std::vector<Command> expected = c.axis < 3
                                            ? std::vector<Command>{CMD_READ_AXIS_STATUS, CMD_READ_SCALE, CMD_MOVE_AXIS}
                                            : std::vector<Command>{CMD_MOVE_AXIS};
  EXPECT_EQ(commands_sent(), expected) << c.what;
  const auto moves = payloads_of(CMD_MOVE_AXIS);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0][0], c.axis);
  EXPECT_EQ(f32_at(moves[0], 1), c.sent_speed) << c.what;
  EXPECT_EQ(f32_at(moves[0], 5), static_cast<float>(c.target));
}

// The expected speeds follow distance / 0.2 x 0.66, raised to at least 10 and capped at V = 100
// and at the requested speed: 0.5 mm gives 1.65, raised to 10; 10 mm on Z gives 33, below the
// requested 80; 200 mm gives 660, capped at 100.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SingleMoveTest,
    ::testing::Values(SingleMoveCase{"0.5 mm on X: the floor of 10 mm/s", 0, 0.0, 0.5, 50.0, 10.0f},
                      SingleMoveCase{"100 mm on X: limit 100, requested 50 kept", 0, 0.0, 100.0, 50.0, 50.0f},
                      SingleMoveCase{"200 mm on X at 500: capped at V", 0, 0.0, 200.0, 500.0, 100.0f},
                      SingleMoveCase{"distance from the present position", 1, 20.0, 19.5, 50.0, 10.0f},
                      SingleMoveCase{"10 mm on Z: 33 mm/s", 2, -5.0, 5.0, 80.0, 33.0f},
                      SingleMoveCase{"U: requested speed unchanged, no reads", 3, 0.0, 5.0, 500.0, 500.0f}),
    CaseName());

// An acceleration time of 0.001 is raised to 0.01 for planning, and the raised value is left in
// the shared state after the call.
TEST_F(MotionTest, AccelerationTimeBelowTheMinimumIsRaisedAndKept) {
  sdk::state().axis_accel_time[0] = 0.001;
  EXPECT_EQ(movaris_single_move_to(0, 80.0, 0.5), 0);
  EXPECT_EQ(f32_at(payloads_of(CMD_MOVE_AXIS).at(0), 1), 33.0f);  // 0.5 / 0.01 x 0.66
  EXPECT_EQ(sdk::state().axis_accel_time[0].load(), 0.01);
}

// Register 306 carries Z's V parameter as a float bit pattern; 100 mm gives 330, so both the
// requested 80 and the old V of 100 give way to 40, and movaris_get_max_speed reports the same
// cached 40.
TEST_F(MotionTest, MaximumSpeedWrittenIntoTheCacheLimitsTheNextMove) {
  set_cache_register(306, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(40.0f)));  // Z
  EXPECT_EQ(movaris_single_move_to(2, 80.0, 100.0), 0);
  EXPECT_EQ(f32_at(payloads_of(CMD_MOVE_AXIS).at(0), 1), 40.0f);
  double speed[4] = {};
  EXPECT_EQ(movaris_get_max_speed(speed), 0);
  EXPECT_EQ(speed[2], 40.0);
}

// X moves 0.005 mm, under 0.01, so only Y counts as moving and the call falls back to two single
// moves, each with its own status and position reads; no pause is recorded, unlike the
// axis-by-axis run after homing.
TEST_F(MotionTest, XYMoveWithOneMovingAxisIsSentAsTwoSingleMoves) {
  place_mm(0, 1.0);
  const double target[2] = {1.005, 5.0};  // X moves less than 0.01 mm
  EXPECT_EQ(movaris_XY_move_to(50.0, target), 0);
  EXPECT_EQ(commands_sent(),
            (std::vector<Command>{CMD_READ_AXIS_STATUS, CMD_READ_SCALE, CMD_READ_AXIS_STATUS, CMD_READ_SCALE,
                                  CMD_MOVE_AXIS, CMD_READ_AXIS_STATUS, CMD_READ_SCALE, CMD_MOVE_AXIS}));
  const auto moves = payloads_of(CMD_MOVE_AXIS);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0][0], 0);
  EXPECT_EQ(f32_at(moves[0], 1), 10.0f);
  EXPECT_EQ(f32_at(moves[0], 5), 1.005f);
  EXPECT_EQ(moves[1][0], 1);
  EXPECT_EQ(f32_at(moves[1], 1), 16.5f);  // 5 / 0.2 x 0.66
  EXPECT_TRUE(clock().pauses().empty());
}

TEST_F(MotionTest, XYVectorMoveShrinksTheSpeedAndCarriesThePresentZ) {
  place_mm(0, 1.0);
  place_mm(1, 2.0);
  place_mm(2, 7.5);
  const double target[2] = {4.0, 6.0};  // 3 mm and 4 mm
  EXPECT_EQ(movaris_XY_move_to(2500.0, target), 0);
  EXPECT_EQ(commands_sent(), (std::vector<Command>{CMD_READ_AXIS_STATUS, CMD_READ_SCALE, CMD_MOVE_LINEAR}));
  const auto frame = payloads_of(CMD_MOVE_LINEAR).at(0);
  EXPECT_EQ(frame[0], 3);
  EXPECT_EQ(f32_at(frame, 1), static_cast<float>(15.7103344225579));  // 2000 x 0.9^46
  EXPECT_EQ(f32_at(frame, 5), 4.0f);
  EXPECT_EQ(f32_at(frame, 9), 6.0f);
  EXPECT_EQ(f32_at(frame, 13), sent(read_back_mm(7.5)));
}

// This path reads positions before status, the reverse of the XY path; Z's 0.001 mm still sets its
// bit, so the mask is 7 rather than 3.
TEST_F(MotionTest, XYZVectorMoveReadsPositionsFirstAndMasksAllThreeAxes) {
  const double target[3] = {30.0, 40.0, -0.001};  // Z hardly moves: still in the mask
  EXPECT_EQ(movaris_XYZ_move_to(60.0, target), 0);
  EXPECT_EQ(commands_sent(), (std::vector<Command>{CMD_READ_SCALE, CMD_READ_AXIS_STATUS, CMD_MOVE_LINEAR}));
  const auto frame = payloads_of(CMD_MOVE_LINEAR).at(0);
  EXPECT_EQ(frame[0], 7);
  EXPECT_EQ(f32_at(frame, 1), 60.0f);  // shares 0.6 and 0.8 of 60 fit limits of 99 and 100
  EXPECT_EQ(f32_at(frame, 13), -0.001f);
}

// After homing, the first interpolated move is split into three single moves with a 50 ms pause
// recorded for each, and the second identical call goes out as one linear move with mask 7, so the
// first one cleared the homing mark.
TEST_F(MotionTest, FirstInterpolatedMoveAfterHomingRunsAxisByAxis) {
  EXPECT_EQ(movaris_go_home(2, 20.0), 0);
  const auto home = payloads_of(CMD_GO_HOME).at(0);
  EXPECT_EQ(home[0], 2);
  EXPECT_EQ(f32_at(home, 1), 20.0f);
  sim().clear_journal();

  const double target[3] = {1.0, 20.0, 100.0};
  EXPECT_EQ(movaris_XYZ_move_to(50.0, target), 0);
  EXPECT_EQ(clock().pauses(), (std::vector<int>{50, 50, 50}));
  EXPECT_EQ(count_of(CMD_MOVE_LINEAR), 0u);
  const auto moves = payloads_of(CMD_MOVE_AXIS);
  ASSERT_EQ(moves.size(), 3u);
  const float speeds[] = {10.0f, 50.0f, 50.0f};  // each axis's own limit: 10, 66, 100
  for (std::size_t axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(moves[axis][0], axis);
    EXPECT_EQ(f32_at(moves[axis], 1), speeds[axis]) << axis;
    EXPECT_EQ(f32_at(moves[axis], 5), static_cast<float>(target[axis]));
  }

  sim().clear_journal();
  EXPECT_EQ(movaris_XYZ_move_to(50.0, target), 0);
  EXPECT_EQ(count_of(CMD_MOVE_AXIS), 0u);
  ASSERT_EQ(count_of(CMD_MOVE_LINEAR), 1u);
  EXPECT_EQ(payloads_of(CMD_MOVE_LINEAR)[0][0], 7);
}

// A move that fails on its reads leaves the homing mark set, so the next XY move still runs axis
// by axis.
TEST_F(MotionTest, HomingMarkSurvivesAMoveWhoseReadsFail) {
  EXPECT_EQ(movaris_go_home(0, 20.0), 0);
  break_link();
  const double target[2] = {5.0, 5.0};
  EXPECT_EQ(movaris_XY_move_to(50.0, target), MOVARIS_RC_NO_LINK);
  restore_link();
  sim().clear_journal();
  EXPECT_EQ(movaris_XY_move_to(50.0, target), 0);
  EXPECT_EQ(count_of(CMD_MOVE_AXIS), 2u);
  EXPECT_EQ(count_of(CMD_MOVE_LINEAR), 0u);
}

// The first single move's result byte 6 is returned at once: no second move is sent and only one
// pause is recorded.
TEST_F(MotionTest, FailedSingleMoveEndsTheAxisByAxisSequence) {
  EXPECT_EQ(movaris_go_home(0, 20.0), 0);
  sim().inject(sim::Fault::result_byte(CMD_MOVE_AXIS, 6).times(2));
  const double target[3] = {1.0, 2.0, 3.0};
  EXPECT_EQ(movaris_XYZ_move_to(50.0, target), 6);
  EXPECT_EQ(count_of(CMD_MOVE_AXIS), 1u);
  EXPECT_EQ(clock().pauses(), std::vector<int>{50});
}

// change_speed resends the maximum that jog_start stored for the axis along with the new speed;
// the first payload shows the axis byte followed by the two floats in little-endian order.
TEST_F(MotionTest, JogStartRemembersTheMaximumThatChangeSpeedSendsAgain) {
  EXPECT_EQ(movaris_jog_start(1, 20.0), 0);
  EXPECT_EQ(movaris_change_speed(1, -5.0), 0);
  EXPECT_EQ(movaris_change_speed(3, 2.0), 0);  // U never started: maximum 0
  const auto jogs = payloads_of(CMD_JOG);
  ASSERT_EQ(jogs.size(), 3u);
  EXPECT_EQ(jogs[0], (std::vector<std::uint8_t>{1, 0, 0, 0xA0, 0x41, 0, 0, 0, 0}));  // 20.0f, 0.0f
  EXPECT_EQ(f32_at(jogs[1], 1), 20.0f);
  EXPECT_EQ(f32_at(jogs[1], 5), -5.0f);
  EXPECT_EQ(f32_at(jogs[2], 1), 0.0f);
  EXPECT_EQ(movaris_jog_stop(), 0);
  EXPECT_EQ(payloads_of(protocol::CMD_JOG_STOP), (std::vector<std::vector<std::uint8_t>>{{0}}));
}

// Deltas are added to the positions as read back, whole counts times the float resolution, not to
// the placed millimetres; the single relative move reads positions first, then does the single
// move's own status and position reads.
TEST_F(MotionTest, RelativeMovesAddTheirDeltasToThePresentPosition) {
  place_mm(0, 10.0);
  place_mm(1, -4.0);
  place_mm(2, 1.0);
  EXPECT_EQ(movaris_single_move_to_rel(0, 50.0, 2.5), 0);
  EXPECT_EQ(commands_sent(),
            (std::vector<Command>{CMD_READ_SCALE, CMD_READ_AXIS_STATUS, CMD_READ_SCALE, CMD_MOVE_AXIS}));
  EXPECT_EQ(f32_at(payloads_of(CMD_MOVE_AXIS).at(0), 5), sent(read_back_mm(10.0) + 2.5));

  const double xy[2] = {1.0, -1.0};
  EXPECT_EQ(movaris_XY_move_to_rel(50.0, xy), 0);
  const double xyz[3] = {-2.0, 3.0, 0.5};
  EXPECT_EQ(movaris_XYZ_move_to_rel(50.0, xyz), 0);
  const auto linear = payloads_of(CMD_MOVE_LINEAR);
  ASSERT_EQ(linear.size(), 2u);
  EXPECT_EQ(f32_at(linear[0], 5), sent(read_back_mm(10.0) + 1.0));
  EXPECT_EQ(f32_at(linear[0], 9), sent(read_back_mm(-4.0) - 1.0));
  EXPECT_EQ(f32_at(linear[1], 5), sent(read_back_mm(10.0) - 2.0));
  EXPECT_EQ(f32_at(linear[1], 9), sent(read_back_mm(-4.0) + 3.0));
  EXPECT_EQ(f32_at(linear[1], 13), sent(read_back_mm(1.0) + 0.5));
}

// After the injected 9, a broken link must give NO_LINK rather than the 9 left over from the
// previous reply.
TEST_F(MotionTest, FailedExchangeReturnsItsResultNotAStaleResultByte) {
  sim().inject(sim::Fault::result_byte(protocol::CMD_JOG_STOP, 9).once());
  EXPECT_EQ(movaris_jog_stop(), 9);
  break_link();
  EXPECT_EQ(movaris_jog_stop(), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_go_home(0, 10.0), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_clear_status(1), MOVARIS_RC_NO_LINK);
}

TEST_F(MotionTest, ControllerResultByteIsReturned) {
  sim().inject(sim::Fault::result_byte(protocol::CMD_CLEAR_AXIS, 12).once());
  EXPECT_EQ(movaris_clear_status(3), 12);
  EXPECT_EQ(payloads_of(protocol::CMD_CLEAR_AXIS), (std::vector<std::vector<std::uint8_t>>{{3}}));
}

// The six floats start at offset 0 with no axis byte, four bytes apart.
TEST_F(MotionTest, TouchMoveSendsItsSixValuesAsFloats) {
  const double target[3] = {1.5, -2.25, 3.0};
  EXPECT_EQ(movaris_touch_move(5.0, 10.0, 2.0, target), 0);
  const auto frame = payloads_of(protocol::CMD_TOUCH_MOVE).at(0);
  const float expected[] = {5.0f, 10.0f, 2.0f, 1.5f, -2.25f, 3.0f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(f32_at(frame, 4 * i), expected[i]) << i;
}

// A NaN acceleration time makes the planned speed NaN, and the call refuses it with
// INVALID_ARGUMENT before sending any move.
TEST_F(MotionTest, PlannedSpeedThatIsNotANumberIsNotSent) {
  sdk::state().axis_accel_time[1] = kNaN;  // what a maximum speed and an acceleration of 0 give
  EXPECT_EQ(movaris_single_move_to(1, 10.0, 1.0), MOVARIS_RC_INVALID_ARGUMENT);
  EXPECT_EQ(count_of(CMD_MOVE_AXIS), 0u);
}

class FailingReadMotionTest : public MotionTest {
 protected:
  void configure_controller() override {
    MotionTest::configure_controller();
    sdk::state().time_scale = 0.25;  // 50 ms receive time-outs on the socket movaris_initial makes
  }
};

// The dropped status reply ends the move with EXCHANGE_FAILED before the position read or the move
// is sent.
TEST_F(FailingReadMotionTest, SingleMoveEndsWithTheStatusReadResult) {
  sim().inject(sim::Fault::drop(CMD_READ_AXIS_STATUS).always());
  EXPECT_EQ(movaris_single_move_to(0, 10.0, 1.0), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(count_of(CMD_READ_SCALE), 0u);
  EXPECT_EQ(count_of(CMD_MOVE_AXIS), 0u);
}

// The relative move reads positions first, so their failure stops it before any status read or
// move.
TEST_F(FailingReadMotionTest, RelativeMoveEndsWithThePositionReadResult) {
  sim().inject(sim::Fault::drop(CMD_READ_SCALE).always());
  const double delta[3] = {1.0, 1.0, 1.0};
  EXPECT_EQ(movaris_XYZ_move_to_rel(10.0, delta), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(count_of(CMD_READ_AXIS_STATUS), 0u);
  EXPECT_EQ(count_of(CMD_MOVE_LINEAR), 0u);
}

// The speeds are the cached V parameters, 100 for X and 50 for U, and the times V divided by the
// fourth parameter in single precision, e.g. 100f / 500f widened to double; after movaris_close
// both calls return NO_LINK yet still fill the arrays from the cache.
TEST_F(MotionTest, PlanningFactorsComeFromTheCacheEvenWhenNotConnected) {
  double speed[4] = {};
  double time[4] = {};
  EXPECT_EQ(movaris_get_max_speed(speed), 0);
  EXPECT_EQ(movaris_get_profile(time, speed), 0);
  EXPECT_EQ(speed[0], 100.0);
  EXPECT_EQ(speed[3], 50.0);
  EXPECT_EQ(time[0], static_cast<double>(100.0f / 500.0f));  // single precision
  EXPECT_EQ(time[3], static_cast<double>(50.0f / 100.0f));

  EXPECT_EQ(movaris_close(), 0);
  double after[4] = {};
  EXPECT_EQ(movaris_get_max_speed(after), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(after[1], 100.0);
  EXPECT_EQ(movaris_get_profile(time, after), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(after[2], 100.0);
}

}  // namespace
}  // namespace movaris::testing
