/*
 * Tests the 64-byte frame: request building and decoding with biased length bytes, the big-endian
 * checksum in the last two bytes, replies, and the byte-order helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "movaris/protocol/frame.h"

namespace mp = movaris::protocol;

// The request length byte is the payload length plus 4 and the reply length byte is the expected
// reply length plus 1, so 9 gives 13 and 0 gives 1; byte 3 carries the command.
TEST(Frame, LengthBytesCarryTheWireBias) {
  const std::vector<std::uint8_t> payload(9, 0xAA);
  const mp::Frame frame = mp::build_request(mp::FRAME_STANDARD, 133, payload, 0);
  EXPECT_EQ(frame[1], 13);
  EXPECT_EQ(frame[2], 1);
  EXPECT_EQ(frame[3], 133);
}

TEST(Frame, ChecksumIsBigEndianSumOfFirst62Bytes) {
  mp::Frame frame{};
  frame[0] = 0x12;  // 0x12 + 0x1222 = 0x1234
  for (int i = 1; i <= 18; ++i) frame[i] = 0xFF;
  // 18 times 0xFF is 0x11EE, so this byte is 0x34 and bytes 0 to 19 sum to 0x1234.
  frame[19] = 0x1222 - 18 * 0xFF;
  frame[62] = 0xEE;  // not part of the sum
  mp::put_checksum(frame.data());
  EXPECT_EQ(frame[62], 0x12);
  EXPECT_EQ(frame[63], 0x34);
  EXPECT_TRUE(mp::checksum_matches(frame.data()));
  frame[5] ^= 1;
  EXPECT_FALSE(mp::checksum_matches(frame.data()));
}

// 62 bytes of 255 sum to 15810, which still fits 16 bits, so no carry may be dropped.
TEST(Frame, LargestSumKeepsEveryCarry) {
  mp::Frame frame;
  frame.fill(0xFF);
  mp::put_checksum(frame.data());
  EXPECT_EQ(mp::get_u16_be(frame.data() + 62), 62 * 255);
}

TEST(Frame, DecodeRejectsBadChecksumAndImpossibleLengths) {
  mp::Frame good = mp::build_request(mp::FRAME_STANDARD, 78, std::vector<std::uint8_t>{0x07, 0x6C}, 4);
  mp::RequestView view;
  ASSERT_EQ(mp::decode_request(good.data(), view), mp::DecodeError::none);
  // out_len and back_len come back without the bias: length bytes 6 and 5 give 2 and 4.
  EXPECT_EQ(view.out_len, 2);
  EXPECT_EQ(view.back_len, 4);
  EXPECT_EQ(view.payload[1], 0x6C);

  mp::Frame corrupt = good;
  corrupt[63] ^= 0x01;
  EXPECT_EQ(mp::decode_request(corrupt.data(), view), mp::DecodeError::bad_checksum);

  struct Case {
    std::uint8_t request_length, reply_length;
    bool ok;
  };
  // The checksum is redone for each case so only the lengths decide: request length 4 to 64 and
  // reply length 1 to 61 pass.
  for (const Case c : {Case{3, 1, false}, Case{4, 0, false}, Case{64, 61, true}, Case{65, 1, false}, Case{4, 62, false},
                       Case{4, 1, true}}) {
    mp::Frame f = good;
    f[1] = c.request_length;
    f[2] = c.reply_length;
    mp::put_checksum(f.data());
    EXPECT_EQ(mp::decode_request(f.data(), view) == mp::DecodeError::none, c.ok)
        << int{c.request_length} << "/" << int{c.reply_length};
  }
}

TEST(Frame, SixtyDeclaredRequestBytesLeaveTheChecksumIntact) {
  std::vector<std::uint8_t> payload(60);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i + 1);
  const mp::Frame frame = mp::build_request(mp::FRAME_STANDARD, 169, payload, 8);
  EXPECT_EQ(frame[1], 64);
  // Sixty payload bytes starting at byte 4 would reach byte 63, so only the first 58 are written;
  // byte 61 holds the 58th and the checksum survives.
  EXPECT_EQ(frame[61], 58);
  EXPECT_TRUE(mp::checksum_matches(frame.data()));
}

TEST(Frame, ReplyCarriesResultStatusPayloadAndChecksum) {
  // The reply puts the result in byte 0, the status in byte 1 and the payload from byte 2.
  const mp::Frame reply = mp::build_reply(3, 0, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(reply[0], 3);
  EXPECT_EQ(reply[1], 0);
  EXPECT_EQ(reply[2], 1);
  EXPECT_EQ(reply[4], 3);
  EXPECT_EQ(reply[5], 0);
  EXPECT_TRUE(mp::checksum_matches(reply.data()));
}

TEST(ByteOrder, FixedPlaceAndCursorHelpers) {
  std::uint8_t bytes[16] = {};
  mp::put_u16_be(1900, bytes);
  EXPECT_EQ(bytes[0], 0x07);
  EXPECT_EQ(bytes[1], 0x6C);
  mp::put_u32_be(std::bit_cast<std::uint32_t>(50.0f), bytes);
  EXPECT_EQ(bytes[0], 0x42);
  EXPECT_EQ(bytes[1], 0x48);
  EXPECT_EQ(mp::get_u32_be(bytes), 0x42480000u);
  EXPECT_EQ(mp::get_u16_be(bytes), 0x4248);

  std::uint8_t* out = bytes;
  mp::append_i32_le(-2, out);
  mp::append_f32_le(4.91f, out);
  // Only the low 16 bits, 0x234A, are written, low byte first.
  mp::append_u16_le(0x1234A, out);
  EXPECT_EQ(out - bytes, 10);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(bytes[8], 0x4A);
  EXPECT_EQ(bytes[9], 0x23);

  const std::uint8_t* in = bytes;
  EXPECT_EQ(mp::take_i32_le(in), -2);
  EXPECT_FLOAT_EQ(mp::take_f32_le(in), 4.91f);
  EXPECT_EQ(mp::take_u16_le(in), 0x234A);
  EXPECT_EQ(in - bytes, 10);
}
