// What the auto-diagnosis finds on the default machine and on a miswired one:
// which limit a positive jog reaches, which way the scale counts, the travel
// between the switches in millimetres and command pulses, the reference mark,
// the points where the switches let go, and U's travel in detent steps. The
// diagnosis itself runs against the simulator in tests/tuning. Each call
// stands for one library export and costs the controller 1 ms, as a frame
// does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model_rig.h"
#include "movaris/protocol/axis_params.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::ModelRig;
using movaris::sim_test::Payload;
using namespace std::chrono_literals;

constexpr std::uint16_t kPositive = ms::axis_status::kPositiveLimit;
constexpr std::uint16_t kNegative = ms::axis_status::kNegativeLimit;
constexpr std::uint16_t kComplete = ms::axis_status::kMotionComplete;

// The library exports the diagnosis calls, on the rig.
class Library {
 public:
  explicit Library(ModelRig& rig) : rig_(rig) {}

  std::uint16_t status(int axis) { return frame(), rig_.status(axis); }
  double scale_mm(int axis) { return frame(), rig_.model().scale_count(axis) * resolution(axis); }
  std::int32_t pulses(int axis) { return frame(), rig_.model().command_count(axis); }
  void set_pulses(int axis, std::int32_t value) { send(mp::CMD_SET_PULSE_COUNT, counts_with(axis, value)); }
  void set_scale_mm(int axis, double mm) {
    send(mp::CMD_SET_SCALE_AXIS,
         Payload().u8(axis).le32(static_cast<std::uint32_t>(static_cast<std::int32_t>(mm / resolution(axis)))));
  }
  void jog(int axis, double max_speed, double speed) {
    send(mp::CMD_JOG, Payload().u8(axis).f32(static_cast<float>(max_speed)).f32(static_cast<float>(speed)));
  }
  void jog_stop() { send(mp::CMD_JOG_STOP, {0}); }
  void stop(int axis, int mode) {
    send(mp::CMD_STOP, {static_cast<std::uint8_t>(axis), static_cast<std::uint8_t>(mode)});
  }
  void go_home(int axis, double speed) { send(mp::CMD_GO_HOME, Payload().u8(axis).f32(static_cast<float>(speed))); }
  void move_to(int axis, double speed, double target) {
    send(mp::CMD_MOVE_AXIS, Payload().u8(axis).f32(static_cast<float>(speed)).f32(static_cast<float>(target)));
  }
  std::int32_t param(int number) { return frame(), rig_.model().parameters.working_int(number); }
  float float_param(int number) { return frame(), rig_.model().parameters.working_float(number); }
  void write(int number, std::int32_t value) { frame(), rig_.set_int(number, value); }
  void write(int number, float value) { frame(), rig_.set_float(number, value); }
  void wait(ms::SimTime t) { rig_.run(t); }

  // Polls every 100 ms, as the page's timer does, until the status shows `bits`.
  bool poll_until(int axis, std::uint16_t mask, std::uint16_t bits, ms::SimTime limit = 120s) {
    for (ms::SimTime waited{0}; waited < limit; waited += 100ms) {
      if ((status(axis) & mask) == bits) return true;
      wait(100ms);
    }
    return false;
  }
  // Reads without a pause, as the U machine does.
  bool spin_until(int axis, std::uint16_t mask, std::uint16_t bits) {
    for (int reads = 0; reads < 200000; ++reads)
      if ((status(axis) & mask) == bits) return true;
    return false;
  }

 private:
  void frame() { rig_.run(1ms); }
  void send(mp::Command id, const Payload& p) {
    frame();
    rig_.call(id, p);
  }
  double resolution(int axis) {
    return rig_.model().parameters.working_float(mp::axis_param(axis, mp::axis_offset::kResolution));
  }
  Payload counts_with(int axis, std::int32_t value) {
    Payload p;
    for (int a = 0; a < 4; ++a) p.be32(static_cast<std::uint32_t>(a == axis ? value : pulses(a)));
    return p;
  }

  ModelRig& rig_;
};

struct WiringCase {
  const char* name;
  int motor;
  int scale;
  int loop_mode;  // closed loop runs away with a miswired axis
};

class DiagnosisMachine : public ::testing::TestWithParam<WiringCase> {};

