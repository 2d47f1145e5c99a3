// Outputs, joystick box, probe mode, counters, scale positions, soft limits,
// in-position windows, the hand controller's display, target memory and the
// monitor block, against the simulator.
#include <bit>
#include <functional>
#include <limits>

#include "case_name.h"
#include "exports_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

using protocol::Command;

// Used as input that every export taking a double must refuse.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class IoTest : public ConnectedExportTest {};

TEST_F(IoTest, OutputWordIsSentLittleEndianAndRememberedOnlyOnSuccess) {
  EXPECT_EQ(movaris_set_output(0xFFFA), 0);
  // 0xFFFA goes out low byte first, as {0xFA, 0xFF}.
  EXPECT_EQ(payloads_of(protocol::CMD_SET_OUTPUT), (std::vector<std::vector<std::uint8_t>>{{0xFA, 0xFF}}));
  EXPECT_EQ(sim().with_model([](sim::Model& m) { return m.output_word; }), 0xFFFA);
  int word = 0;
  EXPECT_EQ(movaris_get_output(&word), 0);
  EXPECT_EQ(word, 0xFFFA);

  // A result byte of 4 is returned, yet the word is still remembered, because the exchange itself
  // completed.
  sim().inject(sim::Fault::result_byte(protocol::CMD_SET_OUTPUT, 4).once());
  EXPECT_EQ(movaris_set_output(0xFFF8), 4);  // executed, with the controller's result
  EXPECT_EQ(movaris_get_output(&word), 0);
  EXPECT_EQ(word, 0xFFF8);

  // With the link broken, set_output returns NO_LINK and the cached word stays 0xFFF8. get_output
  // still returns 0, answering from the cache.
  break_link();
  EXPECT_EQ(movaris_set_output(0xFFFF), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_get_output(&word), 0);
  EXPECT_EQ(word, 0xFFF8);
}

TEST_F(IoTest, SetOutputReportsAnyFailedExchangeAs31) {
  EXPECT_EQ(movaris_set_output(0xFFFE), 0);
  EXPECT_EQ(movaris_close(), 0);  // link closed: the exchange gives 100
  // After close, get_output also returns NO_LINK, yet it still writes the last word set, 0xFFFE.
  EXPECT_EQ(movaris_set_output(0xFFFD), MOVARIS_RC_NO_LINK);
  int word = 0;
  EXPECT_EQ(movaris_get_output(&word), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(word, 0xFFFE);
}

struct ScaleAxisCase {
  const char* what;
  int axis;
  double position;
  std::int32_t counts;
};

class ScaleAxisTest : public IoTest, public ::testing::WithParamInterface<ScaleAxisCase> {};

// Each case expects counts equal to position divided by the axis resolution, computed in single
// precision and truncated toward zero. The counts are sent little-endian in bytes 1–4, after the
// axis byte.
TEST_P(ScaleAxisTest, PositionBecomesCountsTruncatedTowardZero) {
  const ScaleAxisCase& c = GetParam();
  EXPECT_EQ(movaris_set_scale2(c.axis, c.position), 0);
  const auto frames = payloads_of(protocol::CMD_SET_SCALE_AXIS);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][0], c.axis);
  EXPECT_EQ(i32_le_at(frames[0], 1), c.counts) << c.what;
  EXPECT_EQ(sim().with_model([&](sim::Model& m) { return m.scale_count(c.axis); }), c.counts);
}

// Y at 0.0005 gives 10 / 0.0005 = 20000, and -0.00075 gives -1.5, which truncates to -1. X gives
// 1.98, hence 1, and U at 0.001 gives -123456.7, hence -123456. For Z, 1073741.8 rounds to the
// float 1073741.75; times 2000 that is 2147483500, whose nearest float is 2147483520.
INSTANTIATE_TEST_SUITE_P(Positions, ScaleAxisTest,
                         ::testing::Values(ScaleAxisCase{"10 mm on Y at 0.0005 mm", 1, 10.0, 20000},
                                           ScaleAxisCase{"-0.00075 mm: -1.5 counts truncate to -1", 1, -0.00075, -1},
                                           ScaleAxisCase{"0.00099 mm: below two counts", 0, 0.00099, 1},
                                           ScaleAxisCase{"U at 0.001 mm", 3, -123.4567, -123456},
                                           ScaleAxisCase{"near the end of int32: the single-precision quotient", 2,
                                                         1073741.8, 2147483520}),
                         CaseName());

