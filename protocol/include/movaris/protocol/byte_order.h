// Byte-order helpers for frame payloads: the one set every module uses.
//
// put_/get_ work at a fixed place; append_/take_ work at a cursor that the
// caller holds and that they advance past what they wrote or read.
#pragma once

#include <bit>
#include <cstdint>

namespace movaris::protocol {

// Writes the most significant byte first, so 0x12345678 lands as 12 34 56 78; bytes must have four
// writable bytes.
inline void put_u32_be(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value >> 24);
  bytes[1] = static_cast<std::uint8_t>(value >> 16);
  bytes[2] = static_cast<std::uint8_t>(value >> 8);
  bytes[3] = static_cast<std::uint8_t>(value);
}

// Only the low 16 bits of value are written and higher bits are dropped, so 0x12345 lands as 23
// 45.
inline void put_u16_be(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value >> 8);
  bytes[1] = static_cast<std::uint8_t>(value);
}

// Writes the least significant byte first, so 0x12345678 lands as 78 56 34 12.
inline void put_u32_le(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
  bytes[2] = static_cast<std::uint8_t>(value >> 16);
  bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void put_u16_le(std::uint32_t value, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Each byte is widened to uint32 before shifting, so bytes[0] << 24 with a top bit set is not
// shifted as a promoted int.
inline std::uint32_t get_u32_be(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

inline std::uint16_t get_u16_be(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline std::uint32_t get_u32_le(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

inline std::uint16_t get_u16_le(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Reinterprets the four little-endian bytes as a float bit for bit, so a value written by
// put_f32_le reads back with the same bits.
inline float get_f32_le(const std::uint8_t* bytes) { return std::bit_cast<float>(get_u32_le(bytes)); }

inline void put_f32_le(float value, std::uint8_t* bytes) { put_u32_le(std::bit_cast<std::uint32_t>(value), bytes); }

// The cast to unsigned keeps the two's-complement bits, so -1 writes FF FF FF FF; the cursor then
// points just past the four bytes.
inline void append_i32_le(std::int32_t value, std::uint8_t*& cursor) {
  put_u32_le(static_cast<std::uint32_t>(value), cursor);
  cursor += 4;
}

inline void append_f32_le(float value, std::uint8_t*& cursor) {
  put_f32_le(value, cursor);
  cursor += 4;
}

inline void append_u16_le(std::uint32_t value, std::uint8_t*& cursor) {
  put_u16_le(value, cursor);
  cursor += 2;
}

// The cursor moves only after the read, and the caller must ensure four bytes remain at it.
inline std::int32_t take_i32_le(const std::uint8_t*& cursor) {
  const auto value = static_cast<std::int32_t>(get_u32_le(cursor));
  cursor += 4;
  return value;
}

inline float take_f32_le(const std::uint8_t*& cursor) {
  const float value = get_f32_le(cursor);
  cursor += 4;
  return value;
}

inline std::uint16_t take_u16_le(const std::uint8_t*& cursor) {
  const std::uint16_t value = get_u16_le(cursor);
  cursor += 2;
  return value;
}

// Reads the two bytes as unsigned, then casts, so 0xFFFF gives -1.
inline std::int16_t take_i16_le(const std::uint8_t*& cursor) { return static_cast<std::int16_t>(take_u16_le(cursor)); }

}  // namespace movaris::protocol
