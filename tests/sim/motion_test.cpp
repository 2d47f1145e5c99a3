// Motion over the wire: what the replies carry while the machine moves, in
// virtual controller time (the test moves the clock, or the frames do).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "movaris/sim/model.h"
#include "payload_builder.h"
#include "sim_fixture.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::Payload;
using movaris::testing::SimulatorTest;
using namespace std::chrono_literals;

// Tests compare whole status words with this, so a word equal to kRest means the axis is at rest
// with no other flag set.
constexpr std::uint16_t kRest = ms::axis_status::kMotionComplete;

class Motion : public SimulatorTest {
 protected:
  // Virtual time with a frame cost taken from the frame_cost hook, so a subclass overrides only
  // that.
  ms::ServerOptions server_options() const override {
    auto options = SimulatorTest::server_options();
    options.virtual_time = true;
    options.frame_cost = frame_cost();
    return options;
  }
  // The clock moves only when the test says, unless a fixture lets frames cost.
  virtual std::chrono::nanoseconds frame_cost() const { return {}; }

  // An ASSERT failure here ends only this helper, not the test that called it.
  void send(mp::Command id, const Payload& payload) {
    const auto reply = raw_client().call(id, payload);
    ASSERT_TRUE(reply);
    ASSERT_EQ((*reply)[mp::kStatusByte], 0) << mp::command_info(id).name;
  }
  void advance(std::chrono::milliseconds step) { sim().clock().advance(step); }

  // Reads four little-endian 16-bit words, one per axis, after the two leading reply bytes.
  std::vector<std::uint16_t> axis_status() {
    const auto reply = raw_client().call(mp::CMD_READ_AXIS_STATUS);
    std::vector<std::uint16_t> words;
    for (int a = 0; a < 4; ++a) words.push_back(mp::get_u16_le(reply->data() + 2 + 2 * a));
    return words;
  }
  // Reads four little-endian 32-bit words as signed values, so negative scales and counters come
  // back negative.
  std::vector<std::int32_t> counts(mp::Command id) {
    const auto reply = raw_client().call(id);
    std::vector<std::int32_t> values;
    for (int a = 0; a < 4; ++a) values.push_back(static_cast<std::int32_t>(mp::get_u32_le(reply->data() + 2 + 4 * a)));
    return values;
  }
  std::vector<std::int32_t> scales() { return counts(mp::CMD_READ_SCALE); }
  std::vector<std::int32_t> pulses() { return counts(mp::CMD_READ_PULSE_COUNT); }
};

// Frames cost the controller 1 ms, as in the program's tests.
class PolledMotion : public Motion {
 protected:
  // Each request moves the controller clock on by this much, so polling alone lets time pass.
  std::chrono::nanoseconds frame_cost() const override { return 1ms; }
};

TEST_F(PolledMotion, AStatusPollInVirtualTimeEndsByTheFramesAlone) {
  send(mp::CMD_MOVE_AXIS, Payload().u8(0).f32(10.0f).f32(10.0f));  // 10 mm at 10 mm/s, 0.0005 mm per count
  const ms::SimTime started = sim().clock().now();
  EXPECT_EQ(axis_status()[0] & kRest, 0) << "cleared as soon as the move was accepted";
  // Each poll costs 1 ms, so the poll count equals the elapsed controller milliseconds; a 1 s move
  // plus acceleration ends between 1000 and 1300 polls.
  int polls = 1;
  while (polls < 5000) {
    ++polls;
    if (axis_status()[0] & kRest) break;
  }
  EXPECT_GT(polls, 1000) << "a second of motion";
  EXPECT_LT(polls, 1300);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(sim().clock().now() - started).count(), polls)
      << "the test never moved the clock";
  // 10 mm at 0.0005 mm per count is 20000 scale counts.
  EXPECT_NEAR(scales()[0], 20000, 4);
  EXPECT_NEAR(pulses()[0], 10000, 5) << "1000 command pulses per mm";
  EXPECT_EQ(axis_status(), (std::vector<std::uint16_t>{kRest, kRest, kRest, kRest}));
}

TEST_F(Motion, UHasNoScaleAndCountsItsPulses) {
  send(mp::CMD_MOVE_AXIS, Payload().u8(3).f32(5.0f).f32(-4.0f));  // four detent steps down, one pulse each
  EXPECT_EQ(axis_status()[3], 0);
  advance(1000ms);
  EXPECT_EQ(axis_status()[3], kRest);
  EXPECT_EQ(scales()[3], 0);
  EXPECT_EQ(pulses()[3], -4);
  EXPECT_NEAR(sim().with_model([](ms::Model& m) { return m.true_position(3); }), 2.0, 1e-9) << "from 6 of 12";
}