TEST_F(IoTest, ScaleOfXYZFillsTwelveBytesAndZerosTheLastFour) {
  int levels[43];
  // set_light first leaves 0x77 in the request buffer, so the zero expected in bytes 12–15 shows
  // that set_scale writes those bytes itself. Z: 150 / 0.0005 = 300000.
  for (int& level : levels) level = 0x77;  // leaves 0x77 in the request buffer
  EXPECT_EQ(movaris_set_light(levels), 0);
  EXPECT_EQ(movaris_set_scale(10.0, -0.00075, 150.0), 0);
  const auto frame = payloads_of(protocol::CMD_SET_SCALE_XYZ).at(0);
  ASSERT_EQ(frame.size(), 16u);
  EXPECT_EQ(i32_le_at(frame, 0), 20000);
  EXPECT_EQ(i32_le_at(frame, 4), -1);
  EXPECT_EQ(i32_le_at(frame, 8), 300000);
  EXPECT_EQ(i32_le_at(frame, 12), 0);
}

class ResolutionTest : public IoTest {
 protected:
  // Register 200 holds Y's resolution as raw float bits.
  void set_y_resolution(std::uint32_t bits) { set_cache_register(200, static_cast<std::int32_t>(bits)); }
};

TEST_F(ResolutionTest, PositionsThatGiveNoCountAreRefusedWithoutAFrame) {
  // 1e9 / 0.0005 = 2e12 counts, far past the int32 range.
  EXPECT_EQ(movaris_set_scale2(1, 1e9), MOVARIS_RC_INVALID_ARGUMENT);        // 2e12 counts
  EXPECT_EQ(movaris_set_scale2(1, 1073741.9), MOVARIS_RC_INVALID_ARGUMENT);  // 2^31 in single precision
  EXPECT_EQ(movaris_set_scale2(1, kNaN), MOVARIS_RC_INVALID_ARGUMENT);
  EXPECT_EQ(movaris_set_scale(0.0, std::numeric_limits<double>::infinity(), 0.0), MOVARIS_RC_INVALID_ARGUMENT);
  EXPECT_EQ(movaris_set_soft_limit(1, 5.0, -1e300), MOVARIS_RC_INVALID_ARGUMENT);
  // Every one of these resolutions is refused. Zero and negative zero give no finite quotient,
  // 1e-30 makes even 1.0 too many counts, and 0xFFFFFFFF read as a float is a NaN.
  for (const std::uint32_t bits : {std::bit_cast<std::uint32_t>(0.0f), std::bit_cast<std::uint32_t>(-0.0f),
                                   std::bit_cast<std::uint32_t>(1e-30f), 0xFFFFFFFFu /* unread: -1 */}) {
    set_y_resolution(bits);
    EXPECT_EQ(movaris_set_scale2(1, 1.0), MOVARIS_RC_INVALID_ARGUMENT) << std::hex << bits;
    EXPECT_EQ(movaris_set_scale(1.0, 1.0, 1.0), MOVARIS_RC_INVALID_ARGUMENT) << std::hex << bits;
    EXPECT_EQ(movaris_set_soft_limit(1, 1.0, -1.0), MOVARIS_RC_INVALID_ARGUMENT) << std::hex << bits;
  }
  // No refused call sends a frame.
  EXPECT_TRUE(sim().journal().empty());
  EXPECT_EQ(movaris_set_scale2(0, 1.0), 0);  // X is untouched
}

