// The network transport: UDP to the controller at MOVARIS_NET_ADDRESS :
// MOVARIS_NET_PORT (default 127.0.0.1 : 9001, read each time a socket is set
// up). The link owns its sockets: a small ring that the exchanges take in
// turn, and the sockets of exchanges that went wrong, held for a while.
//
// The frame carries no request number: a reply is only known as the next
// datagram that reaches the socket. So every exchange sends from a source
// port of its own (see net_link.cpp): a datagram meant for an earlier
// exchange (a copy, or a reply that came after its attempt gave up) arrives
// at a port nobody reads any more.
#pragma once

#include <netinet/in.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport.h"

namespace movaris::sdk {

inline constexpr const char* kDefaultNetAddress = "127.0.0.1";
inline constexpr int kDefaultNetPort = 9001;

class NetLink final : public Transport {
 public:
  // Sockets the exchanges take in turn: the ports of the last
  // kRingSockets - 1 exchanges stay bound.
  static constexpr std::size_t kRingSockets = 8;
  // Sockets of exchanges that went wrong, held this long (at most
  // kMostHeld of them) so that a late reply to them finds its port taken.
  static constexpr std::chrono::seconds kHoldFor{10};
  static constexpr std::size_t kMostHeld = 8;

  // Sets up the first socket; MOVARIS_RC_NET_SETUP_FAILED when that fails.
  int open(LibraryState& s) override;
  // The next socket of the ring, with a fresh source port and the reply
  // time-out the pass-through chose last.
  void start_exchange(LibraryState& s) override;
  // MOVARIS_RC_OK, or MOVARIS_RC_EXCHANGE_FAILED: nothing arrived in time, or
  // what arrived was not one 64-byte frame, or it said "no reply yet".
  AttemptOutcome attempt(LibraryState& s, bool await_reply) override;
  void after_failed_attempt(LibraryState&) override {}
  bool is_network() const override { return true; }

  // The socket of the current (or last) exchange; -1 when none.
  int socket() const { return ring_[active_].socket; }
  // Sockets the link holds open, the ring's and the held ones.
  std::size_t open_sockets() const;

 private:
  struct Channel {
    int socket = -1;
    int timeout_ms = 0;      // the receive time-out the socket carries
    std::uint16_t port = 0;  // its source port as its datagrams showed; 0: not known
  };
  struct Held {
    int socket;
    std::chrono::steady_clock::time_point since;
  };
  enum class Received { reply, not_a_reply, nothing };
  struct Datagram {
    sockaddr_in from;
    std::uint16_t port;  // the port it was sent to; 0: not shown
    timespec arrived;    // when the kernel took it in; zero: not shown
  };

  // net_connect: a new socket for the channel; the socket (>= 0), or -2 (no
  // socket), -3 (the configured address or port is not valid).
  int net_connect(const LibraryState& s, Channel& channel);
  // The channel gets a new socket; its old one is held.
  void replace_socket(const LibraryState& s, Channel& channel);
  void hold(int socket);
  void release_held(std::chrono::steady_clock::time_point now);
  Received receive(LibraryState& s, Channel& channel);
  // Whether a datagram was sent to the socket's port of an earlier exchange.
  bool sent_to_earlier_port(const Channel& channel, const Datagram& datagram) const;
  static void set_reply_timeout(Channel& channel, int timeout_ms);

  bool ready_ = false;  // net_ready: set once, never cleared
  sockaddr_in controller_{};
  std::array<Channel, kRingSockets> ring_{};
  std::size_t active_ = 0;
  std::uint16_t stale_port_ = 0;  // the active socket's port before this exchange
  timespec started_{};            // when this exchange released that port (real time, as datagrams are stamped)
  bool went_wrong_ = false;       // an attempt of this exchange failed
  std::vector<Held> held_;
};

NetLink& net_link();

}  // namespace movaris::sdk
