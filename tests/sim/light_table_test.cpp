// Light-channel tables arrive in packets the way the program sends them and
// are kept in channel order; what the lights show follows the last setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "movaris/sim/model.h"
#include "sim_fixture.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::testing::SimulatorTest;

class LightTable : public SimulatorTest {
 protected:
  // One packet with the program's pass-through code 210..212 (type 3, wire
  // command 10..12); returns the frame sent and the reply status.
  std::uint8_t send_packet(int wire_command, const std::vector<std::uint8_t>& payload, mp::Frame* sent = nullptr) {
    // The payload is wrapped in an aux frame under the given wire command.
    const mp::Frame frame = mp::build_request(mp::FRAME_AUX, static_cast<std::uint8_t>(wire_command), payload, 1);
    // The built frame is handed back so a test can read the bytes that build_request put in the
    // checksum place.
    if (sent) *sent = frame;
    const auto reply = raw_client().exchange(frame);
    EXPECT_TRUE(reply);
    // 0xFF stands for a missing reply; EXPECT_TRUE above has already reported that failure.
    return reply ? (*reply)[mp::kStatusByte] : 0xFF;
  }
  ms::LightState lights() {
    // The light state is returned by value, so later frames do not change a copy a test holds.
    return sim().with_model([](ms::Model& m) { return m.lights; });
  }
};

TEST_F(LightTable, NinetySixChannelsAreUnshuffledFromTheirGroupsOfTwentyFour) {
  // The program sends channels 72..95, 48..71, 24..47, 0..23.
  std::vector<std::uint8_t> reordered;
  // Builds the channel order on the wire: group 3 (channels 72..95) first, group 0 last. Each byte
  // equals its channel number.
  for (int group = 3; group >= 0; --group)
    for (int c = 0; c < 24; ++c) reordered.push_back(static_cast<std::uint8_t>(group * 24 + c));
  // Bytes 0..39 carry the first 40 reordered channels, bytes 40..42 the trailer, and bytes 43..44
  // keep 0xAA.
  std::vector<std::uint8_t> first(45, 0xAA);  // 40 channels, trailer, 2 unset bytes
  std::copy_n(reordered.begin(), 40, first.begin());
  first[40] = 201, first[41] = 202, first[42] = 203;
  // The remaining 96 - 40 = 56 channels go in bytes 0..55. Bytes 56..59 stay 0xBB and must not end
  // up in the table.
  std::vector<std::uint8_t> second(60, 0xBB);  // 56 channels, 4 bytes beyond the table
  std::copy(reordered.begin() + 40, reordered.end(), second.begin());
  ASSERT_EQ(first.size(), 45u);
  ASSERT_EQ(second.size(), 60u);

  // Packet 10 begins a 96-channel table. No table counts as received until its second packet
  // arrives.
  EXPECT_EQ(send_packet(10, first), 0);
  EXPECT_EQ(lights().tables_received, 0);
  EXPECT_EQ(send_packet(11, second), 0);
  const ms::LightState state = lights();
  std::vector<std::uint8_t> expected(96);
  // Since each byte equals its channel number, an unshuffled table reads 0, 1, ..., 95.
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(state.table, expected);
  EXPECT_EQ(state.trailer, (std::array<std::uint8_t, 3>{201, 202, 203}));
  EXPECT_EQ(state.tables_received, 1);
}

TEST_F(LightTable, OneHundredSixtyChannelsInChannelOrder) {
  // Values 0..159 are the channels and 160..162 the trailer.
  std::vector<std::uint8_t> record(163);
  std::iota(record.begin(), record.end(), 0);
  std::vector<std::uint8_t> first(45, 0);  // 40 channels, trailer, 2 unset bytes
  std::copy_n(record.begin(), 40, first.begin());
  // Like the 96-channel case, the first packet has the trailer at bytes 40..42, right after 40
  // channels.
  std::copy_n(record.begin() + 160, 3, first.begin() + 40);
  mp::Frame second_frame{}, third_frame{};
  // Packet 11 with a 45-byte payload begins a 160-channel table. The 60-byte packets 11 and 12
  // then carry channels 40..99 and 100..159.
  EXPECT_EQ(send_packet(11, first), 0);
  EXPECT_EQ(send_packet(11, {record.begin() + 40, record.begin() + 100}, &second_frame), 0);
  EXPECT_EQ(send_packet(12, {record.begin() + 100, record.begin() + 160}, &third_frame), 0);

  const ms::LightState state = lights();
  ASSERT_EQ(state.table.size(), 160u);
  EXPECT_EQ(state.trailer, (std::array<std::uint8_t, 3>{160, 161, 162}));
  for (int c = 0; c < 160; ++c) {
    // Channels 98, 99, 158 and 159 travel where the frame's checksum goes.
    if (c == 98 || c == 99) {
      // Channel 98 is byte 58 of the payload for channels 40..99, and it sits at frame byte 62.
      // The simulator therefore stores whatever the sent frame held there after the checksum was
      // written.
      EXPECT_EQ(state.table[c], second_frame[62 + (c - 98)]) << c;
    } else if (c >= 158) {
      EXPECT_EQ(state.table[c], third_frame[62 + (c - 158)]) << c;
    } else {
      EXPECT_EQ(state.table[c], c) << c;
    }
  }
}

