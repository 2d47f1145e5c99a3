// The command sequences of the tuning guide's auto-diagnosis against the
// default machine and a miswired one: the machine gives the diagnosis what it
// looks for (limits, travel, reference mark, switch release points), so the
// next windows can be tested end to end. Each call stands for one library
// export and costs the controller 1 ms, as a frame does.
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

constexpr std::uint16_t kPositive = ms::AXIS_POSITIVE_LIMIT;
constexpr std::uint16_t kNegative = ms::AXIS_NEGATIVE_LIMIT;
constexpr std::uint16_t kComplete = ms::AXIS_MOTION_COMPLETE;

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
  double resolution(int axis) { return rig_.model().parameters.working_float(mp::axis_param(axis, mp::K_RESOLUTION)); }
  Payload counts_with(int axis, std::int32_t value) {
    Payload p;
    for (int a = 0; a < 4; ++a) p.be32(static_cast<std::uint32_t>(a == axis ? value : pulses(a)));
    return p;
  }

  ModelRig& rig_;
};

struct DiagnosisCase {
  const char* name;
  int motor;
  int scale;
  int loop_mode;
  std::int32_t motor_direction;  // k9 afterwards
  std::int32_t scale_direction;  // k1 afterwards
};

class Diagnosis : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(Diagnosis, OfXFindsDirectionsTravelReferenceMarkAndSoftLimits) {
  const DiagnosisCase& c = GetParam();
  ms::Machine machine = ms::default_machine();
  machine.axes[0].motor_sign = c.motor;
  machine.axes[0].scale_sign = c.scale;
  ModelRig rig(machine);
  Library lib(rig);
  const auto k = [](int offset) { return mp::axis_param(0, offset); };
  lib.write(k(mp::K_LOOP_MODE), c.loop_mode);
  const double max_speed = lib.float_param(k(mp::K_MAX_SPEED));
  const double homing = lib.float_param(k(mp::K_HOMING_SPEED));
  const double diagnosis = lib.float_param(k(mp::K_DIAGNOSIS_SPEED));
  const double resolution = lib.float_param(k(mp::K_RESOLUTION));
  std::int32_t motor_copy = lib.param(k(mp::K_MOTOR_DIRECTION));
  std::int32_t scale_copy = lib.param(k(mp::K_SCALE_DIRECTION));

