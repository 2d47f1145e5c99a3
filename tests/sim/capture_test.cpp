// What the controller captures for the program: the ramp test's two channels,
// probe touches, and the joystick box's values over time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "model_rig.h"
#include "movaris/protocol/axis_params.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::ModelRig;
using movaris::sim_test::Payload;
using namespace std::chrono_literals;

// Exercises the simulator's capture features directly through ModelRig, with no SDK in between:
// ramp tests that sample two chosen channels, probe touches, and the joystick box. A ramp test
// sends a CMD_TEST_TRAJECTORY table built by ramp_table, polls CMD_TEST_PROGRESS until the capture
// stops, then reads the samples back with CMD_READ_CAPTURE in blocks of fifteen. The blue selector
// chooses what channel 0 holds and the red selector what channel 1 holds. Probe and joystick tests
// script inputs on the model's clock, run the rig for set times, and read the controller's
// replies.
constexpr int X = 0, Y = 1;
constexpr std::uint8_t kPlannedSpeedX = 28, kActualSpeedX = 52, kFollowingErrorX = 20, kPositionX = 0;

// The PID page's table for v = 10 mm/s, acc = 5 mm/s^2, x = 30 mm.
constexpr std::array<std::int32_t, 9> kThirtyMillimetres = {1000,   41000,  61000,  101000, 107000,
                                                            107000, 107000, 107000, 107000};
// And for v = 5, acc = 5, x = 1: too short to reach the speed, so time
// point 2 comes before time point 1.
constexpr std::array<std::int32_t, 9> kTooShort = {1000, 21000, 5000, 25000, 31000, 31000, 31000, 31000, 31000};

// The table is laid out as: leading byte 9, the axis, the target as a float, the nine time points,
// a zero, the blue and red selectors, fixed fields, the speed, and six zero bytes of padding.
Payload ramp_table(int axis, float target, const std::array<std::int32_t, 9>& points, std::uint8_t blue,
                   std::uint8_t red, float speed = 10.0f) {
  Payload p = Payload().u8(9).u8(static_cast<std::uint32_t>(axis)).f32(target);
  for (std::int32_t t : points) p.le32(static_cast<std::uint32_t>(t));
  return p.u8(0).u8(blue).u8(red).u8(0).le16(0).u8(1).u8(1).f32(speed).zeros(6);
}

class RampTest : public ::testing::Test {
 protected:
  // Starts the test; returns decimation and sample count from the reply.
  std::pair<std::int32_t, std::int32_t> start(std::uint8_t blue, std::uint8_t red) {
    // At 0.05 ms a tick the points follow from the motion. The 2 s ramp to 10 mm/s is 40000 ticks
    // (1000 to 41000) and covers 10 mm. The remaining 10 mm of cruise take 1 s, ending at 61000.
    // The 2 s ramp down ends at 101000, and the table closes at 107000.
    const ms::Reply reply = rig.ok(mp::CMD_TEST_TRAJECTORY, ramp_table(X, 30.0f, kThirtyMillimetres, blue, red));
    // The first two little-endian words of the reply are the decimation and the sample count.
    return {static_cast<std::int32_t>(mp::get_u32_le(reply.payload.data())),
            static_cast<std::int32_t>(mp::get_u32_le(reply.payload.data() + 4))};
  }
  std::pair<int, std::int32_t> progress() {
    const ms::Reply reply = rig.ok(mp::CMD_TEST_PROGRESS);
    // Byte 0 is 1 while the test runs and 0 once it ends; the next four bytes count the samples
    // taken so far.
    return {reply.payload[0], static_cast<std::int32_t>(mp::get_u32_le(reply.payload.data() + 1))};
  }
  bool run_to_the_end() {
    // Polls progress in model time until the running byte drops to 0, giving up after 10 s.
    return rig.run_until([this](ms::Model&) { return progress().first == 0; }, 10s);
  }
  // Samples first.. of a channel, in blocks of 15 as the program reads them.
  std::vector<std::int32_t> read(int channel, std::int32_t first, std::int32_t count) {
    std::vector<std::int32_t> samples;
    // Every block asks for 15 samples, so the last block can overrun. For example, 2743 samples
    // take 183 blocks, or 2745 values, and the resize below trims the extra two.
    for (std::int32_t block = first; block < first + count; block += 15) {
      const ms::Reply reply = rig.ok(
          mp::CMD_READ_CAPTURE,
          Payload().u8(0).u8(static_cast<std::uint32_t>(channel)).le32(static_cast<std::uint32_t>(block)).le32(15));
      for (int i = 0; i < 15; ++i)
        samples.push_back(static_cast<std::int32_t>(mp::get_u32_le(reply.payload.data() + 4 * i)));
    }
    samples.resize(static_cast<std::size_t>(count));
    return samples;
  }
  // Samples of the cruise, once the loop has settled after the ramp (each
  // sample is 39 ticks of 0.05 ms apart: 1.95 ms).
  static std::vector<std::int32_t> cruise(const std::vector<std::int32_t>& samples) {
    // Samples 1180 to 1540 fall 2301 ms to 3003 ms after the start, which is ticks 46020 to 60060.
    // That lies inside the cruise from 41000 to 61000 and clear of the end of the ramp.
    return {samples.begin() + 1180, samples.begin() + 1540};
  }

