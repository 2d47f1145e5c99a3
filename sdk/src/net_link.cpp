#include "net_link.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/frame.h"

// Why every exchange has a source port of its own, and how it gets one.
//
// The reply to a request is simply the next datagram that reaches the socket.
// A datagram that arrives after its exchange has ended (the answer to an
// attempt that gave up waiting, or a copy the network made) would answer the
// next request instead, and that request's own reply the one after it: every
// later call off by one. Throwing away what waits before the send cannot help
// against a datagram that comes after it.
//
// The kernel hands a connected UDP socket only what the controller sends to
// the socket's own port. Dissolving the association (connect with AF_UNSPEC)
// releases the port, so nothing more arrives for it; what had arrived is
// drained; connecting again binds a new port, to which only answers to the
// next request can come. Retries within one exchange keep its port: whatever
// arrives there answers the same request.
//
// The kernel draws the new port at random from the ephemeral range and may
// draw one used moments ago, to which a stray may still be on its way. The
// link remembers its last ports (4096 with the usual range) and draws again
// on one of them: a stray has that many exchanges to arrive or die out.
//
// That costs four system calls per exchange. Two sockets take turns so that
// they cost no waiting: while one exchange waits for its reply, the other
// socket gets the port of the next exchange. A socket's old port is thus
// released during the exchange after its own.
//
// The wire bytes do not change.

namespace movaris::sdk {

namespace {

constexpr int kFrame = static_cast<int>(protocol::kFrameSize);
// Draws before the link takes a recent port after all (a tiny ephemeral
// range, or ports taken by others).
constexpr int kPortDraws = 8;
constexpr int kDefaultEphemeralPorts = 60999 - 32768 + 1;

bool configured_endpoint(sockaddr_in& address) {
  const char* host = std::getenv("MOVARIS_NET_ADDRESS");
  const char* port_text = std::getenv("MOVARIS_NET_PORT");
  if (host == nullptr || *host == '\0') host = kDefaultNetAddress;
  int port = kDefaultNetPort;
  if (port_text != nullptr && *port_text != '\0') {
    const std::string_view text(port_text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535) return false;
  }
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return inet_pton(AF_INET, host, &address.sin_addr) == 1;
}

// How many ports the kernel draws from when it binds one itself.
int ephemeral_ports() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0, high = 0;
  if (range >> low >> high && high >= low) return high - low + 1;
  return kDefaultEphemeralPorts;
}

// Releases the socket's port; the socket stays open.
void dissolve(int socket) {
  sockaddr none{};
  none.sa_family = AF_UNSPEC;
  ::connect(socket, &none, sizeof none);
}

// Empties the receive queue. A pending error (a port-unreachable report) is
// returned ahead of what is queued, once: the drain goes on past it.
void drain(int socket) {
  constexpr int kErrorsInARow = 4;
  std::uint8_t sink[protocol::kFrameSize];
  for (int errors = 0; errors < kErrorsInARow;) {
    if (::recv(socket, sink, sizeof sink, MSG_DONTWAIT) >= 0) {
      errors = 0;
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    ++errors;
  }
}

std::uint16_t local_port(int socket) {
  sockaddr_in self{};
  socklen_t length = sizeof self;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&self), &length) != 0) return 0;
  return ntohs(self.sin_port);
}

}  // namespace

RecentPorts::RecentPorts(std::size_t remembered)
    : remembered_(std::clamp<std::size_t>(remembered, 1, kMostRemembered)) {}

void RecentPorts::add(std::uint16_t port) {
  const std::uint16_t oldest = ring_[next_];
  bits_[oldest / 64] &= ~(std::uint64_t{1} << (oldest % 64));
  ring_[next_] = port;
  next_ = (next_ + 1) % remembered_;
  bits_[port / 64] |= std::uint64_t{1} << (port % 64);
}

NetLink::NetLink() : recent_(static_cast<std::size_t>(ephemeral_ports() / 4)) {}

