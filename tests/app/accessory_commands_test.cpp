/*
 * Tests the accessory command helpers against FakeController, which records each call's code,
 * input and output lengths and input bytes, and can script reply bytes or a failure code per call.
 * The lift cases check clamping and big-endian packing of request payloads and the decoding of
 * lift state. The light cases check model naming, and how 96- and 160-byte tables are split into
 * packets that stop at the first failure. The last test checks the text built from the info words.
 */
#include "tunewright/accessory_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>

#include "fake_controller.h"
#include "movaris/protocol/byte_order.h"

namespace tunewright {
namespace {

using testing::bytes;
using testing::FakeController;

struct LiftCase {
  const char* name;
  std::function<int(Controller&)> call;
  int in_len;
  std::vector<std::uint8_t> payload;
};

class LiftPayload : public ::testing::TestWithParam<LiftCase> {};

TEST_P(LiftPayload, ClampsAndEncodesBigEndian) {
  FakeController controller;
  EXPECT_EQ(GetParam().call(controller), 0);
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(controller.calls[0].code, 214);
  EXPECT_EQ(controller.calls[0].in_len, GetParam().in_len);
  EXPECT_EQ(controller.calls[0].out_len, 1);
  EXPECT_EQ(controller.calls[0].in, GetParam().payload);
}

// Every lift request uses code 214 with one reply byte: a subcommand byte, a 32-bit big-endian
// value, and for a move a 16-bit speed. The home speed is clamped to 50..64000, so 10 gives 50 and
// 70000 gives 0xFA00 = 64000. A jog of −70000 becomes 0xFFFF0600 = −64000, and a move speed of
// 99999 becomes 64000 while the target −1 stays FF FF FF FF.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiftPayload,
    ::testing::Values(
        LiftCase{"HomeBelowMinimum", [](Controller& c) { return lift_go_home(c, 10); }, 7,
                 bytes({4, 0, 0, 0, 50, 0, 0})},
        LiftCase{"HomeAboveMaximum", [](Controller& c) { return lift_go_home(c, 70000); }, 7,
                 bytes({4, 0, 0, 0xFA, 0x00, 0, 0})},
        LiftCase{"JogNegativeClamped", [](Controller& c) { return lift_jog(c, -70000); }, 7,
                 bytes({5, 0xFF, 0xFF, 0x06, 0x00, 0, 0})},
        LiftCase{"JogStop", [](Controller& c) { return lift_jog(c, 0); }, 7, bytes({5, 0, 0, 0, 0, 0, 0})},
        LiftCase{"MoveTo", [](Controller& c) { return lift_move_to(c, 100, 12345); }, 7,
                 bytes({6, 0x00, 0x00, 0x30, 0x39, 0x00, 0x64})},
        LiftCase{"MoveToNegativeTargetFastSpeed", [](Controller& c) { return lift_move_to(c, 99999, -1); }, 7,
                 bytes({6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFA, 0x00})},
        LiftCase{"SleepOn", [](Controller& c) { return lift_set_sleep(c, true); }, 5, bytes({30, 1, 0, 0, 0})},
        LiftCase{"SleepOff", [](Controller& c) { return lift_set_sleep(c, false); }, 5, bytes({30, 0, 0, 0, 0})},
        LiftCase{"Stop", [](Controller& c) { return lift_stop(c, true); }, 4, bytes({7, 1, 0, 0})}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Bytes 4 and 5 are all ones, yet only 0x400 and 0x001 survive in status. A failed read returns
// the failure code and leaves position at INT_MIN and status at 0.
TEST(LiftState, DecodesPositionAndKeepsTwoStatusBits) {
  FakeController controller;
  controller.reply = [](const testing::Call&, std::uint8_t* out) {
    movaris::protocol::put_u32_be(0xFFFFFC18, out);  // -1000
    out[4] = 0xFF;
    out[5] = 0xFF;
  };
  int position = 0;
  int status = 0;
  EXPECT_EQ(lift_read_state(controller, &position, &status), 0);
  EXPECT_EQ(controller.calls[0].code, 211);
  EXPECT_EQ(controller.calls[0].in_len, 0);
  EXPECT_EQ(controller.calls[0].out_len, 7);
  EXPECT_EQ(position, -1000);
  EXPECT_EQ(status, 0x401);

  controller.fail = [](const testing::Call&) { return 31; };
  EXPECT_EQ(lift_read_state(controller, &position, &status), 31);
  EXPECT_EQ(position, INT_MIN);
  EXPECT_EQ(status, 0);
}

struct IdentityCase {
  int model;
  const char* name;
  int max_speed;
  int rings;
};

class LightIdentity : public ::testing::TestWithParam<IdentityCase> {};

// Byte 6 selects the model. The known models 0 to 4 report the ring, block and colour counts from
// bytes 0 to 2; models 9 and 255 are named "Undefined Lights" with 1 for each count. Only model 3
// reports a maximum speed, 32000.
TEST_P(LightIdentity, NamesTheModel) {
  FakeController controller;
  controller.reply = [&](const testing::Call&, std::uint8_t* out) {
    out[0] = 3;  // rings
    out[1] = 8;  // blocks
    out[2] = 2;  // colours
    out[6] = static_cast<std::uint8_t>(GetParam().model);
  };
  std::string name;
  int rings = 0, blocks = 0, colours = 0, max_speed = -1;
  EXPECT_EQ(light_read_identity(controller, &name, &rings, &blocks, &colours, &max_speed), 0);
  EXPECT_EQ(controller.calls[0].code, 208);
  EXPECT_EQ(controller.calls[0].out_len, 14);
  EXPECT_EQ(name, GetParam().name);
  EXPECT_EQ(max_speed, GetParam().max_speed);
  EXPECT_EQ(rings, GetParam().rings);
  EXPECT_EQ(blocks, GetParam().rings == 1 ? 1 : 8);
  EXPECT_EQ(colours, GetParam().rings == 1 ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Models, LightIdentity,
                         ::testing::Values(IdentityCase{0, "Zel_8blocks", 0, 3}, IdentityCase{1, "Velunar", 0, 3},
                                           IdentityCase{2, "Castiva", 0, 3}, IdentityCase{3, "Orlumen", 32000, 3},
                                           IdentityCase{4, "Solvane", 0, 3}, IdentityCase{9, "Undefined Lights", 0, 1},
                                           IdentityCase{255, "Undefined Lights", 0, 1}));

// Bytes 0 to 95 are sent as four groups of 24 in reverse order, so the first byte is 72. Code 210
// carries the first 40 reordered bytes, the three spare bytes and two zeros (45 in all); code 211
// carries the remaining 56 and four zeros (60).
TEST(LightTable96, ReordersGroupsOfTwentyFourAndZeroFillsSpareBytes) {
  FakeController controller;
  std::array<std::uint8_t, kLightTable96Size> record{};
  std::iota(record.begin(), record.begin() + 96, 0);
  record[96] = 0xA1;
  record[97] = 0xA2;
  record[98] = 0xA3;
  EXPECT_EQ(light_send_table_96(controller, record), 0);
  ASSERT_EQ(controller.calls.size(), 2u);

  std::vector<std::uint8_t> reordered;
  for (int group : {3, 2, 1, 0})
    for (int i = 0; i < 24; ++i) reordered.push_back(static_cast<std::uint8_t>(24 * group + i));

  const auto& first = controller.calls[0];
  EXPECT_EQ(first.code, 210);
  EXPECT_EQ(first.in_len, 45);
  EXPECT_EQ(first.out_len, 1);
  std::vector<std::uint8_t> expected(reordered.begin(), reordered.begin() + 40);
  EXPECT_EQ(expected[0], 72);
  EXPECT_EQ(expected[24], 48);
  EXPECT_EQ(expected[39], 63);
  expected.insert(expected.end(), {0xA1, 0xA2, 0xA3, 0, 0});
  EXPECT_EQ(first.in, expected);

  const auto& second = controller.calls[1];
  EXPECT_EQ(second.code, 211);
  EXPECT_EQ(second.in_len, 60);
  expected.assign(reordered.begin() + 40, reordered.end());
  expected.insert(expected.end(), {0, 0, 0, 0});
  EXPECT_EQ(second.in, expected);
}

// A failure on the first packet is returned with no second call; a failure on the second is
// returned after both calls.
TEST(LightTable96, AFailedFirstPacketEndsTheTransfer) {
  FakeController controller;
  controller.fail = [](const testing::Call& call) { return call.code == 210 ? 5 : 0; };
  const std::array<std::uint8_t, kLightTable96Size> record{};
  EXPECT_EQ(light_send_table_96(controller, record), 5);
  ASSERT_EQ(controller.calls.size(), 1u) << "no second packet";
  EXPECT_EQ(controller.calls[0].code, 210);

  FakeController second_fails;
  second_fails.fail = [](const testing::Call& call) { return call.code == 211 ? 6 : 0; };
  EXPECT_EQ(light_send_table_96(second_fails, record), 6);
  EXPECT_EQ(second_fails.calls.size(), 2u);
}

// No reordering here. Two packets with code 211 carry bytes 0 to 39 plus bytes 160 to 162 and two
// zeros, then bytes 40 to 99; code 212 carries bytes 100 to 159. A failure on the second packet
// stops before the third.
TEST(LightTable160, SendsThreePacketsAndStopsAtTheFirstFailure) {
  FakeController controller;
  std::array<std::uint8_t, kLightTable160Size> record{};
  std::iota(record.begin(), record.end(), 1);
  EXPECT_EQ(light_send_table_160(controller, record), 0);
  ASSERT_EQ(controller.calls.size(), 3u);
  EXPECT_EQ(controller.calls[0].code, 211);
  EXPECT_EQ(controller.calls[0].in_len, 45);
  std::vector<std::uint8_t> expected(record.begin(), record.begin() + 40);
  expected.insert(expected.end(), {record[160], record[161], record[162], 0, 0});
  EXPECT_EQ(controller.calls[0].in, expected);
  EXPECT_EQ(controller.calls[1].code, 211);
  EXPECT_EQ(controller.calls[1].in, std::vector<std::uint8_t>(record.begin() + 40, record.begin() + 100));
  EXPECT_EQ(controller.calls[2].code, 212);
  EXPECT_EQ(controller.calls[2].in, std::vector<std::uint8_t>(record.begin() + 100, record.begin() + 160));

  FakeController failing;
  int packets = 0;
  failing.fail = [&](const testing::Call&) { return ++packets == 2 ? 6 : 0; };
  EXPECT_EQ(light_send_table_160(failing, record), 6);
  EXPECT_EQ(failing.calls.size(), 2u);
}

// The first two words are skipped and the other four are written as absolute values with a
// trailing ';'. INT_MIN comes out as 2147483648, which does not fit in int. A failed read still
// returns 0 but empties the text.
TEST(InfoWords, FormatsTheCpuSerialAsAbsoluteValues) {
  FakeController controller;
  controller.reply = [](const testing::Call&, std::uint8_t* out) {
    const std::int32_t words[] = {1, 2, -7, 8, -9, INT_MIN};
    for (int i = 0; i < 6; ++i) movaris::protocol::put_u32_be(static_cast<std::uint32_t>(words[i]), out + 4 * i);
  };
  std::string text = "stale";
  EXPECT_EQ(read_info_words(controller, &text), 0);
  EXPECT_EQ(text, "7,8,9,2147483648;");
  EXPECT_EQ(controller.calls[0].code, 39);
  EXPECT_EQ(controller.calls[0].in, bytes({0, 1}));
  EXPECT_EQ(controller.calls[0].out_len, 60);

  controller.fail = [](const testing::Call&) { return 31; };
  EXPECT_EQ(read_info_words(controller, &text), 0);
  EXPECT_EQ(text, "") << "an empty text means the read failed";
}

}  // namespace
}  // namespace tunewright