  ModelRig rig;
};

TEST_F(RampTest, ActualSpeedReachesTheCommandedPlateau) {
  const auto [decimation, count] = start(kPlannedSpeedX, kActualSpeedX);
  EXPECT_EQ(decimation, 38) << "ceil(107000 / 2750) - 1";
  EXPECT_EQ(count, 2743) << "107000 ticks / 39";
  EXPECT_EQ(rig.status(X) & ms::axis_status::kMotionComplete, 0);
  rig.run(1s);
  const auto [running, taken] = progress();
  EXPECT_EQ(running, 1);
  // After 1 s the count is 1 + floor(1000 / 1.95) = 1 + 512 = 513.
  EXPECT_EQ(taken, 513) << "one at the start, then one every 1.95 ms";
  ASSERT_TRUE(run_to_the_end());
  EXPECT_EQ(progress().second, count);

  const std::vector<std::int32_t> planned = read(0, 0, count);
  const std::vector<std::int32_t> actual = read(1, 0, count);
  EXPECT_EQ(planned.front(), 0);
  EXPECT_NEAR(*std::max_element(planned.begin(), planned.end()), 10000, 1) << "10 mm/s in um/s";
  // A raw actual speed of 200 gives 200 x 100 x 0.0005 = 10 mm/s.
  for (const std::int32_t raw : cruise(actual))
    EXPECT_NEAR(raw * 100 * 0.0005, 10.0, 0.05) << "the page's conversion gives mm/s";
  EXPECT_NEAR(actual.back(), 0, 1) << "settled at the end";

  ASSERT_TRUE(rig.run_until_at_rest(X, 2s));
  // 60000 counts for 30 mm is 2000 counts a millimetre.
  EXPECT_NEAR(rig.model().scale_count(X), 60000, 4) << "30 mm from the start";
}

struct FeedForwardCase {
  const char* name;
  float kvff;
  std::int32_t cruise_error;  // um
  std::int32_t tolerance;
};

class FeedForward : public RampTest, public ::testing::WithParamInterface<FeedForwardCase> {};

TEST_P(FeedForward, FollowingErrorOfTheCruiseIsWhatTheGainsLeave) {
  const FeedForwardCase& c = GetParam();
  // Kvff is set before start, so the whole move runs with it. Channel 0 then holds the following
  // error in um and channel 1 the position in counts.
  rig.set_float(mp::axis_param(X, mp::axis_offset::kKvff), c.kvff);
  const auto [decimation, count] = start(kFollowingErrorX, kPositionX);
  ASSERT_TRUE(run_to_the_end());
  // Kp 20/s: at 10 mm/s the loop lags (1 - Kvff) x 10 / 20 mm.
  for (const std::int32_t um : cruise(read(0, 0, count))) EXPECT_NEAR(um, c.cruise_error, c.tolerance);
  const std::vector<std::int32_t> position = read(1, 0, count);
  EXPECT_EQ(position.front(), 0);
  EXPECT_NEAR(position.back(), 60000, 4);
}