TEST_F(LightTable, WhatTheLightsShowFollowsTheLastSetting) {
  // The output stays empty until the first light setting.
  EXPECT_TRUE(lights().output.channels.empty()) << "nothing set yet";

  std::vector<std::uint8_t> levels(ms::kLightLevelBytes);
  // Levels run 100, 101, .... The first 40 become the channels, and bytes 40..42 (140, 141, 142)
  // become bottom, coaxial and laser.
  std::iota(levels.begin(), levels.end(), 100);
  ASSERT_TRUE(raw_client().call(mp::CMD_SET_LIGHT, levels));
  ms::LightState::Output expected;
  expected.channels.assign(levels.begin(), levels.begin() + 40);
  expected.bottom = 140, expected.coaxial = 141, expected.laser = 142;
  EXPECT_EQ(lights().output, expected);

  // A 96-channel table of fives with trailer 6, 7, 8 replaces it once complete.
  std::vector<std::uint8_t> first(45, 5), second(60, 5);
  first[40] = 6, first[41] = 7, first[42] = 8;
  EXPECT_EQ(send_packet(10, first), 0);
  // A table takes effect only when its last packet arrives.
  EXPECT_EQ(lights().output, expected) << "half a table shows nothing new";
  EXPECT_EQ(send_packet(11, second), 0);
  expected.channels.assign(96, 5);
  expected.bottom = 6, expected.coaxial = 7, expected.laser = 8;
  EXPECT_EQ(lights().output, expected);

  // A later light setting replaces the table output again: 40 channels, all zero.
  ASSERT_TRUE(raw_client().call(mp::CMD_SET_LIGHT, std::vector<std::uint8_t>(ms::kLightLevelBytes, 0)));
  EXPECT_EQ(lights().output, (ms::LightState::Output{std::vector<std::uint8_t>(40, 0), 0, 0, 0}));
}

TEST_F(LightTable, PacketsOutOfOrderAreRefused) {
  const std::vector<std::uint8_t> short_packet(45, 1), long_packet(60, 2);
  // The payload length tells the packets apart: 45 bytes is a first packet and 60 bytes a
  // following one.
  EXPECT_EQ(send_packet(12, long_packet), ms::STATUS_REFUSED) << "third packet without a table";
  EXPECT_EQ(send_packet(11, long_packet), ms::STATUS_REFUSED) << "second packet without a first";
  EXPECT_EQ(send_packet(10, long_packet), ms::STATUS_REFUSED) << "packet 10 is never long";
  EXPECT_EQ(send_packet(12, short_packet), ms::STATUS_REFUSED) << "packet 12 is never short";
  EXPECT_EQ(send_packet(10, short_packet), 0);
  // The 96-channel table begun by packet 10 ends with packet 11, so packet 12 does not fit it.
  EXPECT_EQ(send_packet(12, long_packet), ms::STATUS_REFUSED) << "a 96-channel table has no third packet";
  // After any refusal a new table must start again with a first packet.
  EXPECT_EQ(send_packet(11, long_packet), ms::STATUS_REFUSED) << "the refusal dropped the table begun";
  EXPECT_EQ(lights().tables_received, 0);
}

TEST_F(LightTable, LiftStatusSharesPacketElevensNumber) {
  // Wire command 11 with nothing out is the lift status read.
  const auto reply = raw_client().call(mp::CMD_LIFT_STATUS);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[mp::kStatusByte], 0);
  EXPECT_EQ(sim().journal().back().name, "CMD_LIFT_STATUS");
  send_packet(11, std::vector<std::uint8_t>(45, 0));
  EXPECT_EQ(sim().journal().back().name, "CMD_LIGHT_TABLE");
}

}  // namespace