TEST_F(IoTest, SoftLimitIsSentInCountsAnd31WhenTheExchangeFails) {
  EXPECT_EQ(movaris_set_soft_limit(2, 150.0, -10.0), 0);
  // Z's limits go out as 150 / 0.0005 = 300000 at byte 1 and -10 as -20000 at byte 5, both
  // little-endian after the axis byte.
  const auto frame = payloads_of(protocol::CMD_SET_SOFT_LIMIT).at(0);
  EXPECT_EQ(frame[0], 2);
  EXPECT_EQ(i32_le_at(frame, 1), 300000);
  EXPECT_EQ(i32_le_at(frame, 5), -20000);
  double positive = 0, negative = 0;
  EXPECT_EQ(movaris_get_soft_limit(2, &positive, &negative), 0);
  EXPECT_NE(positive, 150.0);  // the library's cache keeps what movaris_initial read
  EXPECT_EQ(movaris_close(), 0);
  // After close, the failed exchange is reported as NO_LINK.
  EXPECT_EQ(movaris_set_soft_limit(2, 1.0, -1.0), MOVARIS_RC_NO_LINK);
}

TEST_F(IoTest, InPositionWindowsRoundTripAsFloatsAndAreCachedBeforeTheExchange) {
  const double window[4] = {0.01, 0.02, 0.03, 0.04};
  EXPECT_EQ(movaris_set_inposition_precision(window), 0);
  double read_back[4] = {};
  EXPECT_EQ(movaris_get_inposition_precision(read_back), 0);
  // Windows round-trip through float, so 0.01 reads back as the float nearest 0.01 rather than the
  // double.
  for (int a = 0; a < 4; ++a) EXPECT_EQ(read_back[a], static_cast<double>(static_cast<float>(window[a]))) << a;
  const auto frame = payloads_of(protocol::CMD_SET_INPOS_WINDOW).at(0);
  // Axis 3's window is at bytes 12–15, four bytes per axis.
  EXPECT_EQ(f32_at(frame, 12), 0.04f);

  break_link();
  const double wider[4] = {0.5, 0.5, 0.5, 0.5};
  // The cache is written before the exchange, so after this failed send the 0.5 windows are what
  // get reads back.
  EXPECT_EQ(movaris_set_inposition_precision(wider), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_get_inposition_precision(read_back), 0);
  EXPECT_EQ(read_back[2], 0.5);

  const double broken[4] = {0.1, kNaN, 0.1, 0.1};
  // A NaN in any slot refuses the whole array and leaves all four cached windows as they were.
  EXPECT_EQ(movaris_set_inposition_precision(broken), MOVARIS_RC_INVALID_ARGUMENT);
  EXPECT_EQ(movaris_get_inposition_precision(read_back), 0);
  EXPECT_EQ(read_back[0], 0.5);  // nothing changed
}

TEST_F(IoTest, HandheldDisplayValuesAreScaledAndTruncated) {
  const double value[3] = {1.23456, -2.5, 0.0};
  // Each value is multiplied by 10000 and truncated, so 1.23456 gives 12345 and -2.5 gives -25000.
  EXPECT_EQ(movaris_send_coordinate_to_Pavik(value), 0);
  EXPECT_EQ(sim().with_model([](sim::Model& m) { return m.host.handheld; }),
            (std::array<std::int32_t, 3>{12345, -25000, 0}));
  const double too_large[3] = {0.0, 214749.0, 0.0};  // 2147490000 > int32
  EXPECT_EQ(movaris_send_coordinate_to_Pavik(too_large), MOVARIS_RC_INVALID_ARGUMENT);
  // The refused call sends nothing, so there is still one frame.
  EXPECT_EQ(count_of(protocol::CMD_HANDHELD_COORDINATES), 1u);
  sim().inject(sim::Fault::result_byte(protocol::CMD_HANDHELD_COORDINATES, 8).once());
  EXPECT_EQ(movaris_send_coordinate_to_Pavik(value), 0);  // the result byte is not reported
  break_link();
  EXPECT_EQ(movaris_send_coordinate_to_Pavik(value), MOVARIS_RC_NO_LINK);
}

