// The machine behind the axes, at the model level: wiring and limits, homing
// in both modes, a dead scale, stalls and following errors, soft limits,
// refusals, the emergency stop, the scale direction parameter and the flags.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model_rig.h"
#include "movaris/protocol/axis_params.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::ModelRig;
using movaris::sim_test::Payload;
using namespace std::chrono_literals;

// Axis indices, used both for machine.axes and for the axis byte of a command.
constexpr int X = 0, Y = 1, Z = 2, U = 3;
constexpr std::uint16_t kPositive = ms::axis_status::kPositiveLimit;
constexpr std::uint16_t kNegative = ms::axis_status::kNegativeLimit;
constexpr std::uint16_t kComplete = ms::axis_status::kMotionComplete;
constexpr std::uint16_t kHomed = ms::axis_status::kHomed;
constexpr std::uint16_t kFollowing = ms::axis_status::kFollowingError;

// The parameter number of the given axis offset for one axis.
int k(int axis, int offset) { return mp::axis_param(axis, offset); }

// Payload layout: the axis byte, then the maximum speed, then the speed.
Payload jog_to(int axis, float speed, float max_speed = 50.0f) {
  return Payload().u8(static_cast<std::uint32_t>(axis)).f32(max_speed).f32(speed);
}
// Payload layout: the axis byte, then the speed, then the target in mm.
Payload move_to(int axis, float mm, float speed = 20.0f) {
  return Payload().u8(static_cast<std::uint32_t>(axis)).f32(speed).f32(mm);
}
// The sign of the speed picks the search direction; a negative speed searches down.
Payload home_at(int axis, float speed) { return Payload().u8(static_cast<std::uint32_t>(axis)).f32(speed); }

// ---- Wiring: a jog in each direction with every motor, scale and switch wiring.

struct WiringCase {
  const char* name;
  // Sign applied to the motor on this machine.
  int motor;
  // Sign applied to the scale count.
  int scale;
  // When true, the positive and negative switch inputs are swapped.
  bool swapped;
  float jog;                  // commanded, mm/s
  std::uint16_t limit_bit;    // the input that stops it
  int scale_sign;             // which way the scale counted
  double stop_from, stop_to;  // where the axis stands, mm of the machine
};

class Wiring : public ::testing::TestWithParam<WiringCase> {};

TEST_P(Wiring, AJogStopsOnTheSwitchItRunsInto) {
  const WiringCase& c = GetParam();
  ms::Machine machine = ms::default_machine();
  machine.axes[X].motor_sign = c.motor;
  machine.axes[X].scale_sign = c.scale;
  machine.axes[X].switches_swapped = c.swapped;
  ModelRig rig(machine);
  // In open loop the axis follows the pulses even when the wiring is wrong, so every case reaches
  // a switch.
  rig.set_int(k(X, mp::axis_offset::kLoopMode), 0);  // open loop: a wrong wiring still moves
  rig.ok(mp::CMD_JOG, jog_to(X, c.jog));
  // Checked right after the call, before the model has run at all.
  EXPECT_EQ(rig.status(X) & kComplete, 0) << "cleared when the jog is accepted";
  ASSERT_TRUE(rig.run_until_at_rest(X, 20s));

  ms::Model& m = rig.model();
  // Only the expected limit bit may be set; both bits set would fail.
  EXPECT_EQ(rig.status(X) & (kPositive | kNegative), c.limit_bit);
  EXPECT_GE(m.true_position(X), c.stop_from);
  EXPECT_LE(m.true_position(X), c.stop_to) << "braked within k35 = 1 mm of the switch";
  // With about 2000 counts per mm, 290000 counts is 145 mm. The axis travels about 151 mm from its
  // start to either switch.
  EXPECT_GT(m.scale_count(X) * c.scale_sign, 290000) << "about 150 mm counted";
  // At 1000 pulses per mm, 151500 pulses is 151.5 mm of commanded travel.
  EXPECT_NEAR(m.command_count(X), (c.jog > 0 ? 1 : -1) * 151500, 1500) << "pulses keep the commanded sign";
  EXPECT_EQ(m.status.last_error, 0) << "a jog onto a switch is no error";
}

