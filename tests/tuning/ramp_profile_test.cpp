// The ramp test's arithmetic and commands: time points and their refusals,
// CMD_TEST_TRAJECTORY's payload byte for byte, capture channels, the raw
// sample conversions, blocks and sample times, and the commands against the
// simulator.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "movaris/protocol/catalogue.h"
#include "movaris/sim/fault.h"
#include "ramp_fixture.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/ramp_test.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;
namespace proto = movaris::protocol;

// The caption handed to every ramp_time_points call; the refusal tests check that the refusal
// carries it back unchanged.
constexpr const char* kCaption = "PID";

// One expected trapezoid: the move's speed, acceleration and target, and the nine time points
// ramp_time_points should return.
struct TimesCase {
  float speed, acceleration, target;
  RampTimes times;
};

class RampTimePoints : public TuningTest, public ::testing::WithParamInterface<TimesCase> {};

// The times count 20000 ticks per second: in the first case a 2 s ramp spans 41000 - 1000 = 40000.
// The first point is 1000. The point after the ramp down sits 6000 further on, and the remaining
// points repeat it.
TEST_P(RampTimePoints, FollowTheTrapezoid) {
  const TimesCase& c = GetParam();
  const RampPlan plan = ramp_time_points(c.speed, c.acceleration, c.target, kCaption);
  ASSERT_TRUE(plan.times) << plan.refusal.text;
  EXPECT_EQ(*plan.times, c.times);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RampTimePoints,
    ::testing::Values(
        // 2 s up, 1 s at speed, 2 s down.
        TimesCase{10, 5, 30, {1000, 41000, 61000, 101000, 107000, 107000, 107000, 107000, 107000}},
        // The target's sign and the speed's do not change the times.
        TimesCase{-10, 5, -30, {1000, 41000, 61000, 101000, 107000, 107000, 107000, 107000, 107000}},
        // 40 ms ramps around 1.46 s at speed.
        TimesCase{20, 500, 30, {1000, 1800, 31000, 31800, 37800, 37800, 37800, 37800, 37800}},
        // Just long enough: no time at speed.
        TimesCase{5, 5, 5, {1000, 21000, 21000, 41000, 47000, 47000, 47000, 47000, 47000}}),
    [](const ::testing::TestParamInfo<TimesCase>& param_info) { return "Case" + std::to_string(param_info.index); });

TEST_F(TuningTest, AMoveTooShortToReachTheSpeedIsRefusedWithTheShortestMove) {
  const RampPlan plan = ramp_time_points(5, 5, 1, kCaption);
  EXPECT_FALSE(plan.times);
  EXPECT_EQ(plan.refusal.text, fill_in(lookup_text("Setting guide step2", "Move too short"), {"5", "5", "5.000"}));
  EXPECT_EQ(plan.refusal.caption, kCaption);
  EXPECT_EQ(ramp_time_points(10, 4, 24.9f, kCaption).refusal.text,
            fill_in(lookup_text("Setting guide step2", "Move too short"), {"10", "4", "25.000"}));
}

// Each case drives a time past int32 ticks: 1000 mm at 0.0001 mm/s is 10^7 s, or 2e11 ticks. A
// zero speed or acceleration and a NaN speed get the same "Move too long" refusal.
TEST_F(TuningTest, TimesBeyondInt32AreRefused) {
  const std::string too_long = lookup_text("Setting guide step2", "Move too long");
  const struct {
    float speed, acceleration, target;
  } cases[] = {
      {0.0001f, 5, 1000},  // 10^7 s at speed
      {0, 5, 30},          // no speed at all
      {10, 0, 30},         // no acceleration
      {std::numeric_limits<float>::quiet_NaN(), 5, 30},
  };
  for (const auto& c : cases) {
    const RampPlan plan = ramp_time_points(c.speed, c.acceleration, c.target, kCaption);
    EXPECT_FALSE(plan.times) << c.speed << " " << c.acceleration;
    EXPECT_EQ(plan.refusal.text, too_long) << c.speed << " " << c.acceleration;
  }
}

// The nine time points come straight after the target, each as four little-endian bytes.
TEST(RampPayload, LaysOutTheTable) {
  const RampRequest request{1,     29,    21,
                            10.0f, 30.0f, {1000, 41000, 61000, 101000, 107000, 107000, 107000, 107000, 107000}};
  const auto payload = ramp_payload(request);
  EXPECT_EQ(hex(std::vector<std::uint8_t>(payload.begin(), payload.end())),
            "0901"
            "0000f041"  // target 30.0
            "e8030000"
            "28a00000"
            "48ee0000"  // 1000, 41000, 61000
            "888a0100"
            "f8a10100"  // 101000, 107000
            "f8a10100"
            "f8a10100"
            "f8a10100"
            "f8a10100"
            "00"
            "1d"
            "15"
            "00"
            "0000"
            "01"
            "01"
            "00002041"  // speed 10.0
            "000000000000");
}

// Quantities 0, 1 and 2 start at channels 28, 52 and 20, and the axis is added. Outside 0 to 2 the
// channel is the axis itself, as 3 and -1 show.
TEST(CaptureChannel, FollowsTheQuantityAndTheAxis) {
  const struct {
    int quantity, axis, channel;
  } cases[] = {{0, 0, 28}, {0, 2, 30}, {1, 1, 53}, {2, 0, 20}, {2, 2, 22}, {3, 1, 1}, {-1, 2, 2}};
  for (const auto& c : cases) EXPECT_EQ(capture_channel(c.quantity, c.axis), c.channel) << c.quantity << " " << c.axis;
}

