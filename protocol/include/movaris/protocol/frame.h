// The 64-byte command frame exchanged with the controller in both directions.
//
// Request: [type][payload length + 4][reply length + 1][command][payload...][checksum BE]
// Reply:   [result][status][payload...][checksum BE]
// The checksum is the plain 16-bit sum of bytes 0..61. There is no request
// identifier: the reply to a request is the next frame that arrives.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "movaris/protocol/byte_order.h"

namespace movaris::protocol {

inline constexpr std::size_t kFrameSize = 64;
using Frame = std::array<std::uint8_t, kFrameSize>;

enum FrameType : std::uint8_t { FRAME_EXTENDED = 1, FRAME_STANDARD = 2, FRAME_AUX = 3 };

// Request field offsets.
inline constexpr std::size_t kTypeByte = 0;
inline constexpr std::size_t kRequestLengthByte = 1;
inline constexpr std::size_t kReplyLengthByte = 2;
inline constexpr std::size_t kCommandByte = 3;
inline constexpr std::size_t kRequestPayload = 4;
// Reply field offsets.
inline constexpr std::size_t kResultByte = 0;
inline constexpr std::size_t kStatusByte = 1;
inline constexpr std::size_t kReplyPayload = 2;
inline constexpr std::size_t kChecksumOffset = 62;

// Room for payload between the header and the checksum. A few commands
// declare up to 60 request bytes; the last two of those fall on the checksum,
// which is written over them.
inline constexpr std::size_t kRequestPayloadRoom = kChecksumOffset - kRequestPayload;  // 58
inline constexpr std::size_t kMaxDeclaredRequestPayload = 60;
inline constexpr std::size_t kMaxReplyPayload = kChecksumOffset - kReplyPayload;  // 60

// The length bytes carry the payload lengths plus these on the wire.
inline constexpr std::uint8_t kRequestLengthBias = 4;
inline constexpr std::uint8_t kReplyLengthBias = 1;

// Status byte the sender writes before each attempt: a reply still holding it
// counts as no reply.
inline constexpr std::uint8_t REPLY_PENDING = 0x11;

inline std::uint16_t frame_sum(const std::uint8_t* frame) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < kChecksumOffset; ++i) sum += frame[i];
  return static_cast<std::uint16_t>(sum);
}

inline void put_checksum(std::uint8_t* frame) { put_u16_be(frame_sum(frame), frame + kChecksumOffset); }

inline bool checksum_matches(const std::uint8_t* frame) {
  return get_u16_be(frame + kChecksumOffset) == frame_sum(frame);
}

// Header as a request builder writes it: bare payload lengths. The exchange
// adds the wire bias once (add_length_bias) and then the checksum.
inline void write_header(std::uint8_t* frame, std::uint8_t type, std::uint8_t command, std::uint8_t out_len,
                         std::uint8_t back_len) {
  frame[kTypeByte] = type;
  frame[kRequestLengthByte] = out_len;
  frame[kReplyLengthByte] = back_len;
  frame[kCommandByte] = command;
}

inline void add_length_bias(std::uint8_t* frame) {
  frame[kRequestLengthByte] = static_cast<std::uint8_t>(frame[kRequestLengthByte] + kRequestLengthBias);
  frame[kReplyLengthByte] = static_cast<std::uint8_t>(frame[kReplyLengthByte] + kReplyLengthBias);
}

// A complete wire request in one step (header, payload, bias, checksum).
// Payload bytes beyond the room of the frame are dropped: the checksum takes
// their place.
inline Frame build_request(std::uint8_t type, std::uint8_t command, std::span<const std::uint8_t> payload,
                           std::uint8_t back_len, std::uint8_t declared_out_len) {
  Frame frame{};
  write_header(frame.data(), type, command, declared_out_len, back_len);
  // copy_n, not memcpy: an empty span may carry a null pointer.
  std::copy_n(payload.data(), std::min(payload.size(), kRequestPayloadRoom), frame.data() + kRequestPayload);
  add_length_bias(frame.data());
  put_checksum(frame.data());
  return frame;
}

inline Frame build_request(std::uint8_t type, std::uint8_t command, std::span<const std::uint8_t> payload,
                           std::uint8_t back_len) {
  return build_request(type, command, payload, back_len, static_cast<std::uint8_t>(payload.size()));
}

// A request as a receiver sees it.
struct RequestView {
  std::uint8_t type = 0;
  std::uint8_t command = 0;
  int out_len = 0;   // declared request payload length
  int back_len = 0;  // declared reply payload length
  const std::uint8_t* payload = nullptr;
};

enum class DecodeError { none, bad_checksum, bad_lengths };

inline DecodeError decode_request(const std::uint8_t* frame, RequestView& view) {
  if (!checksum_matches(frame)) return DecodeError::bad_checksum;
  const int out_len = int{frame[kRequestLengthByte]} - kRequestLengthBias;
  const int back_len = int{frame[kReplyLengthByte]} - kReplyLengthBias;
  if (out_len < 0 || out_len > static_cast<int>(kMaxDeclaredRequestPayload) || back_len < 0 ||
      back_len > static_cast<int>(kMaxReplyPayload))
    return DecodeError::bad_lengths;
  view = RequestView{frame[kTypeByte], frame[kCommandByte], out_len, back_len, frame + kRequestPayload};
  return DecodeError::none;
}

// A complete reply frame: result, status, payload, zero fill, checksum.
inline Frame build_reply(std::uint8_t result, std::uint8_t status, std::span<const std::uint8_t> payload) {
  Frame frame{};
  frame[kResultByte] = result;
  frame[kStatusByte] = status;
  std::copy_n(payload.data(), std::min(payload.size(), kMaxReplyPayload), frame.data() + kReplyPayload);
  put_checksum(frame.data());
  return frame;
}

}  // namespace movaris::protocol
