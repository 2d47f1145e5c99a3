// The network transport: connected UDP sockets to the controller at
// MOVARIS_NET_ADDRESS : MOVARIS_NET_PORT (default 127.0.0.1 : 9001, read each
// time a socket is set up). The link owns its sockets.
//
// The frame carries no request number: a reply is only known as the next
// datagram that reaches the socket. So every exchange sends from a source
// port of its own (see net_link.cpp): a datagram meant for an earlier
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
// stray datagram may still be on its way to. It remembers at most a quarter
// of the ephemeral range, so that a fresh draw mostly succeeds at once.
class RecentPorts {
 public:
  static constexpr std::size_t kMostRemembered = 4096;

  // Remembers the last `remembered` ports (at most kMostRemembered).
  explicit RecentPorts(std::size_t remembered);

  bool contains(std::uint16_t port) const { return (bits_[port / 64] >> (port % 64)) & 1u; }
  // Remembers port, forgetting the oldest one.
  void add(std::uint16_t port);

 private:
  std::size_t remembered_;
  std::array<std::uint64_t, 65536 / 64> bits_{};
  std::array<std::uint16_t, kMostRemembered> ring_{};  // 0: no port
  std::size_t next_ = 0;
};

class NetLink final : public Transport {
 public:
  NetLink();

  // Sets up the socket on the first use; MOVARIS_RC_NET_SETUP_FAILED when
  // that fails.
  int open(LibraryState& s) override;
  // A fresh source port for the exchange, and the reply time-out the
  // pass-through chose last.
  void start_exchange(LibraryState& s) override;
  // MOVARIS_RC_OK, or MOVARIS_RC_EXCHANGE_FAILED: nothing arrived in time, or
  // what arrived was not one 64-byte frame.
  AttemptOutcome attempt(LibraryState& s, bool await_reply) override;
  void after_failed_attempt(LibraryState&) override {}
  bool is_network() const override { return true; }

  // The socket of the current (or last) exchange; -1 when none.
  int socket() const { return channels_[active_].socket; }

 private:
  struct Channel {
    int socket = -1;
    int timeout_ms = 0;  // the receive time-out the socket carries
  };

  // net_connect: a new socket for the channel, connected from a fresh port,
  // with the reply time-out; the socket (>= 0), or -2 (no socket), -3 (no
  // connection: connect failed or the configured address or port is not
  // valid).
  int net_connect(const LibraryState& s, Channel& channel);
  void take_fresh_port(Channel& channel);
  void prepare_spare(const LibraryState& s);
  static void close_socket(Channel& channel);
  static void set_reply_timeout(Channel& channel, int timeout_ms);

  bool ready_ = false;  // net_ready: set once, never cleared
  sockaddr_in controller_{};
  // The channel of the current exchange, and the spare that gets the next
  // exchange's port while this one waits for its reply.
  std::array<Channel, 2> channels_{};
  std::size_t active_ = 0;
  bool spare_ready_ = false;
  RecentPorts recent_;
};

NetLink& net_link();

}  // namespace movaris::sdk