  // Start: soft limits opened, the trial jog.
  ASSERT_EQ(lib.status(0) & (kPositive | kNegative), 0);
  const double start = lib.scale_mm(0);
  const std::int32_t start_pulses = lib.pulses(0);
  lib.write(k(mp::K_SOFT_LIMIT_POSITIVE), 2000000000);
  lib.write(k(mp::K_SOFT_LIMIT_NEGATIVE), -2000000000);
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, diagnosis);
  lib.wait(1700ms);
  lib.jog_stop();
  lib.stop(0, 0);
  ASSERT_GE(std::fabs(lib.scale_mm(0) - start), 0.3) << "the trial moved";
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
  const double trial = std::fabs(start_pulses - lib.pulses(0)) /
                       std::fabs(std::trunc((start - lib.scale_mm(0)) / resolution)) / resolution;
  EXPECT_NEAR(trial, 1000.0, 10.0) << "pulses per mm from the trial";
  ASSERT_EQ(lib.status(0) & (kPositive | kNegative), 0);

  // First limit, directions, zero there, travel to the second.
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, homing);
  ASSERT_TRUE(lib.poll_until(0, kPositive | kNegative, kPositive) ||
              lib.poll_until(0, kPositive | kNegative, kNegative));
  const bool positive_first = (lib.status(0) & kPositive) != 0;
  lib.jog_stop();
  lib.stop(0, 0);
  if (!positive_first) {
    motor_copy = motor_copy == 1 ? -1 : 1;
    lib.write(k(mp::K_MOTOR_DIRECTION), motor_copy);
  }
  const double moved = lib.scale_mm(0) - start;
  if (positive_first ? std::trunc(moved / 0.001) < 0 : moved >= 0) {
    scale_copy = scale_copy == 1 ? 0 : 1;
    lib.write(k(mp::K_SCALE_DIRECTION), scale_copy);
  }
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
  lib.set_pulses(0, 0);
  lib.set_scale_mm(0, 0.0);
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, positive_first ? -homing : homing);
  lib.wait(200ms);
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
  lib.jog_stop();
  ASSERT_EQ(lib.status(0) & (kPositive | kNegative), positive_first ? kNegative : kPositive) << "the other limit";
  const double mapping = std::fabs(lib.pulses(0)) / std::fabs(std::trunc(lib.scale_mm(0) / resolution)) / resolution;
  EXPECT_NEAR(mapping, 1000.0, 2.0) << "pulses per mm over the whole travel";
  EXPECT_NEAR(std::fabs(lib.scale_mm(0)), 302.0, 1.5) << "from switch to switch";

  // To the positive limit (homing direction 1), then the reference mark.
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, homing);
  ASSERT_TRUE(lib.poll_until(0, kPositive | kComplete, kPositive | kComplete));
  lib.jog_stop();
  lib.wait(100ms);
  lib.go_home(0, -diagnosis);
  lib.wait(100ms);
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));
  ASSERT_EQ(lib.status(0) & ms::AXIS_HOMED, ms::AXIS_HOMED) << "reference mark found";

  // Soft limits where the switches let go, half a millimetre beyond.
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, -homing);
  ASSERT_TRUE(lib.poll_until(0, kNegative | kComplete, kNegative | kComplete));
  lib.jog_stop();
  lib.wait(10ms);
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, 1.0);
  ASSERT_TRUE(lib.poll_until(0, kNegative, 0));
  const double negative = lib.scale_mm(0) - 0.5;
  lib.write(k(mp::K_SOFT_LIMIT_NEGATIVE), static_cast<std::int32_t>(negative / resolution));
  lib.stop(0, 0);
  lib.jog_stop();
  lib.wait(300ms);
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, homing);
  ASSERT_TRUE(lib.poll_until(0, kPositive | kComplete, kPositive | kComplete));
  lib.jog_stop();
  lib.wait(10ms);
  lib.jog(0, max_speed, 0.0);
  lib.jog(0, max_speed, -1.0);
  ASSERT_TRUE(lib.poll_until(0, kPositive, 0));
  const double positive = lib.scale_mm(0) + 0.5;
  lib.write(k(mp::K_SOFT_LIMIT_POSITIVE), static_cast<std::int32_t>(positive / resolution));
  lib.stop(0, 0);
  lib.jog_stop();
  lib.wait(300ms);
  lib.move_to(0, diagnosis, 0.0);
  ASSERT_TRUE(lib.poll_until(0, kComplete, kComplete));

  // The scale shows the machine's frame after homing (preset = the mark).
  EXPECT_NEAR(negative, -1.5, 0.15);
  EXPECT_NEAR(positive, 301.5, 0.15);
  EXPECT_NEAR(lib.scale_mm(0), 0.0, 0.002);
  EXPECT_EQ(lib.param(k(mp::K_MOTOR_DIRECTION)), c.motor_direction);
  EXPECT_EQ(lib.param(k(mp::K_SCALE_DIRECTION)), c.scale_direction);
  EXPECT_EQ(rig.model().status.last_error, 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, Diagnosis,
                         ::testing::Values(DiagnosisCase{"AsBuiltClosedLoop", 1, 1, 1, 1, 1},
                                           DiagnosisCase{"MotorAndScaleReversedOpenLoop", -1, -1, 0, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Diagnosis, OfUMeasuresItsTravelInPulses) {
  ModelRig rig;
  Library lib(rig);
  const auto k = [](int offset) { return mp::axis_param(3, offset); };
  const double v = lib.float_param(k(mp::K_MAX_SPEED));
  const std::int32_t steps = lib.param(48);
  const double resolution = lib.float_param(k(mp::K_RESOLUTION));

  // The trial: a quarter of the maximum speed for 600 ms ends on a switch.
  lib.jog(3, v, 0.0);
  lib.jog(3, v, 0.25 * v);
  lib.wait(600ms);
  lib.jog_stop();
  ASSERT_TRUE(lib.poll_until(3, kComplete, kComplete));
  ASSERT_EQ(lib.status(3) & (kPositive | kNegative), kPositive);

  // Off the first limit, counter zeroed, to the other one and off it.
  lib.stop(3, 1);
  lib.jog_stop();
  lib.wait(300ms);
  lib.jog(3, v, 0.0);
  lib.jog(3, v, -v / 20);
  ASSERT_TRUE(lib.spin_until(3, kPositive | kNegative, 0));
  lib.stop(3, 1);
  lib.jog_stop();
  ASSERT_TRUE(lib.poll_until(3, kComplete, kComplete));
  lib.set_pulses(3, 0);
  lib.jog(3, v, 0.0);
  lib.jog(3, v, -0.5 * v);
  lib.wait(200ms);
  ASSERT_TRUE(lib.poll_until(3, kComplete, kComplete));
  ASSERT_EQ(lib.status(3) & (kPositive | kNegative), kNegative);
  lib.jog(3, v, 0.0);
  lib.jog(3, v, v / 20);
  ASSERT_TRUE(lib.spin_until(3, kPositive | kNegative, 0));
  lib.stop(3, 1);
  lib.jog_stop();
  const double mapping = std::fabs(lib.pulses(3) / static_cast<double>(steps * 1000) / resolution);
  EXPECT_NEAR(mapping, 1.0, 0.01) << "one pulse per detent step";

  // The homing of older firmware: down onto the switch, off it, zero there.
  lib.jog(3, v, 0.0);
  lib.jog(3, v, -0.5 * v);
  ASSERT_TRUE(lib.spin_until(3, kComplete, kComplete));
  lib.jog(3, v, 0.0);
  lib.jog(3, v, v / 20);
  ASSERT_TRUE(lib.spin_until(3, kNegative, 0));
  lib.stop(3, 1);
  lib.set_pulses(3, 0);
  EXPECT_NEAR(rig.model().true_position(3), 0.0, 0.05);
  EXPECT_EQ(rig.model().status.last_error, 0);
}

}  // namespace