TEST_P(DiagnosisMachine, XShowsItsWiringTravelMarkAndSwitchReleasePoints) {
  const WiringCase& c = GetParam();
  ms::Machine machine = ms::default_machine();
  machine.axes[0].motor_sign = c.motor;
  machine.axes[0].scale_sign = c.scale;
  ModelRig rig(machine);
  Library lib(rig);
  const auto k = [](int offset) { return mp::axis_param(0, offset); };
  const double max_speed = lib.float_param(k(mp::axis_offset::kMaxSpeed));
  const double homing = lib.float_param(k(mp::axis_offset::kHomingSpeed));
  const double resolution = lib.float_param(k(mp::axis_offset::kResolution));
  lib.write(k(mp::axis_offset::kLoopMode), c.loop_mode);
  lib.write(k(mp::axis_offset::kSoftLimitPositive), 2000000000);
  lib.write(k(mp::axis_offset::kSoftLimitNegative), -2000000000);

  // A positive jog reaches the switch the motor's wiring drives it to; the
  // scale counts the way it is wired.
  ASSERT_EQ(lib.status(0) & (kPositive | kNegative), 0);
  const double start = lib.scale_mm(0);
  lib.jog(0, max_speed, homing);
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
  lib.jog_stop();
  EXPECT_EQ(lib.status(0) & (kPositive | kNegative), c.motor == 1 ? kPositive : kNegative);
  EXPECT_EQ(lib.scale_mm(0) > start, c.motor * c.scale == 1) << "scale counts with the motion as wired";

  // Switch to switch: 302 mm at the machine's 1000 pulses per mm. A motor
  // found reversed runs the right way once k9 says so.
  const bool positive_first = c.motor == 1;
  if (!positive_first) lib.write(k(mp::axis_offset::kMotorDirection), -1);
  lib.set_pulses(0, 0);
  lib.set_scale_mm(0, 0.0);
  lib.jog(0, max_speed, positive_first ? -homing : homing);
  lib.wait(200ms);
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
  lib.jog_stop();
  EXPECT_EQ(lib.status(0) & (kPositive | kNegative), positive_first ? kNegative : kPositive) << "the other switch";
  EXPECT_NEAR(std::fabs(lib.scale_mm(0)), 302.0, 1.5);
  const double pulses_per_mm =
      std::fabs(lib.pulses(0)) / std::fabs(std::trunc(lib.scale_mm(0) / resolution)) / resolution;
  EXPECT_NEAR(pulses_per_mm, 1000.0, 2.0);

  if (c.motor != 1 || c.scale != 1) return;
  // As built: from the positive switch towards the mark, homed on it; the
  // scale then reads the machine's millimetres (the preset is the mark).
  lib.jog(0, max_speed, homing);
  ASSERT_TRUE(lib.poll_until(0, kPositive | kComplete, kPositive | kComplete));
  lib.jog_stop();
  lib.go_home(0, -lib.float_param(k(mp::axis_offset::kDiagnosisSpeed)));
  lib.wait(100ms);
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
  ASSERT_EQ(lib.status(0) & ms::axis_status::kHomed, ms::axis_status::kHomed) << "reference mark found";
  EXPECT_NEAR(lib.scale_mm(0), rig.model().true_position(0), 0.002);

  // The switches let go at -1 mm and 301 mm, crept off at 1 mm/s.
  for (const int side : {-1, 1}) {
    lib.jog(0, max_speed, side * homing);
    ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
    lib.jog_stop();
    lib.jog(0, max_speed, -side * 1.0);
    ASSERT_TRUE(lib.poll_until(0, kPositive | kNegative, 0));
    lib.stop(0, 0);
    lib.jog_stop();
    EXPECT_NEAR(lib.scale_mm(0), side == -1 ? -1.0 : 301.0, 0.1);
    lib.wait(300ms);
  }
  EXPECT_EQ(rig.model().status.last_error, 0);
}

INSTANTIATE_TEST_SUITE_P(Wiring, DiagnosisMachine,
                         ::testing::Values(WiringCase{"AsBuiltClosedLoop", 1, 1, 1},
                                           WiringCase{"MotorReversedOpenLoop", -1, 1, 0},
                                           WiringCase{"ScaleReversedOpenLoop", 1, -1, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DiagnosisMachine, UHasTwelveDetentStepsBetweenItsSwitchesAndHomesOnTheNegativeOne) {
  ModelRig rig;
  Library lib(rig);
  const auto k = [](int offset) { return mp::axis_param(3, offset); };
  const double v = lib.float_param(k(mp::axis_offset::kMaxSpeed));
  const std::int32_t steps = lib.param(mp::param::kUSteps);
  const double resolution = lib.float_param(k(mp::axis_offset::kResolution));

  // The trial, a quarter of the maximum speed for 600 ms, ends on a switch.
  lib.jog(3, v, 0.25 * v);
  lib.wait(600ms);
  lib.jog_stop();
  ASSERT_TRUE(lib.poll_until(3, kComplete, kComplete));
  ASSERT_EQ(lib.status(3) & (kPositive | kNegative), kPositive);

  // Off it, counter zeroed, to the other switch and off it: one pulse per step.
  lib.jog(3, v, -v / 20);
  ASSERT_TRUE(lib.spin_until(3, kPositive | kNegative, 0));
  lib.stop(3, 1);
  lib.jog_stop();
  ASSERT_TRUE(lib.poll_until(3, kComplete, kComplete));
  lib.set_pulses(3, 0);
  lib.jog(3, v, -0.5 * v);
  lib.wait(200ms);
  ASSERT_TRUE(lib.poll_until(3, kComplete, kComplete));
  ASSERT_EQ(lib.status(3) & (kPositive | kNegative), kNegative);
  lib.jog(3, v, v / 20);
  ASSERT_TRUE(lib.spin_until(3, kPositive | kNegative, 0));
  lib.stop(3, 1);
  lib.jog_stop();
  EXPECT_EQ(steps, 12);
  EXPECT_NEAR(std::fabs(lib.pulses(3) / static_cast<double>(steps * 1000) / resolution), 1.0, 0.01);

  // The negative switch lets go at the machine's 0.
  lib.jog(3, v, -0.5 * v);
  ASSERT_TRUE(lib.spin_until(3, kComplete, kComplete));
  lib.jog(3, v, v / 20);
  ASSERT_TRUE(lib.spin_until(3, kNegative, 0));
  lib.stop(3, 1);
  EXPECT_NEAR(rig.model().true_position(3), 0.0, 0.05);
  EXPECT_EQ(rig.model().status.last_error, 0);
}

}  // namespace