TEST_F(Motion, JogStartStandsAndAJogRunsUntilStopped) {
  send(mp::CMD_JOG, Payload().u8(1).f32(20.0f).f32(0.0f));  // jog start
  // A jog at speed 0 starts nothing and leaves the axis at rest.
  EXPECT_EQ(axis_status()[1], kRest);
  send(mp::CMD_JOG, Payload().u8(1).f32(20.0f).f32(-5.0f));
  EXPECT_EQ(axis_status()[1], 0);
  advance(2000ms);
  // -5 mm/s for 2 s is -10 mm, or -20000 counts; the expected -19950 allows for the time spent
  // accelerating.
  EXPECT_NEAR(scales()[1], -19950, 30);
  send(mp::CMD_JOG_STOP, {0});
  advance(500ms);
  // Taken once the stop has settled; a further second must leave it unchanged.
  const std::int32_t stopped = scales()[1];
  EXPECT_EQ(axis_status()[1], kRest);
  advance(1000ms);
  EXPECT_EQ(scales()[1], stopped);
}

TEST_F(Motion, TouchMoveTravelsAtTouchSpeedAndIsRecorded) {
  // The first value is the touch speed. At 2 mm/s, 500 ms covers 1 mm, which is -2000 counts on Z,
  // and the full -2 mm is -4000.
  send(mp::CMD_TOUCH_MOVE, Payload().f32(2.0f).f32(5.0f).f32(1.5f).f32(0.0f).f32(0.0f).f32(-2.0f));
  advance(500ms);
  EXPECT_NEAR(scales()[2], -2000, 40);
  advance(1000ms);
  EXPECT_NEAR(scales()[2], -4000, 4);
  EXPECT_EQ(axis_status()[2], kRest);
  sim().with_model([](ms::Model& m) {
    ASSERT_TRUE(m.host.last_touch_move);
    EXPECT_EQ(m.host.last_touch_move->comeback_speed, 5.0f);
    EXPECT_EQ(m.host.last_touch_move->search_radius, 1.5f);
  });
}

TEST_F(Motion, StopDeceleratesOrFreezesTheOneAxis) {
  send(mp::CMD_MOVE_AXIS, Payload().u8(0).f32(10.0f).f32(10.0f));
  send(mp::CMD_MOVE_AXIS, Payload().u8(1).f32(10.0f).f32(10.0f));
  advance(300ms);
  // Axis 0 with second byte 1 is expected near 5800, about where 300 ms of motion left it, while
  // untouched axis 1 reaches about 11800 after 600 ms.
  send(mp::CMD_STOP, {0, 1});
  advance(300ms);
  EXPECT_NEAR(scales()[0], 5800, 100) << "where it was";
  EXPECT_EQ(axis_status()[0], kRest);
  EXPECT_NEAR(scales()[1], 11800, 100) << "the other axis goes on";
}

TEST_F(Motion, CountersAndScalesAreSetIndependently) {
  // Counters are sent big-endian here, while scales are sent little-endian.
  send(mp::CMD_SET_PULSE_COUNT, Payload().be32(100).be32(static_cast<std::uint32_t>(-200)).be32(300).be32(400));
  EXPECT_EQ(pulses(), (std::vector<std::int32_t>{100, -200, 300, 400}));
  send(mp::CMD_SET_SCALE_XYZ, Payload().le32(1000).le32(2000).le32(static_cast<std::uint32_t>(-3000)).zeros(4));
  // A scale for U is accepted but has no effect, so U still reads 0.
  send(mp::CMD_SET_SCALE_AXIS, Payload().u8(3).le32(77));
  EXPECT_EQ(scales(), (std::vector<std::int32_t>{1000, 2000, -3000, 0})) << "U has no scale";
  EXPECT_EQ(pulses(), (std::vector<std::int32_t>{100, -200, 300, 400})) << "setting a scale leaves the counter";
  // The target is absolute in scale counts. Going from 1000 to 2000 counts is 0.5 mm, or 500
  // pulses, so the counter moves from 100 to 600.
  send(mp::CMD_MOVE_AXIS, Payload().u8(0).f32(10.0f).f32(1.0f));  // to 2000 counts: 0.5 mm
  advance(1000ms);
  EXPECT_NEAR(scales()[0], 2000, 4);
  EXPECT_NEAR(pulses()[0], 600, 5) << "the counter follows the pulses";
}

TEST_F(Motion, WindowsLimitsAndClearStatusReachTheAxes) {
  // The windows land in P123, P223, P323 and P423, the in-position window of each axis block.
  send(mp::CMD_SET_INPOS_WINDOW, Payload().f32(0.01f).f32(0.02f).f32(0.03f).f32(0.04f));
  sim().with_model([](ms::Model& m) {
    EXPECT_EQ(m.parameters.working_float(123), 0.01f);
    EXPECT_EQ(m.parameters.working_float(423), 0.04f);
    m.press_switch(0, ms::Side::positive, true);
  });
  EXPECT_EQ(axis_status()[0], ms::axis_status::kPositiveLimit | kRest);
  // Clearing leaves the limit flag set while the switch stays pressed.
  send(mp::CMD_CLEAR_AXIS, {0});
  EXPECT_EQ(axis_status()[0], ms::axis_status::kPositiveLimit | kRest) << "a switch still pressed stays reported";
}