// Quantities 0 and 2 scale counts by the resolution. Quantity 1 also multiplies by 100 to turn
// counts per 10 ms into per second: 200 × 0.0005 × 100 = 10. Any other quantity returns the raw
// counts.
TEST(ConvertCapture, GivesMillimetresAndMillimetresPerSecond) {
  const std::vector<std::int32_t> raw{200, -1250, 0, 30000000};
  EXPECT_EQ(convert_capture(0, raw, 0.0005f), (std::vector<double>{0.2, -1.25, 0, 30000}));
  EXPECT_EQ(convert_capture(2, raw, 0.0005f), (std::vector<double>{0.2, -1.25, 0, 30000}));
  const std::vector<double> speed = convert_capture(1, raw, 0.0005f);
  EXPECT_FLOAT_EQ(speed[0], 10.0) << "200 counts per 10 ms at 0.5 um";
  EXPECT_FLOAT_EQ(speed[1], -62.5);
  EXPECT_EQ(speed[2], 0.0);
  // The controller's int32 product wraps: 3e9 - 2^32.
  EXPECT_FLOAT_EQ(convert_capture(1, raw, 1.0f)[3], -1294967296.0);
  EXPECT_EQ(convert_capture(7, raw, 0.0005f), (std::vector<double>{200, -1250, 0, 30000000}));
}

// Blocks are count / 15 + 1, so 2750 gives 183 + 1 = 184, and an exact multiple such as 15 still
// gets an extra block. The percent truncates: 183 × 100 / 184 is 99.
TEST(CaptureBlocks, ReadFifteenSamplesEach) {
  EXPECT_EQ(capture_blocks(2750), 184);
  EXPECT_EQ(capture_blocks(0), 1);
  EXPECT_EQ(capture_blocks(14), 1);
  EXPECT_EQ(capture_blocks(15), 2);
  EXPECT_EQ(capture_percent(0, 184), "0%");
  EXPECT_EQ(capture_percent(92, 184), "50%");
  EXPECT_EQ(capture_percent(183, 184), "99%");
}

// The last time is (2750 - 1) × 0.25 = 687.25 ms, so the first sample sits at zero.
TEST(SampleTimes, OfDecimationFour) {
  EXPECT_FLOAT_EQ(sample_period_ms(4), 0.25f);
  const std::vector<double> x = sample_times(2750, sample_period_ms(4));
  ASSERT_EQ(x.size(), 2750u);
  EXPECT_EQ(x.front(), 0.0);
  EXPECT_EQ(x[1], 0.25);
  EXPECT_EQ(x.back(), 687.25);
}

using RampCommands = RampTest;

// Byte 43 of the 60-byte payload carries the request's second field, 28 here. The expected count
// is 107000 / 39 = 2743.
TEST_F(RampCommands, StartSendsTheTableAndTakesDecimationAndCount) {
  const RampPlan plan = ramp_time_points(10, 5, 30, kCaption);
  ASSERT_TRUE(plan.times);
  const RampStart start = ramp_start(library_controller(), {0, 28, 20, 10, 30, *plan.times});
  ASSERT_EQ(start.result, 0);
  // The simulator samples every 39 ticks: 107000 / 2750 rounded up.
  EXPECT_EQ(start.decimation, 38);
  EXPECT_EQ(start.sample_count, 107000 / 39);
  const auto sent = frames("CMD_TEST_TRAJECTORY");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload.size(), 60u);
  EXPECT_EQ(sent[0].payload[43], 28);
  const RampProgress first = ramp_progress(library_controller());
  EXPECT_EQ(first.result, 0);
  ASSERT_TRUE(first.captured);
  EXPECT_LT(*first.captured, start.sample_count) << "the test has only begun";
}

// With 40 samples there are 40 / 15 + 1 = 3 blocks. The callback gets each block's index and the
// total.
TEST_F(RampCommands, ReadCaptureReadsBlocksUntilTheFirstFailure) {
  const RampPlan plan = ramp_time_points(10, 5, 30, kCaption);
  ASSERT_EQ(ramp_start(library_controller(), {0, 28, 20, 10, 30, *plan.times}).result, 0);
  // Clearing the journal after the start leaves only the capture reads in frames().
  sim().clear_journal();
  std::vector<std::int32_t> samples;
  std::vector<int> blocks_seen;
  ASSERT_EQ(read_capture(library_controller(), 1, 40, samples,
                         [&](int b, int blocks) {
                           EXPECT_EQ(blocks, 3);
                           blocks_seen.push_back(b);
                         }),
            0);
  EXPECT_EQ(samples.size(), 40u);
  EXPECT_EQ(blocks_seen, (std::vector<int>{0, 1, 2}));
  const auto reads = frames("CMD_READ_CAPTURE");
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(hex(reads[2].payload),
            "00"
            "01"
            "1e000000"
            "0f000000")
      << "channel 1, from sample 30, 15 of them";

  sim().inject(Fault::result_byte(proto::CMD_READ_CAPTURE, 7).once());
  // The fault is injected before the clear, so the count below covers only this second read, which
  // uses no progress callback.
  sim().clear_journal();
  EXPECT_NE(read_capture(library_controller(), 0, 40, samples), 0);
  EXPECT_EQ(frames("CMD_READ_CAPTURE").size(), 1u) << "the first failing block ends the read";
}

}  // namespace
}  // namespace tunewright::testing
