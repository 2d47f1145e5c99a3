// A bare UDP client of the simulator for tests and benchmarks: sends one
// 64-byte frame (or any bytes) and waits for one frame with a time-out. It
// knows nothing of the library's retries; one object per thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/frame.h"

namespace movaris::testing {

class RawClient {
 public:
  // Connected to 127.0.0.1:port.
  explicit RawClient(std::uint16_t port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void send(const protocol::Frame& frame) { send_bytes(frame); }
  void send_bytes(std::span<const std::uint8_t> bytes);
  // The next datagram (its first 64 bytes), or nothing within the time-out.
  std::optional<protocol::Frame> receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
  std::optional<protocol::Frame> exchange(const protocol::Frame& request,
                                          std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
  // Request of a catalogue row with its declared reply length (or back_len).
  std::optional<protocol::Frame> call(protocol::Command id, std::span<const std::uint8_t> payload = {},
                                      int back_len = -1);

  // The request frame of a catalogue row; the declared request length is the
  // payload's size.
  static protocol::Frame request(protocol::Command id, std::span<const std::uint8_t> payload = {}, int back_len = -1);

 private:
  int socket_ = -1;
};

}  // namespace movaris::testing