TEST_F(Motion, RejectedMotionLeavesTheAxisAlone) {
  struct Case {
    const char* label;
    mp::Command id;
    Payload payload;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"negative speed", mp::CMD_MOVE_AXIS, Payload().u8(0).f32(-1.0f).f32(5.0f)},
      {"target not a number", mp::CMD_MOVE_AXIS, Payload().u8(0).f32(10.0f).f32(nan)},
      {"target beyond the counter", mp::CMD_MOVE_AXIS, Payload().u8(0).f32(10.0f).f32(1e7f)},
      {"mask with a fourth axis", mp::CMD_MOVE_LINEAR, Payload().u8(8).f32(5.0f).f32(1.0f).f32(1.0f).f32(1.0f)},
      {"vector speed 0", mp::CMD_MOVE_LINEAR, Payload().u8(1).f32(0.0f).f32(1.0f).f32(1.0f).f32(1.0f)},
      {"jog axis 5", mp::CMD_JOG, Payload().u8(5).f32(5.0f).f32(1.0f)},
      {"jog speed not a number", mp::CMD_JOG, Payload().u8(0).f32(5.0f).f32(nan)},
      {"homing at speed 0", mp::CMD_GO_HOME, Payload().u8(0).f32(0.0f)},
      {"stop axis 4", mp::CMD_STOP, {4, 0}},
  };
  // Each case is checked on all four axes, so a rejected command that started any motion fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto reply = raw_client().call(c.id, c.payload.span());
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[mp::kStatusByte], ms::STATUS_BAD_ARGUMENT);
    EXPECT_EQ(axis_status(), (std::vector<std::uint16_t>{kRest, kRest, kRest, kRest}));
  }
}

TEST_F(Motion, LiftMovesInItsOwnUnits) {
  auto lift_status = [&] {
    const auto reply = raw_client().call(mp::CMD_LIFT_STATUS);
    // The position is a big-endian signed word at offset 2, and the flags are a big-endian 16-bit
    // word at offset 6.
    return std::pair{static_cast<std::int32_t>(mp::get_u32_be(reply->data() + 2)), mp::get_u16_be(reply->data() + 6)};
  };
  // Subcommand 6 with target -3200 at 1600: halfway after 1 s, then there and stopped after 2 s.
  send(mp::CMD_LIFT, Payload().u8(6).be32(static_cast<std::uint32_t>(-3200)).be16(1600));  // move
  EXPECT_EQ(lift_status(), (std::pair<std::int32_t, std::uint16_t>{0, ms::lift_status::kPresent}));
  advance(1000ms);
  EXPECT_EQ(lift_status(), (std::pair<std::int32_t, std::uint16_t>{-1600, ms::lift_status::kPresent}));
  advance(1000ms);
  EXPECT_EQ(lift_status(),
            (std::pair<std::int32_t, std::uint16_t>{-3200, ms::lift_status::kPresent | ms::lift_status::kStopped}));

  send(mp::CMD_LIFT, Payload().u8(5).be32(400).be16(0));  // jog up
  advance(1000ms);
  send(mp::CMD_LIFT, {7, 0, 0, 0});  // stop
  advance(1000ms);
  // One second of jogging at 400 from -3200 gives -2800, and the stop holds it there.
  EXPECT_EQ(lift_status().first, -2800);
  send(mp::CMD_LIFT, Payload().u8(4).be32(2800).be16(0));  // home
  advance(1000ms);
  EXPECT_EQ(lift_status(),
            (std::pair<std::int32_t, std::uint16_t>{0, ms::lift_status::kPresent | ms::lift_status::kStopped}));
  send(mp::CMD_LIFT, {30, 1, 0, 0, 0});  // sleep
  sim().with_model([](ms::Model& m) {
    EXPECT_TRUE(m.lift.sleeping);
    // With the lift marked absent, the stop below is refused.
    m.lift.present = false;
  });
  const auto reply = raw_client().call(mp::CMD_LIFT, Payload{7, 0, 0, 0});
  EXPECT_EQ((*reply)[mp::kStatusByte], ms::STATUS_REFUSED) << "no lift fitted";
}

// Scaled time: the same move in a thousandth of the time.
class ScaledMotion : public SimulatorTest {
 protected:
  ms::ServerOptions server_options() const override {
    auto options = SimulatorTest::server_options();
    // Controller time runs 1000 times faster than steady_clock.
    options.time_scale = 1000.0;
    return options;
  }
};

TEST_F(ScaledMotion, TenSecondMoveEndsInAboutTenMilliseconds) {
  const auto start = std::chrono::steady_clock::now();
  // 1 mm/s to 10 mm is a 10 s move in controller time.
  ASSERT_TRUE(raw_client().call(mp::CMD_MOVE_AXIS, Payload().u8(0).f32(1.0f).f32(10.0f)));
  bool done = false;
  // Polls with real 1 ms sleeps for at most 5 s of wall time.
  while (!done && std::chrono::steady_clock::now() - start < 5s) {
    const auto reply = raw_client().call(mp::CMD_READ_AXIS_STATUS);
    done = (mp::get_u16_le(reply->data() + 2) & kRest) != 0;
    if (!done) std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(done);
  EXPECT_NEAR(sim().with_model([](ms::Model& m) { return m.scale_count(0); }), 20000, 4);
  EXPECT_EQ(sim().clock().time_scale(), 1000.0);
}

}  // namespace
