// Builds request payloads field by field for simulator tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "movaris/protocol/byte_order.h"

namespace movaris::sim_test {

// Appends bytes in call order, and each writer returns *this so calls chain:
// Payload().be16(1930).be32(7) yields six bytes, two for the number and then four for the value.
class Payload {
 public:
  Payload() = default;
  Payload(std::initializer_list<std::uint8_t> bytes) : bytes_(bytes) {}

  // Only the low eight bits of v are kept, so 0x1FF is stored as 0xFF.
  Payload& u8(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Payload& be16(std::uint32_t v) {
    return put(2, [&](std::uint8_t* p) { protocol::put_u16_be(v, p); });
  }
  Payload& be32(std::uint32_t v) {
    return put(4, [&](std::uint8_t* p) { protocol::put_u32_be(v, p); });
  }
  Payload& le16(std::uint32_t v) {
    return put(2, [&](std::uint8_t* p) { protocol::put_u16_le(v, p); });
  }
  Payload& le32(std::uint32_t v) {
    return put(4, [&](std::uint8_t* p) { protocol::put_u32_le(v, p); });
  }
  Payload& f32(float v) {
    return put(4, [&](std::uint8_t* p) { protocol::put_f32_le(v, p); });
  }
  Payload& zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }

  // Both views point into bytes_, so they go stale once the payload grows again or is destroyed.
  std::span<const std::uint8_t> span() const { return bytes_; }
  operator std::span<const std::uint8_t>() const { return bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  // The vector grows by n zero bytes first, and the writer then fills those last n. The pointer is
  // taken after resize because resize may reallocate.
  template <class F>
  Payload& put(std::size_t n, F&& write) {
    bytes_.resize(bytes_.size() + n);
    write(bytes_.data() + bytes_.size() - n);
    return *this;
  }
  std::vector<std::uint8_t> bytes_;
};

}  // namespace movaris::sim_test