// With Kvff 1.0 the lag is (1 - 1) x 10 / 20 = 0 mm. With 0.5 it is 0.5 x 10 / 20 = 0.25 mm, the
// 250 um expected.
INSTANTIATE_TEST_SUITE_P(Gains, FeedForward,
                         ::testing::Values(FeedForwardCase{"FullFeedForward", 1.0f, 0, 3},
                                           FeedForwardCase{"HalfFeedForward", 0.5f, 250, 3}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RampTest, AFollowingErrorStopsTheAxisAndTheCaptureStillEnds) {
  rig.set_float(mp::axis_param(X, mp::axis_offset::kKvff), 0.1f);
  // By the same rule, Kvff 0.1 and Kp 1/s would lag 0.9 x 10 / 1 = 9 mm at cruise. The axis
  // instead stops on a following error below 20000 counts, that is 10 mm.
  rig.set_float(mp::axis_param(X, mp::axis_offset::kKp), 1.0f);
  start(kFollowingErrorX, kPositionX);
  // The capture still runs to its end after the axis has stopped.
  ASSERT_TRUE(run_to_the_end());
  EXPECT_EQ(rig.status(X) & ms::axis_status::kFollowingError, ms::axis_status::kFollowingError);
  EXPECT_EQ(rig.model().status.last_error, ms::ERROR_FOLLOWING + X);
  EXPECT_LT(rig.model().scale_count(X), 20000) << "stopped early in the ramp";
}

TEST_F(RampTest, CaptureReadsPastTheEndGiveZerosWithSuccess) {
  EXPECT_EQ(read(0, 0, 15), std::vector<std::int32_t>(15, 0)) << "before any test";
  const auto [decimation, count] = start(kPositionX, kPlannedSpeedX);
  ASSERT_TRUE(run_to_the_end());
  // Reading from count - 3 returns the last three samples, the first of them the final position,
  // and then twelve zeros past the end.
  const std::vector<std::int32_t> tail = read(0, count - 3, 15);
  EXPECT_NEAR(tail[0], 60000, 4);
  EXPECT_EQ(std::vector<std::int32_t>(tail.begin() + 3, tail.end()), std::vector<std::int32_t>(12, 0));
  EXPECT_EQ(read(1, count, 15), std::vector<std::int32_t>(15, 0));
  // A start before zero also gives zeros with success, while channel 2 is refused with
  // STATUS_BAD_ARGUMENT.
  EXPECT_EQ(read(1, -15, 15), std::vector<std::int32_t>(15, 0));
  EXPECT_EQ(rig.call(mp::CMD_READ_CAPTURE, Payload().u8(0).u8(2).le32(0).le32(15)).status, ms::STATUS_BAD_ARGUMENT);
}

TEST_F(RampTest, TimePointsGoingBackwardsAreRefusedWithAResult) {
  // kTooShort at 5 mm/s over 1 mm is executed but answered with a non-zero result. No motion or
  // capture follows.
  const ms::Reply reply = rig.call(mp::CMD_TEST_TRAJECTORY, ramp_table(X, 1.0f, kTooShort, 28, 20, 5.0f));
  EXPECT_EQ(reply.status, ms::STATUS_EXECUTED);
  EXPECT_NE(reply.result, 0);
  EXPECT_EQ(rig.status(X) & ms::axis_status::kMotionComplete, ms::axis_status::kMotionComplete) << "nothing moves";
  EXPECT_EQ(progress(), (std::pair<int, std::int32_t>{0, 0}));
  EXPECT_EQ(rig.call(mp::CMD_TEST_TRAJECTORY, ramp_table(3, 1.0f, kThirtyMillimetres, 28, 20)).status,
            ms::STATUS_BAD_ARGUMENT)
      << "the page tests X, Y and Z";
}

// ---- Probe.

TEST(Probe, AScriptedTouchCapturesThePositionAndReadingTheCaptureClearsItsFlag) {
  ms::Machine machine = ms::default_machine();
  // The machine is configured before it is handed to the rig.
  machine.probe_fitted = true;
  ModelRig rig(machine);
  ms::Model& m = rig.model();
  EXPECT_EQ(m.motion_flags(), ms::motion_flags::kProbeReady);
  rig.ok(mp::CMD_JOG, Payload().u8(X).f32(50).f32(10));
  // The touch starts 200 ms from now and lasts 50 ms. The second component of the vector, 0.6,
  // comes back in the capture at byte 20.
  m.script_probe_touch(m.clock().now() + 200ms, 50ms, {0.0f, 0.6f, 0.8f});
  rig.run(199ms);
  EXPECT_EQ(m.count_status(), 0);
  // The touch lands exactly on the 200 ms mark: nothing at 199 ms, captured and in contact at 200
  // ms.
  rig.run(1ms);
  const std::int32_t at_touch = m.scale_count(X);
  EXPECT_EQ(m.count_status(), ms::count_status::kProbeCaptured | ms::count_status::kProbeContact);
  EXPECT_EQ(m.motion_flags() & ms::motion_flags::kProbeReady, 0u) << "in contact";
  rig.run(20ms);
  // Read 20 ms later, the capture still holds the count from the moment of the touch, although X
  // has kept moving.
  const ms::Reply capture = rig.ok(mp::CMD_READ_PROBE_CAPTURE);
  EXPECT_EQ(static_cast<std::int32_t>(mp::get_u32_le(capture.payload.data())), at_touch);
  EXPECT_GT(at_touch, 3000) << "X was moving";
  EXPECT_EQ(mp::get_f32_le(capture.payload.data() + 20), 0.6f);
  EXPECT_EQ(m.count_status(), ms::count_status::kProbeContact) << "read once";
  // By 260 ms the 50 ms touch is over, so the contact flag clears and the probe is ready again.
  rig.run(40ms);
  EXPECT_EQ(m.count_status(), 0) << "let go";
  EXPECT_EQ(m.motion_flags(), ms::motion_flags::kProbeReady);
}

TEST(Probe, ATouchEndsAProbingMove) {
  ms::Machine machine = ms::default_machine();
  machine.probe_fitted = true;
  ModelRig rig(machine);
  ms::Model& m = rig.model();
  rig.ok(mp::CMD_TOUCH_MOVE, Payload().f32(5.0f).f32(10.0f).f32(2.0f).f32(0.0f).f32(0.0f).f32(-20.0f));
  rig.run(1s);
  // Contact after 1 s ends the move early. About -10000 counts is 5 mm at 2000 counts a
  // millimetre.
  m.probe_contact(true, {0.0f, 0.0f, 1.0f});
  ASSERT_TRUE(rig.run_until_at_rest(2, 1s));
  EXPECT_NEAR(m.scale_count(2), -10000, 200) << "stopped about 5 mm down, far from -20";
  EXPECT_EQ(m.count_status() & ms::count_status::kProbeCaptured, ms::count_status::kProbeCaptured);
}

// ---- Joystick box.

TEST(JoystickBox, ASweepMovesTheConverterValueAndTheDeflectionWithIt) {
  ModelRig rig;
  ms::Model& m = rig.model();
  const ms::SimTime t0 = m.clock().now();
  // Y sweeps from kJoystickCentre to 1023 over 1 s, starting 100 ms in. The frame at 1500 ms keeps
  // the end values and adds the two key words.
  m.joystick_script.sweep(t0 + 100ms, 1s, Y, ms::kJoystickCentre, 1023);
  ms::JoystickFrame keys;
  keys.at = t0 + 1500ms;
  keys.key_word = 0x5;
  keys.second_key_word = 0x2;
  keys.converter[Y] = 1023;
  keys.deflection[Y] = 420;
  m.joystick_script.add(keys);

  // The converter values are three big-endian 16-bit words, one per axis.
  const auto adc = [&] {
    const ms::Reply r = rig.ok(mp::CMD_READ_JOYSTICK_ADC);
    return std::array<int, 3>{mp::get_u16_be(r.payload.data()), mp::get_u16_be(r.payload.data() + 2),
                              mp::get_u16_be(r.payload.data() + 4)};
  };
  // The message gives the signed deflection at byte 2, the key word at byte 8 and the second key
  // word at byte 10, all little-endian.
  const auto message = [&] {
    const ms::Reply r = rig.ok(mp::CMD_READ_JOYSTICK);
    return std::array<int, 3>{static_cast<std::int16_t>(mp::get_u16_le(r.payload.data() + 2)),
                              static_cast<std::int16_t>(mp::get_u16_le(r.payload.data() + 8)),
                              static_cast<std::int32_t>(mp::get_u32_le(r.payload.data() + 10))};
  };
  EXPECT_EQ(adc(), (std::array<int, 3>{512, 512, 512})) << "at rest before the sweep";
  rig.run(600ms);
  // At 600 ms the sweep is half done: 512 + (1023 - 512) / 2 = 767.5, reported as 768, with the
  // deflection at half of 420.
  EXPECT_EQ(adc()[Y], 768) << "half way";
  EXPECT_EQ(message()[0], 210);
  // At 1300 ms the sweep has ended but the 1500 ms frame has not yet come, so both key words are
  // still 0.
  rig.run(700ms);
  EXPECT_EQ(adc()[Y], 1023);
  EXPECT_EQ(message(), (std::array<int, 3>{420, 0, 0}));
  rig.run(300ms);
  EXPECT_EQ(message(), (std::array<int, 3>{420, 0x5, 0x2})) << "keys from their frame on";
}

TEST(JoystickBox, StatusWordsShowTheSolutionARestartTookAndTheSupply) {
  ModelRig rig;
  const auto words = [&] {
    const ms::Reply r = rig.ok(mp::CMD_READ_JOYBOX_STATUS);
    std::array<int, 4> w{};
    for (int i = 0; i < 4; ++i) w[i] = mp::get_u16_le(r.payload.data() + 2 * i);
    return w;
  };
  EXPECT_EQ(words(), (std::array<int, 4>{6, 1, 0, 900}));
  rig.set_int(mp::param::kJoystickSolution, 8);
  // Storing to flash does not change the solution in use; the new value appears only after the
  // restart.
  rig.ok(mp::CMD_STORE_FLASH, {1});
  EXPECT_EQ(words()[0], 6) << "until the restart";
  rig.model().restart();
  EXPECT_EQ(words()[0], 8);
  // With the box removed, all four words read 0 after 1 ms.
  rig.model().machine.joystick_box_fitted = false;
  rig.run(1ms);
  EXPECT_EQ(words(), (std::array<int, 4>{}));
}

}  // namespace