int NetLink::net_connect(const LibraryState& s, Channel& channel) {
  close_socket(channel);
  if (!configured_endpoint(controller_)) return -3;
  channel.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (channel.socket < 0) return -2;
  set_reply_timeout(channel, scaled_ms(s.net_timeout_ms));
  take_fresh_port(channel);
  return channel.socket >= 0 ? channel.socket : -3;
}

void NetLink::take_fresh_port(Channel& channel) {
  for (int draw = 1;; ++draw) {
    dissolve(channel.socket);
    drain(channel.socket);
    if (::connect(channel.socket, reinterpret_cast<const sockaddr*>(&controller_), sizeof controller_) != 0) {
      close_socket(channel);
      return;
    }
    const std::uint16_t port = local_port(channel.socket);
    if (!recent_.contains(port)) {
      recent_.add(port);
      return;
    }
    if (draw == kPortDraws) return;
  }
}

void NetLink::prepare_spare(const LibraryState& s) {
  Channel& spare = channels_[active_ ^ 1];
  if (spare.socket < 0)
    net_connect(s, spare);
  else
    take_fresh_port(spare);
  spare_ready_ = spare.socket >= 0;
}

void NetLink::close_socket(Channel& channel) {
  if (channel.socket >= 0) ::close(channel.socket);
  channel.socket = -1;
  channel.timeout_ms = 0;
}

void NetLink::set_reply_timeout(Channel& channel, int timeout_ms) {
  if (timeout_ms == channel.timeout_ms) return;
  const timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(channel.socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  channel.timeout_ms = timeout_ms;
}

int NetLink::open(LibraryState& s) {
  if (!ready_ && net_connect(s, channels_[active_]) >= 0) ready_ = true;
  return ready_ ? MOVARIS_RC_OK : MOVARIS_RC_NET_SETUP_FAILED;
}

void NetLink::start_exchange(LibraryState& s) {
  if (spare_ready_) {
    active_ ^= 1;
    spare_ready_ = false;
  } else if (channels_[active_].socket >= 0) {
    take_fresh_port(channels_[active_]);
  }
  // The time-out the pass-through chose last, for this and later exchanges.
  Channel& channel = channels_[active_];
  if (channel.socket >= 0) set_reply_timeout(channel, scaled_ms(s.net_timeout_ms));
}

AttemptOutcome NetLink::attempt(LibraryState& s, bool await_reply) {
  constexpr AttemptOutcome kFailed{false, MOVARIS_RC_EXCHANGE_FAILED};
  Channel& channel = channels_[active_];
  // A socket lost to an earlier failure is set up again rather than never.
  if (channel.socket < 0 && net_connect(s, channel) < 0) return kFailed;
  const bool sent = ::send(channel.socket, s.send_frame.data(), kFrame, MSG_NOSIGNAL) == kFrame;
  if (!sent)
    net_connect(s, channel);  // a fresh socket; the frame is not sent again in this attempt
  else if (!spare_ready_)
    prepare_spare(s);  // while the controller answers
  if (!await_reply) return {sent, sent ? MOVARIS_RC_OK : MOVARIS_RC_EXCHANGE_FAILED};

  // MSG_TRUNC: the datagram's own length, so a longer one shows as such.
  const long received = channel.socket >= 0 ? ::recv(channel.socket, s.raw_reply.data(), kFrame, MSG_TRUNC) : -1;
  if (received < 0) {
    net_connect(s, channel);
    return kFailed;
  }
  // Only a datagram of exactly one frame is a reply; anything else leaves
  // the reply as it was (pending).
  if (received != kFrame) return kFailed;
  // Kept from the controller's side: the frame checksum of a UDP reply is not
  // compared (the datagram has a checksum of its own, and the controller's
  // network side need not fill the frame's).
  s.reply = s.raw_reply;
  if (s.reply[protocol::kStatusByte] == protocol::REPLY_PENDING) return kFailed;
  return {true, MOVARIS_RC_OK};
}

NetLink& net_link() {
  // Never destroyed, like the state record: callers may still be inside an
  // export while the process exits.
  static NetLink& link = *new NetLink;
  return link;
}

}  // namespace movaris::sdk
