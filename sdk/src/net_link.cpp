#include "net_link.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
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
// the socket's own port. So at the start of each exchange the link dissolves
// the association (connect with AF_UNSPEC), which releases the port: nothing
// more arrives for it. What had arrived is drained, and connecting again
// binds a new port, so only answers to this exchange's request can reach it
// (retries keep the port: whatever arrives there answers the same request).
// The socket, its time-out and its descriptor stay; two system calls per
// exchange instead of a new socket, which costs about three times as much.
//
// The kernel draws the new port at random from the ephemeral range and may
// draw one used moments ago, to which a stray may still be on its way. The
// link remembers its last RecentPorts::kRemembered ports and draws again when
// it gets one of them.
//
// The wire bytes do not change.

namespace movaris::sdk {

namespace {

constexpr int kFrame = static_cast<int>(protocol::kFrameSize);
// Draws before the link takes a recent port after all (only a tiny
// ephemeral range could make it).
constexpr int kPortDraws = 8;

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

// Releases the socket's port; the socket stays open.
void dissolve(int socket) {
  sockaddr none{};
  none.sa_family = AF_UNSPEC;
  ::connect(socket, &none, sizeof none);
}

void drain(int socket) {
  std::uint8_t sink[protocol::kFrameSize];
  while (::recv(socket, sink, sizeof sink, MSG_DONTWAIT) >= 0) {
  }
}

std::uint16_t local_port(int socket) {
  sockaddr_in self{};
  socklen_t length = sizeof self;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&self), &length) != 0) return 0;
  return ntohs(self.sin_port);
}

}  // namespace

void RecentPorts::add(std::uint16_t port) {
  const std::uint16_t oldest = ring_[next_];
  bits_[oldest / 64] &= ~(std::uint64_t{1} << (oldest % 64));
  ring_[next_] = port;
  next_ = (next_ + 1) % kRemembered;
  bits_[port / 64] |= std::uint64_t{1} << (port % 64);
}

int NetLink::net_connect(const LibraryState& s) {
  close_socket();
  if (!configured_endpoint(controller_)) return -3;
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return -2;
  timeout_ms_ = 0;
  set_reply_timeout(scaled_ms(s.net_timeout_ms));
  take_fresh_port();
  return socket_ >= 0 ? socket_ : -3;
}

void NetLink::close_socket() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

void NetLink::take_fresh_port() {
  for (int draw = 1;; ++draw) {
    dissolve(socket_);
    drain(socket_);
    if (::connect(socket_, reinterpret_cast<const sockaddr*>(&controller_), sizeof controller_) != 0) {
      close_socket();
      return;
    }
    const std::uint16_t port = local_port(socket_);
    if (!recent_.contains(port) || draw == kPortDraws) {
      recent_.add(port);
      return;
    }
  }
}

void NetLink::set_reply_timeout(int timeout_ms) {
  if (timeout_ms == timeout_ms_) return;
  const timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  timeout_ms_ = timeout_ms;
}

int NetLink::open(LibraryState& s) {
  if (!ready_ && net_connect(s) >= 0) ready_ = true;
  return ready_ ? MOVARIS_RC_OK : MOVARIS_RC_NET_SETUP_FAILED;
}

void NetLink::start_exchange(LibraryState& s) {
  if (socket_ < 0) return;
  // The time-out the pass-through chose last, for this and later exchanges.
  set_reply_timeout(scaled_ms(s.net_timeout_ms));
  take_fresh_port();
}

AttemptOutcome NetLink::attempt(LibraryState& s, bool await_reply) {
  constexpr AttemptOutcome kFailed{false, MOVARIS_RC_EXCHANGE_FAILED};
  // A socket lost to an earlier failure is set up again rather than never.
  if (socket_ < 0 && net_connect(s) < 0) return kFailed;
  const bool sent = ::send(socket_, s.send_frame.data(), kFrame, MSG_NOSIGNAL) == kFrame;
  if (!sent) {
    // A fresh socket; the frame is not sent again in this attempt.
    net_connect(s);
  }
  if (!await_reply) return {sent, sent ? MOVARIS_RC_OK : MOVARIS_RC_EXCHANGE_FAILED};

  // MSG_TRUNC: the datagram's own length, so a longer one shows as such.
  const long received = socket_ >= 0 ? ::recv(socket_, s.raw_reply.data(), kFrame, MSG_TRUNC) : -1;
  if (received < 0) {
    net_connect(s);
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
