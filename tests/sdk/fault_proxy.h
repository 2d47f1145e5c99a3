// A UDP relay between the library and the simulator that tampers with the
// simulator's replies the way a network or a busy controller can: it sends a
// reply twice, holds it back until the library has given up on it, makes
// the datagram longer or shorter than a frame, or sends a "no reply yet"
// frame (status 0x11) ahead of the real one, at once or long before it.
//
// Each reply is tampered with at a given probability, drawn from a seeded
// generator so that a run repeats. One thread relays; the counters may be
// read from any thread.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "movaris/protocol/frame.h"

namespace movaris::testing {

enum class ReplyFault {
  none,
  duplicate,      // sent again up to kDuplicateSpread later, a moment behind the original
  late,           // held back by `late_by`: it arrives after the library gave up on it
  pending_late,   // a copy with status 0x11 at once, the real reply `late_by` later
  oversize,       // the frame followed by more bytes (100 in all)
  short_frame,    // the first 40 bytes only
  pending_first,  // a copy with status 0x11 first, the real reply kPendingGap later
};

const char* fault_name(ReplyFault fault);

struct FaultProxyOptions {
  std::uint16_t controller_port = 0;
  ReplyFault fault = ReplyFault::none;
  double probability = 0.0;
  std::uint64_t seed = 20230906;
  std::chrono::milliseconds late_by{30};
  int times = -1;  // replies tampered with at most; negative: no end
};

class FaultProxy {
 public:
  static constexpr std::chrono::microseconds kDuplicateSpread{100};
  static constexpr std::chrono::microseconds kPendingGap{200};
  static constexpr std::size_t kOversize = 100;
  static constexpr std::size_t kShort = 40;

  explicit FaultProxy(const FaultProxyOptions& options);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  // Where the library sends its requests (127.0.0.1).
  std::uint16_t port() const { return port_; }
  // From now on: this fault for the next `times` replies (negative: no end),
  // each at the given probability.
  void arm(ReplyFault fault, int times, double probability = 1.0);
  int requests() const { return requests_.load(); }
  int tampered() const { return tampered_.load(); }

 private:
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::vector<std::uint8_t> bytes;
    sockaddr_storage to;
  };

  void relay(std::stop_token stop);
  void handle_request(const std::uint8_t* bytes, std::size_t size, const sockaddr_storage& from);
  void send_to(const std::vector<std::uint8_t>& bytes, const sockaddr_storage& to);
  void send_due();

  std::mutex mutex_;  // options_ (fault, times, probability)
  FaultProxyOptions options_;
  int downstream_ = -1;  // the library's side
  int upstream_ = -1;    // connected to the simulator
  std::uint16_t port_ = 0;
  std::mt19937_64 random_;
  std::vector<Pending> pending_;
  std::atomic<int> requests_{0};
  std::atomic<int> tampered_{0};
  std::jthread thread_;
};

}  // namespace movaris::testing