// The cases follow one rule. The travel direction is the jog sign times the motor sign, so up ends
// at 301..302 mm and down at -2..-1 mm. The switch bit reported is the one on that side unless the
// switches are swapped. The counted sign is the travel direction times the scale sign. For
// example, in ReversedMotorUp the jog is +20 and the motor -1, so the axis travels down, stops on
// the negative switch and counts negative.
INSTANTIATE_TEST_SUITE_P(
    EightWirings, Wiring,
    ::testing::Values(WiringCase{"AsDesignedUp", 1, 1, false, 20, kPositive, 1, 301, 302},
                      WiringCase{"AsDesignedDown", 1, 1, false, -20, kNegative, -1, -2, -1},
                      WiringCase{"SwappedSwitchesUp", 1, 1, true, 20, kNegative, 1, 301, 302},
                      WiringCase{"SwappedSwitchesDown", 1, 1, true, -20, kPositive, -1, -2, -1},
                      WiringCase{"ReversedScaleUp", 1, -1, false, 20, kPositive, -1, 301, 302},
                      WiringCase{"ReversedScaleDown", 1, -1, false, -20, kNegative, 1, -2, -1},
                      WiringCase{"ReversedScaleSwappedUp", 1, -1, true, 20, kNegative, -1, 301, 302},
                      WiringCase{"ReversedScaleSwappedDown", 1, -1, true, -20, kPositive, 1, -2, -1},
                      WiringCase{"ReversedMotorUp", -1, 1, false, 20, kNegative, -1, -2, -1},
                      WiringCase{"ReversedMotorDown", -1, 1, false, -20, kPositive, 1, 301, 302},
                      WiringCase{"ReversedMotorSwappedUp", -1, 1, true, 20, kPositive, -1, -2, -1},
                      WiringCase{"ReversedMotorSwappedDown", -1, 1, true, -20, kNegative, 1, 301, 302},
                      WiringCase{"AllReversedUp", -1, -1, false, 20, kNegative, 1, -2, -1},
                      WiringCase{"AllReversedDown", -1, -1, false, -20, kPositive, -1, 301, 302},
                      WiringCase{"AllReversedSwappedUp", -1, -1, true, 20, kPositive, 1, -2, -1},
                      WiringCase{"AllReversedSwappedDown", -1, -1, true, -20, kNegative, -1, 301, 302}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Wiring, MotorDirectionParameterTurnsTheMotorFromTheNextStart) {
  ms::Machine machine = ms::default_machine();
  machine.axes[X].motor_sign = -1;
  ModelRig rig(machine);
  rig.set_int(k(X, mp::axis_offset::kLoopMode), 0);
  rig.ok(mp::CMD_JOG, jog_to(X, 10));
  rig.run(200ms);
  // k9 is changed while the jog is still running.
  rig.set_int(k(X, mp::axis_offset::kMotorDirection), -1);
  rig.run(200ms);
  // The machine motor sign is -1, so the jog of +10 travels down. After 400 ms the axis is already
  // more than 1 mm below its start.
  EXPECT_LT(rig.model().true_position(X), 149.0) << "k9 is latched while the jog runs";
  rig.ok(mp::CMD_STOP, Payload{0, 1});
  ASSERT_TRUE(rig.run_until_at_rest(X));
  const double stopped = rig.model().true_position(X);
  // With the new k9 the same command now travels up: over 4 mm in 500 ms at 10 mm/s.
  rig.ok(mp::CMD_JOG, jog_to(X, 10));
  rig.run(500ms);
  EXPECT_GT(rig.model().true_position(X), stopped + 4.0) << "the next motion runs with the new k9";
}

TEST(Wiring, ScaleDirectionParameterKeepsTheCountAndCountsTheOtherWay) {
  ModelRig rig;
  rig.set_int(k(X, mp::axis_offset::kLoopMode), 0);
  rig.ok(mp::CMD_JOG, jog_to(X, 10));
  rig.run(1s);
  rig.ok(mp::CMD_JOG_STOP, {0});
  ASSERT_TRUE(rig.run_until_at_rest(X));
  const std::int32_t before = rig.model().scale_count(X);
  // One second at 10 mm/s is 10 mm, or about 20000 counts.
  EXPECT_NEAR(before, 20000, 300);
  rig.set_int(k(X, mp::axis_offset::kScaleDirection), 0);
  rig.run(10ms);
  // Changing the scale direction leaves the present count as it was.
  EXPECT_EQ(rig.model().scale_count(X), before);
  rig.ok(mp::CMD_JOG, jog_to(X, 10));
  rig.run(1s);
  rig.ok(mp::CMD_JOG_STOP, {0});
  ASSERT_TRUE(rig.run_until_at_rest(X));
  EXPECT_NEAR(rig.model().scale_count(X), 0, 600) << "the same travel counted back down";
}

TEST(Wiring, NormallyOpenSwitchesAndMissingOnesFollowTheLimitPolarity) {
  ms::Machine machine = ms::default_machine();
  machine.axes[X].positive.type = ms::SwitchType::normally_open;
  machine.axes[X].negative.fitted = false;
  ModelRig rig(machine);
  // k34 = 15 expects normally closed switches: an open one at rest reads
  // active, and so does a missing one (its circuit is open).
  EXPECT_EQ(rig.status(X) & (kPositive | kNegative), kPositive | kNegative);
  // With k34 = 0 the same inputs read inactive.
  rig.set_int(k(X, mp::axis_offset::kLimitPolarity), 0);
  rig.run(1ms);
  EXPECT_EQ(rig.status(X) & (kPositive | kNegative), 0);
  // Only the pressed switch then reads active.
  rig.model().press_switch(X, ms::Side::positive, true);
  rig.run(1ms);
  EXPECT_EQ(rig.status(X) & (kPositive | kNegative), kPositive);
}

// ---- Homing.

struct HomingCase {
  const char* name;
  // Edits the machine before the rig is built; may be empty.
  std::function<void(ms::Machine&)> machine;
  // Sets parameters on the rig before homing starts; may be empty.
  std::function<void(ModelRig&)> setup;
  int axis;
  float speed;
  bool homed;
  std::uint16_t error;
  double position;  // mm of the machine where the axis ends
  double tolerance;
  // Checked only when set, within 30 counts.
  std::optional<std::int32_t> scale;    // the scale afterwards
  // Checked only when set, within 1.
  std::optional<std::int32_t> counter;  // the command counter afterwards
};

class Homing : public ::testing::TestWithParam<HomingCase> {};

TEST_P(Homing, EndsWhereTheSignalSaysAndSetsHomedOnlyOnSuccess) {
  const HomingCase& c = GetParam();
  ms::Machine machine = ms::default_machine();
  if (c.machine) c.machine(machine);
  ModelRig rig(machine);
  if (c.setup) c.setup(rig);
  rig.ok(mp::CMD_GO_HOME, home_at(c.axis, c.speed));
  // Accepting a home command clears both complete and homed straight away.
  EXPECT_EQ(rig.status(c.axis) & (kComplete | kHomed), 0);
  ASSERT_TRUE(rig.run_until_at_rest(c.axis, 120s));

  ms::Model& m = rig.model();
  EXPECT_EQ((rig.status(c.axis) & kHomed) != 0, c.homed);
  EXPECT_EQ(m.status.last_error, c.error);
  EXPECT_NEAR(m.true_position(c.axis), c.position, c.tolerance);
  if (c.scale) {
    EXPECT_NEAR(m.scale_count(c.axis), *c.scale, 30);
  }
  if (c.counter) {
    EXPECT_NEAR(m.command_count(c.axis), *c.counter, 1);
  }
  // The homed motion flag of the axis agrees with its homed status bit.
  EXPECT_EQ((m.motion_flags() & (ms::motion_flags::kHomedX << c.axis)) != 0, c.homed);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Homing,
    ::testing::Values(HomingCase{"ReferenceMarkAhead", {}, {}, X, 15, true, 0, 290.0, 0.005, 580000, {}},
                      HomingCase{"ReferenceMarkWithHomeOffset",
                                 {},
                                 [](ModelRig& r) { r.set_int(k(X, mp::axis_offset::kHomeOffset), 2000); },
                                 X,
                                 15,
                                 true,
                                 0,
                                 291.0,
                                 0.005,
                                 580000,
                                 {}},
                      HomingCase{"ReferenceMarkBehindSearchingDown",
                                 [](ms::Machine& m) { m.axes[X].reference_mark = 50.0; },
                                 {},
                                 X,
                                 -15,
                                 true,
                                 0,
                                 50.0,
                                 0.005,
                                 580000,
                                 {}},
                      HomingCase{"NoReferenceMarkTheSwitchEndsIt",
                                 [](ms::Machine& m) { m.axes[X].reference_mark.reset(); },
                                 {},
                                 X,
                                 15,
                                 false,
                                 ms::ERROR_HOMING_LIMIT + X,
                                 301.3,
                                 0.3,
                                 {},
                                 {}},
                      HomingCase{"DeadScaleGivesNoIndex",
                                 [](ms::Machine& m) { m.axes[Y].scale = ms::ScaleKind::dead; },
                                 [](ModelRig& r) { r.set_int(k(Y, mp::axis_offset::kLoopMode), 0); },
                                 Y,
                                 15,
                                 false,
                                 ms::ERROR_HOMING_LIMIT + Y,
                                 201.3,
                                 0.3,
                                 0,
                                 {}},
                      HomingCase{"SearchTimesOut",
                                 {},
                                 [](ModelRig& r) { r.set_int(mp::param::kHomingTimeLimit, 1000); },
                                 Z,
                                 2,
                                 false,
                                 ms::ERROR_HOMING_TIME_OUT + Z,
                                 77.0,
                                 0.05,
                                 {},
                                 {}},
                      HomingCase{"LimitSwitchModeHomesWhereTheSwitchLetsGo",
                                 {},
                                 [](ModelRig& r) { r.set_int(k(X, mp::axis_offset::kHomingSignal), 1); },
                                 X,
                                 -10,
                                 true,
                                 0,
                                 -1.0,
                                 0.01,
                                 580000,
                                 {}},
                      HomingCase{"LimitSwitchModeStartingOnTheSwitch",
                                 {},
                                 [](ModelRig& r) {
                                   r.set_int(k(X, mp::axis_offset::kHomingSignal), 1);
                                   // The axis is placed on the positive switch, which is active
                                   // from about 301 mm. It homes where the switch releases, at
                                   // 301.0.
                                   r.model().place(X, 301.2);
                                 },
                                 X,
                                 10,
                                 true,
                                 0,
                                 301.0,
                                 0.01,
                                 580000,
                                 {}},
                      HomingCase{"UHomesOnItsSwitchAndZeroesItsCounter", {}, {}, U, 5, true, 0, 12.0, 0.01, {}, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Dead scales, stalls and following errors.

struct ServoCase {
  const char* name;
  std::function<void(ms::Machine&)> machine;
  int loop_mode;
  float jog;
  ms::SimTime run;
  bool following_error;
  double position_from, position_to;  // mm of the machine
  std::int32_t scale_from, scale_to;
  std::int32_t pulses_from, pulses_to;
};

class Servo : public ::testing::TestWithParam<ServoCase> {};

void no_switches(ms::Machine& m) {
  // With no switches fitted, only the hard stop ends travel.
  m.axes[X].positive.fitted = false;
  m.axes[X].negative.fitted = false;
}
void dead_scale(ms::Machine& m) { m.axes[X].scale = ms::ScaleKind::dead; }
void reversed_motor(ms::Machine& m) { m.axes[X].motor_sign = -1; }
// Leaves the default machine as it is.
void as_built(ms::Machine&) {}

TEST_P(Servo, TheMachineAnswersThePulses) {
  const ServoCase& c = GetParam();
  ms::Machine machine = ms::default_machine();
  no_switches(machine);
  // The switches are removed first; the case then adds its own change.
  c.machine(machine);
  ModelRig rig(machine);
  rig.set_int(k(X, mp::axis_offset::kLimitPolarity), 0);  // missing switches then read inactive
  rig.set_int(k(X, mp::axis_offset::kLoopMode), c.loop_mode);
  rig.ok(mp::CMD_JOG, jog_to(X, c.jog));
  rig.run(c.run);

  ms::Model& m = rig.model();
  const std::uint16_t status = rig.status(X);
  EXPECT_EQ((status & kFollowing) != 0, c.following_error);
  // A following error stops the axis, which sets complete. Without one the jog is still running,
  // so complete stays clear.
  EXPECT_EQ((status & kComplete) != 0, c.following_error) << "a following error stops the axis";
  EXPECT_EQ(m.status.last_error, c.following_error ? ms::ERROR_FOLLOWING + X : 0);
  EXPECT_EQ((m.motion_flags() & ms::motion_flags::kErrorPending) != 0, c.following_error);
  EXPECT_GE(m.true_position(X), c.position_from);
  EXPECT_LE(m.true_position(X), c.position_to);
  EXPECT_GE(m.scale_count(X), c.scale_from);
  EXPECT_LE(m.scale_count(X), c.scale_to);
  EXPECT_GE(m.command_count(X), c.pulses_from);
  EXPECT_LE(m.command_count(X), c.pulses_to);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Servo,
    ::testing::Values(
        // Open loop, the dead scale never sees the axis move.
        ServoCase{"DeadScaleOpenLoop", dead_scale, 0, 10, 1s, false, 159.5, 160.0, 0, 0, 9600, 10000},
        // Closed loop waits for a scale that never counts: 1 mm behind after about 0.1 s.
        ServoCase{"DeadScaleClosedLoop", dead_scale, 1, 10, 1s, true, 150.5, 152.5, 0, 0, 500, 2500},
        // A stall: the stop holds the axis, the pulses go on.
        ServoCase{"StallAtTheHardStopOpenLoop", as_built, 0, 20, 10s, false, 306.0, 306.0, 311999, 312000, 199000,
                  200000},
        ServoCase{"StallAtTheHardStopClosedLoop", as_built, 1, 20, 10s, true, 306.0, 306.0, 311999, 312000, 156000,
                  158500},
        // The position loop drives a reversed motor away from its plan.
        ServoCase{"ReversedMotorClosedLoop", reversed_motor, 1, 10, 1s, true, 149.0, 150.0, -2000, 0, 0, 3000}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Servo, ClearingTheAxisEndsTheFollowingErrorAndTheAxisMovesAgain) {
  ms::Machine machine = ms::default_machine();
  no_switches(machine);
  ModelRig rig(machine);
  rig.set_int(k(X, mp::axis_offset::kLimitPolarity), 0);
  // At 50 mm/s with no switches the axis hits the hard stop, and the following error trips within
  // the 5 s.
  rig.ok(mp::CMD_JOG, jog_to(X, 50));
  rig.run(5s);
  ASSERT_EQ(rig.status(X) & kFollowing, kFollowing);
  // Motion stays refused until the axis is cleared.
  EXPECT_EQ(rig.call(mp::CMD_MOVE_AXIS, move_to(X, 0.0)).status, ms::STATUS_REFUSED) << "no motion while it stands";
  rig.ok(mp::CMD_CLEAR_AXIS, {0});
  EXPECT_EQ(rig.status(X) & kFollowing, 0);
  EXPECT_EQ(rig.model().status.last_error, 0);
  EXPECT_EQ(rig.model().motion_flags() & ms::motion_flags::kErrorPending, 0u);
  rig.ok(mp::CMD_MOVE_AXIS, move_to(X, 100.0, 50.0));  // away from the stop
  ASSERT_TRUE(rig.run_until_at_rest(X));
  EXPECT_EQ(rig.status(X) & kFollowing, 0);
  // Targets are relative to the scale zero at 150 mm: 100 mm is 200000 counts.
  EXPECT_NEAR(rig.model().scale_count(X), 200000, 4) << "100 mm, within the in-position window";
}

// ---- Soft limits, refusals and the emergency stop.

TEST(SoftLimits, AfterHomingJogsStopAtThemAndMovesBeyondAreRefused) {
  ModelRig rig;
  // 500000 counts at 2000 per mm is 250 mm on the scale.
  rig.set_int(k(X, mp::axis_offset::kSoftLimitPositive), 500000);  // 250 mm
  rig.set_int(k(X, mp::axis_offset::kSoftLimitNegative), 100000);  // 50 mm
  // 120 mm on the scale is 270 mm of the machine, past the 250 mm soft limit. Soft limits apply
  // only once the axis is homed.
  rig.ok(mp::CMD_MOVE_AXIS, move_to(X, 120.0, 50.0));              // not homed yet: beyond is fine
  ASSERT_TRUE(rig.run_until_at_rest(X));
  EXPECT_NEAR(rig.model().true_position(X), 270.0, 0.01);

  rig.ok(mp::CMD_GO_HOME, home_at(X, 15));
  ASSERT_TRUE(rig.run_until_at_rest(X));
  ASSERT_EQ(rig.status(X) & kHomed, kHomed);

  // 260 mm is 520000 counts, past the 500000-count limit. The move is refused with result 1 and
  // sets ERROR_MOTION_REFUSED for X.
  const ms::Reply beyond = rig.call(mp::CMD_MOVE_AXIS, move_to(X, 260.0));
  EXPECT_EQ(beyond.status, ms::STATUS_REFUSED);
  EXPECT_EQ(beyond.result, 1);
  EXPECT_EQ(rig.model().status.last_error, ms::ERROR_MOTION_REFUSED + X);
  EXPECT_EQ(rig.status(X) & kComplete, kComplete) << "the axis stays";
  // Clearing removes the refusal error before the jog.
  rig.ok(mp::CMD_CLEAR_AXIS, {0});

  rig.ok(mp::CMD_JOG, jog_to(X, -20));
  ASSERT_TRUE(rig.run_until_at_rest(X));
  // A jog ends on the soft limit itself, within 4 counts, with no limit switch active.
  EXPECT_NEAR(rig.model().scale_count(X), 100000, 4) << "stopped on the negative soft limit";
  EXPECT_EQ(rig.status(X) & (kNegative | kPositive), 0);
  // A jog starting on the limit toward it is refused with result 1, but unlike a move it raises no
  // error.
  EXPECT_EQ(rig.call(mp::CMD_JOG, jog_to(X, -20)).result, 1) << "no further";
  EXPECT_EQ(rig.model().status.last_error, 0) << "a refused jog raises no error";
  rig.ok(mp::CMD_JOG, jog_to(X, 20));
  ASSERT_TRUE(rig.run_until_at_rest(X));
  EXPECT_NEAR(rig.model().scale_count(X), 500000, 4) << "stopped on the positive soft limit";
}

TEST(Refusals, MotionIntoAnActiveLimitIsRefusedAndAwayIsAllowed) {
  ModelRig rig;
  rig.model().press_switch(X, ms::Side::positive, true);
  rig.run(1ms);
  ASSERT_EQ(rig.status(X) & kPositive, kPositive);
  // A jog into an active limit is refused without an error; a move into it below raises
  // ERROR_MOTION_REFUSED.
  EXPECT_EQ(rig.call(mp::CMD_JOG, jog_to(X, 5)).status, ms::STATUS_REFUSED);
  EXPECT_EQ(rig.model().status.last_error, 0);
  EXPECT_EQ(rig.call(mp::CMD_MOVE_AXIS, move_to(X, 10.0)).status, ms::STATUS_REFUSED);
  EXPECT_EQ(rig.model().status.last_error, ms::ERROR_MOTION_REFUSED + X);
  EXPECT_EQ(rig.status(X) & kComplete, kComplete);
  rig.ok(mp::CMD_JOG, jog_to(X, -5));
  // A jog away from the active switch is accepted and clears complete.
  EXPECT_EQ(rig.status(X) & kComplete, 0);
  // Releases the switch pressed at the start of the test.
  rig.model().release_switch(X, ms::Side::positive);
}

TEST(Refusals, ASwitchHitDuringAMoveStopsItWithAnError) {
  ModelRig rig;
  // Unlike a move the limit refuses at the start, a switch hit along the way stops the move with
  // ERROR_LIMIT_HIT.
  rig.ok(mp::CMD_MOVE_AXIS, move_to(X, 200.0, 50.0));  // 350 mm of the machine, beyond the switch at 301
  EXPECT_EQ(rig.model().status.last_error, 0);
  ASSERT_TRUE(rig.run_until_at_rest(X));
  EXPECT_EQ(rig.status(X) & kPositive, kPositive);
  EXPECT_EQ(rig.model().status.last_error, ms::ERROR_LIMIT_HIT + X);
  EXPECT_GE(rig.model().true_position(X), 301.0);
  EXPECT_LE(rig.model().true_position(X), 302.0) << "within k35";
}

TEST(EmergencyStop, HaltsEveryAxisRefusesMotionAndStaysReportedUntilCleared) {
  ModelRig rig;
  rig.ok(mp::CMD_JOG, jog_to(X, 20));
  rig.ok(mp::CMD_MOVE_AXIS, move_to(Y, 20.0));
  rig.run(200ms);
  rig.model().emergency_stop = true;
  rig.run(1ms);
  // The position is taken 1 ms after the press, so the check below shows the axis did not move at
  // all afterwards.
  const double x = rig.model().true_position(X);
  rig.run(500ms);
  ms::Model& m = rig.model();
  EXPECT_EQ(m.true_position(X), x) << "halted at once";
  EXPECT_EQ(rig.status(X) & kComplete, kComplete);
  EXPECT_EQ(rig.status(Y) & kComplete, kComplete);
  EXPECT_EQ(m.motion_flags() & (ms::motion_flags::kEmergencyStop | ms::motion_flags::kErrorPending),
            ms::motion_flags::kEmergencyStop | ms::motion_flags::kErrorPending);
  EXPECT_EQ(m.status.last_error, ms::ERROR_EMERGENCY_STOP);
  EXPECT_EQ(rig.call(mp::CMD_MOVE_AXIS, move_to(X, 0.0)).status, ms::STATUS_REFUSED);
  EXPECT_EQ(m.status.last_error, ms::ERROR_EMERGENCY_STOP) << "the cause stays the error";
  rig.ok(mp::CMD_CLEAR_AXIS, {0});
  // A clear while the button is still pressed leaves the emergency-stop error in place.
  EXPECT_EQ(m.status.last_error, ms::ERROR_EMERGENCY_STOP) << "still pressed";

  m.emergency_stop = false;
  // The model runs for 1 ms to see the release before the clear is sent.
  rig.run(1ms);
  rig.ok(mp::CMD_CLEAR_AXIS, {0});
  EXPECT_EQ(m.status.last_error, 0);
  rig.ok(mp::CMD_MOVE_AXIS, move_to(X, 0.0));
  ASSERT_TRUE(rig.run_until_at_rest(X));
  // The target 0 is the scale zero, so X returns to the 150 mm start.
  EXPECT_NEAR(m.scale_count(X), 0, 4);
}

// ---- Moves and flags.

TEST(Moves, RampUpCruiseAndArriveWithinTheWindow) {
  ModelRig rig;
  rig.ok(mp::CMD_MOVE_AXIS, move_to(X, 10.0, 10.0));  // 500 mm/s^2: 20 ms ramps
  rig.run(500ms);
  // At 500 mm/s^2, 10 mm/s is reached in 20 ms over 0.1 mm. After 0.48 s more at 10 mm/s the plan
  // is at 0.1 + 4.8 = 4.9 mm.
  EXPECT_NEAR(rig.model().planned(X).position, 4.9, 1e-6) << "0.1 mm of ramp, then 10 mm/s";
  EXPECT_NEAR(rig.model().planned(X).velocity, 10.0, 1e-9);
  ASSERT_TRUE(rig.run_until_at_rest(X, 2s));
  // 10 mm is 20000 scale counts and 10000 command pulses.
  EXPECT_NEAR(rig.model().scale_count(X), 20000, 4);
  EXPECT_NEAR(rig.model().command_count(X), 10000, 5) << "1000 pulses per mm";
}

TEST(Moves, AStraightLineBringsItsAxesInTogether) {
  ModelRig rig;
  // The mask 3 moves X and Y only, so the Z value 99 is not used. X goes to 3 mm and Y to 4 mm.
  rig.ok(mp::CMD_MOVE_LINEAR, Payload().u8(3).f32(5.0f).f32(3.0f).f32(4.0f).f32(99.0f));
  EXPECT_EQ(rig.status(Z) & kComplete, kComplete) << "Z is not in the mask";
  rig.run(500ms);
  const double x = rig.model().planned(X).position, y = rig.model().planned(Y).position;
  // 3 / 4 = 0.75, so the planned point stays on the line from the origin to (3, 4).
  EXPECT_NEAR(x / y, 0.75, 1e-9) << "on the line";
  // The bitwise AND is non-zero only when complete is set for both axes.
  ASSERT_TRUE(rig.run_until([](ms::Model& m) { return m.axis_status(X) & m.axis_status(Y) & kComplete; }, 3s));
  EXPECT_NEAR(rig.model().scale_count(X), 6000, 4);
  EXPECT_NEAR(rig.model().scale_count(Y), 8000, 4);
}

TEST(Moves, AJogKeepsToTheSpeedFieldOfItsFrame) {
  ModelRig rig;
  rig.set_int(k(Y, mp::axis_offset::kLoopMode), 0);
  rig.ok(mp::CMD_JOG, jog_to(Y, -50, 5));
  rig.run(1s);
  // The jog holds at 5 mm/s, the first speed field, with the sign of the -50 field.
  EXPECT_NEAR(rig.model().true_velocity(Y), -5.0, 1e-6);
}

TEST(Flags, HomedAxesAndTheCoordinatedBit) {
  ModelRig rig;
  // With no probe fitted, no flag is set before homing.
  EXPECT_EQ(rig.model().motion_flags(), 0u) << "no probe on the default machine";
  // X, Y and Z are homed together.
  for (int axis : {X, Y, Z}) rig.ok(mp::CMD_GO_HOME, home_at(axis, 50));
  ASSERT_TRUE(rig.run_until(
      [](ms::Model& m) { return m.axis_status(X) & m.axis_status(Y) & m.axis_status(Z) & kComplete; }, 60s));
  EXPECT_EQ(rig.model().motion_flags(), ms::motion_flags::kCoordinated | 0x70u);
  rig.ok(mp::CMD_GO_HOME, home_at(U, 5));
  ASSERT_TRUE(rig.run_until_at_rest(U));
  EXPECT_EQ(rig.model().motion_flags(), ms::motion_flags::kCoordinated | 0xF0u);
  // After a restart all motion flags, including the homed ones, read zero.
  rig.model().restart();
  EXPECT_EQ(rig.model().motion_flags(), 0u) << "a restart forgets the homing";
}

}  // namespace