TEST_F(IoTest, JoystickMessageSkipsTheKeptWordAndZerosOnFailure) {
  sim().with_model([](sim::Model& m) {
    m.joystick.deflection = {-300, 0, 1200};
    m.joystick.kept_word = 77;
    m.joystick.key_word = -2;
    m.joystick.second_key_word = 0x12345678;
  });
  int message[5] = {};
  // The caller gets the three deflections, then key_word and second_key_word. The model's kept
  // word is not copied out; 77 lands in joystick_cache[5] instead.
  EXPECT_EQ(movaris_get_joystick_Msg(message), 0);
  EXPECT_EQ(std::vector<int>(message, message + 5), (std::vector<int>{-300, 0, 1200, -2, 0x12345678}));
  EXPECT_EQ(sdk::state().joystick_cache[5], 77);
  break_link();
  // On a failed exchange, all five ints are zeroed.
  EXPECT_EQ(movaris_get_joystick_Msg(message), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(std::vector<int>(message, message + 5), std::vector<int>(5, 0));
}

TEST_F(IoTest, JoystickConverterValuesThroughThePassThrough) {
  sim().with_model([](sim::Model& m) { m.joystick.converter = {0x0102, 4095, 0}; });
  int adc[3] = {};
  EXPECT_EQ(movaris_get_joystick_ADC(adc), 0);
  EXPECT_EQ(std::vector<int>(adc, adc + 3), (std::vector<int>{0x0102, 4095, 0}));
  const auto frames = sim().journal();
  ASSERT_EQ(frames.size(), 1u);
  // Asks for 6 reply bytes, two for each of the three values.
  EXPECT_EQ(frames[0].back_len, 6);
  sim().inject(sim::Fault::status_byte(protocol::CMD_READ_JOYSTICK_ADC, 0xE5).once());
  // A bad status byte becomes the return value and zeroes the three values.
  EXPECT_EQ(movaris_get_joystick_ADC(adc), 0xE5);
  EXPECT_EQ(std::vector<int>(adc, adc + 3), std::vector<int>(3, 0));
}

TEST_F(IoTest, TouchFlagsComeFromTheirOwnHalfOfTheReply) {
  sim().with_model([](sim::Model& m) {
    m.joystick.touch_flag = 0x0201;
    m.joystick.auto_touch_flag = 3;
  });
  int flag = -1;
  EXPECT_EQ(movaris_get_joystick_touch_flag(&flag), 0);
  EXPECT_EQ(flag, 0x0201);
  EXPECT_EQ(movaris_get_auto_touch_flag(&flag), 0);
  EXPECT_EQ(flag, 3);
  break_link();
  EXPECT_EQ(movaris_get_joystick_touch_flag(&flag), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_get_auto_touch_flag(&flag), MOVARIS_RC_NO_LINK);
  // On failure the flag keeps its last value, 3.
  EXPECT_EQ(flag, 3);
}

TEST_F(IoTest, ComebackSettingAndPosition) {
  EXPECT_EQ(movaris_set_joystick_comeback(5.5, 0.25), 0);
  EXPECT_EQ(sim().with_model([](sim::Model& m) { return m.joystick.comeback_speed; }), 5.5f);
  EXPECT_EQ(sim().with_model([](sim::Model& m) { return m.joystick.comeback_distance; }), 0.25f);

  sim().with_model([](sim::Model& m) { m.joystick.comeback_position = {2000, -1, 400000}; });
  double position[3] = {};
  EXPECT_EQ(movaris_get_joy_comeback_position(position), 0);
  // Counts are multiplied by the float 0.0005 widened to double, so a count of -1 gives -0.0005f
  // rather than -0.0005.
  EXPECT_EQ(position[0], 2000 * static_cast<double>(0.0005f));
  EXPECT_EQ(position[1], -static_cast<double>(0.0005f));
  EXPECT_EQ(position[2], 400000 * static_cast<double>(0.0005f));
  break_link();
  EXPECT_EQ(movaris_get_joy_comeback_position(position), MOVARIS_RC_NO_LINK);
  // A failed read leaves the caller's position as it was.
  EXPECT_EQ(position[0], 2000 * static_cast<double>(0.0005f));
}

TEST_F(IoTest, JoystickOnHoldsTheLockForItsPause) {
  const double low[3] = {1, 2, 3};
  const double high[3] = {10, 20, 30};
  EXPECT_EQ(movaris_enable_joystick(low, high), 0);
  EXPECT_EQ(payloads_of(protocol::CMD_JOYSTICK_ON), (std::vector<std::vector<std::uint8_t>>{{0}}));
  // A single pause of 200 follows the joystick-on frame, whose payload is the byte 0.
  EXPECT_EQ(clock().pauses(), std::vector<int>{200});
  EXPECT_TRUE(sim().with_model(
      [](sim::Model& m) { return (m.status.motion_flags & sim::motion_flags::kJoystickEnabled) != 0; }));
}

TEST_F(IoTest, ProbeModeIsBigEndianAndCountersToo) {
  EXPECT_EQ(movaris_set_motion_probe(0x0102), 0);
  // Unlike the output word, the probe mode goes high byte first: 0x0102 gives {0x01, 0x02}.
  EXPECT_EQ(payloads_of(protocol::CMD_SET_PROBE), (std::vector<std::vector<std::uint8_t>>{{0x01, 0x02}}));
  const int count[4] = {1, -2, 0x01020304, 0};
  EXPECT_EQ(movaris_set_pulse_count(count), 0);
  const auto frame = payloads_of(protocol::CMD_SET_PULSE_COUNT).at(0);
  // Counts take 4 big-endian bytes per axis, so axis 1 sits at byte 4 and axis 2 at byte 8.
  EXPECT_EQ(i32_be_at(frame, 4), -2);
  EXPECT_EQ(i32_be_at(frame, 8), 0x01020304);
  int read_back[4] = {};
  EXPECT_EQ(movaris_get_pulse_count(read_back), 0);
  EXPECT_EQ(std::vector<int>(read_back, read_back + 4), std::vector<int>(count, count + 4));
}

TEST_F(IoTest, TargetMemoryWordsRoundTrip) {
  EXPECT_EQ(movaris_ums_write(0x105, 7, -11, 0x7FFFFFFF), 0);
  const auto frame = payloads_of(protocol::CMD_UMS_WRITE).at(0);
  EXPECT_EQ(frame[0], 0x05);  // the low byte of a
  int first = 0, second = 0;
  EXPECT_EQ(movaris_ums_read(5, 7, &first, &second), 0);
  EXPECT_EQ(first, -11);
  EXPECT_EQ(second, 0x7FFFFFFF);
  // A read sends the two address bytes 5 and 7, followed by three zero bytes.
  EXPECT_EQ(payloads_of(protocol::CMD_UMS_READ).at(0), (std::vector<std::uint8_t>{5, 7, 0, 0, 0}));
  sim().inject(sim::Fault::result_byte(protocol::CMD_UMS_WRITE, 2).once());
  // The controller's result byte 2 becomes the return value.
  EXPECT_EQ(movaris_ums_write(1, 1, 1, 1), 2);
  break_link();
  EXPECT_EQ(movaris_ums_write(1, 1, 1, 1), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_ums_read(5, 7, &first, &second), MOVARIS_RC_NO_LINK);
  // A failed read leaves both outputs as they were.
  EXPECT_EQ(first, -11);
}

TEST_F(IoTest, MonitorGroupAsksFor56BytesOfBigEndianWords) {
  int words[14] = {};
  EXPECT_EQ(movaris_get_MDSP_param(2, words), 0);
  const auto frames = sim().journal();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].payload, (std::vector<std::uint8_t>{2, 1}));
  // The payload is {group, 1}, and 14 words of 4 bytes make the 56 reply bytes.
  EXPECT_EQ(frames[0].back_len, 56);
  for (int w = 0; w < 14; ++w) EXPECT_EQ(words[w], 2000 + w);  // the simulator's group 2
  break_link();
  EXPECT_EQ(movaris_get_MDSP_param(2, words), MOVARIS_RC_NO_LINK);
  // A failed read zeroes the caller's words.
  EXPECT_EQ(words[13], 0);
}

}  // namespace
}  // namespace movaris::testing
