// The network transport: one connected UDP socket to the controller at
// MOVARIS_NET_ADDRESS : MOVARIS_NET_PORT (default 127.0.0.1 : 9001, read each
// time the socket is set up). The link owns the socket.
//
// The frame carries no request number: a reply is only known as the next
// datagram that reaches the socket. So every exchange sends from a source
// port of its own (see start_exchange): a datagram meant for an earlier
// exchange (a duplicate, or a reply that came after its attempt gave up)
// arrives at a port nobody reads any more.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "transport.h"

namespace movaris::sdk {

inline constexpr const char* kDefaultNetAddress = "127.0.0.1";
inline constexpr int kDefaultNetPort = 9001;

// Source ports the link used last, so that a fresh one is never a port a
// stray datagram may still be on its way to.
class RecentPorts {
 public:
  static constexpr std::size_t kRemembered = 1024;

  bool contains(std::uint16_t port) const { return (bits_[port / 64] >> (port % 64)) & 1u; }
  // Remembers port, forgetting the oldest one.
  void add(std::uint16_t port);

 private:
  std::array<std::uint64_t, 65536 / 64> bits_{};
  std::array<std::uint16_t, kRemembered> ring_{};  // 0: no port
  std::size_t next_ = 0;
};

class NetLink final : public Transport {
 public:
  // Sets up the socket on the first use; MOVARIS_RC_NET_SETUP_FAILED when
  // that fails.
  int open(LibraryState& s) override;
  // A fresh source port for the exchange, and the reply time-out now chosen.
  void start_exchange(LibraryState& s) override;
  // MOVARIS_RC_OK, or MOVARIS_RC_EXCHANGE_FAILED: nothing arrived in time, or
  // what arrived was not one 64-byte frame.
  AttemptOutcome attempt(LibraryState& s, bool await_reply) override;
  void after_failed_attempt(LibraryState&) override {}
  bool is_network() const override { return true; }

  int socket() const { return socket_; }  // -1 when none

 private:
  // net_connect: a new socket, connected, with the reply time-out; the
  // socket (>= 0), or -2 (no socket), -3 (no connection: connect failed or
  // the configured address or port is not valid).
  int net_connect(const LibraryState& s);
  void close_socket();
  bool connect_controller();
  void take_fresh_port();
  void set_reply_timeout(int timeout_ms);

  bool ready_ = false;  // net_ready: set once, never cleared
  int socket_ = -1;
  sockaddr_in controller_{};
  int timeout_ms_ = 0;  // the receive time-out the socket carries
  RecentPorts recent_;
};

NetLink& net_link();

}  // namespace movaris::sdk
