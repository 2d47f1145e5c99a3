// Field readers for request payloads (offsets from payload byte 0).
#pragma once

#include <cstdint>
#include <span>

#include "movaris/protocol/byte_order.h"

namespace movaris::sim::payload {

using Bytes = std::span<const std::uint8_t>;

// Each reader starts at offset at and does not check the span length, so the caller must know the
// whole field lies inside the payload.
inline std::uint8_t u8(Bytes p, std::size_t at) { return p[at]; }
inline float f32_le(Bytes p, std::size_t at) { return protocol::get_f32_le(p.data() + at); }
// Reads the word as unsigned little-endian and then casts it, so the bytes FF FF FF FF give -1.
inline std::int32_t i32_le(Bytes p, std::size_t at) {
  return static_cast<std::int32_t>(protocol::get_u32_le(p.data() + at));
}
// The same as i32_le with the most significant byte first.
inline std::int32_t i32_be(Bytes p, std::size_t at) {
  return static_cast<std::int32_t>(protocol::get_u32_be(p.data() + at));
}
inline std::uint32_t u32_be(Bytes p, std::size_t at) { return protocol::get_u32_be(p.data() + at); }
inline std::uint16_t u16_be(Bytes p, std::size_t at) { return protocol::get_u16_be(p.data() + at); }
inline std::uint16_t u16_le(Bytes p, std::size_t at) { return protocol::get_u16_le(p.data() + at); }

}  // namespace movaris::sim::payload
