#include "net_link.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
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
// So the request of each exchange leaves from a port of its own, and only
// what comes back to that port can answer it. The link sends from unconnected
// sockets: releasing a socket's port (connect with AF_UNSPEC) and sending
// again makes the kernel bind a new one, for a small part of a round trip
// (connecting a UDP socket anew would cost a third of one, a new socket more
// still). Each datagram tells the port it was sent to and when it arrived,
// so what had reached the socket's old port is passed over; should the
// kernel draw that same port again, the time tells a datagram that was
// waiting from the reply.
//
// A released port may be handed out again, and a stray may still be on its
// way to it. The kernel never hands out a port that is still bound, so:
// - the exchanges take a ring of sockets in turn, and the ports of the last
//   few exchanges stay bound: a copy that comes right behind its original
//   lands where nobody reads;
// - the socket of an exchange that went wrong (no reply in time, a datagram
//   that was not a reply, "no reply yet") is held for ten seconds and the
//   ring gets a new one: a late reply finds its port taken.
// Only a copy delayed past those few exchanges (or a reply later than ten
// seconds) that arrives while the kernel has drawn that very port for the
// exchange under way could still answer it: about one chance in 28,000 on the
// usual port range. Retries within one exchange keep its port: whatever
// arrives there answers the same request.
//
// The wire bytes do not change.

namespace movaris::sdk {

namespace {

constexpr int kFrame = static_cast<int>(protocol::kFrameSize);
// Datagrams one attempt passes over (not from the controller, or sent to the
// socket's earlier port) before it counts as failed.
constexpr int kMostPassedOver = 32;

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

int new_udp_socket() {
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  const int on = 1;
  // A port-unreachable report fails the waiting attempt at once, as on a
  // connected socket.
  ::setsockopt(socket, SOL_IP, IP_RECVERR, &on, sizeof on);
  // Every datagram tells the port it was sent to and when it arrived.
  ::setsockopt(socket, SOL_IP, IP_RECVORIGDSTADDR, &on, sizeof on);
  ::setsockopt(socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  return socket;
}

// Releases the socket's port; the next send binds a new one.
void release_port(int socket) {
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

bool same_endpoint(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// What the message says of its datagram beyond the bytes: the port it was
// sent to and when it arrived.
void read_control(msghdr& message, std::uint16_t& port, timespec& arrived) {
  port = 0;
  arrived = {};
  for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part)) {
    if (part->cmsg_level == SOL_IP && part->cmsg_type == IP_ORIGDSTADDR) {
      sockaddr_in destination{};
      std::memcpy(&destination, CMSG_DATA(part), sizeof destination);
      port = ntohs(destination.sin_port);
    } else if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_TIMESTAMPNS) {
      std::memcpy(&arrived, CMSG_DATA(part), sizeof arrived);
    }
  }
}

bool earlier(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

std::uint16_t local_port(int socket) {
  sockaddr_in self{};
  socklen_t length = sizeof self;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&self), &length) != 0) return 0;
  return ntohs(self.sin_port);
}

}  // namespace

int NetLink::net_connect(const LibraryState& s, Channel& channel) {
  if (!configured_endpoint(controller_)) return -3;
  const int socket = new_udp_socket();
  if (socket < 0) return -2;
  channel = Channel{socket, 0, 0};
  set_reply_timeout(channel, scaled_ms(s.net_timeout_ms));
  return socket;
}

void NetLink::replace_socket(const LibraryState& s, Channel& channel) {
  if (channel.socket >= 0) hold(channel.socket);
  channel = Channel{};
  net_connect(s, channel);
}

void NetLink::hold(int socket) {
  if (held_.size() >= kMostHeld) {
    ::close(held_.front().socket);
    held_.erase(held_.begin());
  }
  held_.push_back({socket, std::chrono::steady_clock::now()});
}

void NetLink::release_held(std::chrono::steady_clock::time_point now) {
  while (!held_.empty() && now - held_.front().since >= kHoldFor) {
    ::close(held_.front().socket);
    held_.erase(held_.begin());
  }
}

void NetLink::set_reply_timeout(Channel& channel, int timeout_ms) {
  if (timeout_ms == channel.timeout_ms) return;
  const timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(channel.socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  channel.timeout_ms = timeout_ms;
}

std::size_t NetLink::open_sockets() const {
  std::size_t open = held_.size();
  for (const Channel& channel : ring_) open += channel.socket >= 0 ? 1 : 0;
  return open;
}

int NetLink::open(LibraryState& s) {
  if (!ready_ && net_connect(s, ring_[active_]) >= 0) ready_ = true;
  return ready_ ? MOVARIS_RC_OK : MOVARIS_RC_NET_SETUP_FAILED;
}

void NetLink::start_exchange(LibraryState& s) {
  if (went_wrong_) replace_socket(s, ring_[active_]);
  went_wrong_ = false;
  if (!held_.empty()) release_held(std::chrono::steady_clock::now());

  active_ = (active_ + 1) % kRingSockets;
  Channel& channel = ring_[active_];
  if (channel.socket < 0) {
    net_connect(s, channel);
  } else {
    release_port(channel.socket);
    // What waits there was sent to the old port: passed over by its port
    // when that is known, else thrown away now.
    if (channel.port == 0) drain(channel.socket);
  }
  stale_port_ = channel.port;
  channel.port = 0;
  ::clock_gettime(CLOCK_REALTIME, &started_);
  // The time-out the pass-through chose last, for this and later exchanges.
  if (channel.socket >= 0) set_reply_timeout(channel, scaled_ms(s.net_timeout_ms));
}

AttemptOutcome NetLink::attempt(LibraryState& s, bool await_reply) {
  constexpr AttemptOutcome kFailed{false, MOVARIS_RC_EXCHANGE_FAILED};
  Channel& channel = ring_[active_];
  // A socket lost to an earlier failure is set up again rather than never.
  if (channel.socket < 0 && net_connect(s, channel) < 0) return kFailed;
  const bool sent = ::sendto(channel.socket, s.send_frame.data(), kFrame, MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&controller_), sizeof controller_) == kFrame;
  if (!sent) {
    went_wrong_ = true;
    replace_socket(s, channel);  // a fresh socket; the frame is not sent again in this attempt
  }
  if (!await_reply) return {sent, sent ? MOVARIS_RC_OK : MOVARIS_RC_EXCHANGE_FAILED};
  switch (receive(s, channel)) {
    case Received::reply:
      return {true, MOVARIS_RC_OK};
    case Received::not_a_reply:
      went_wrong_ = true;
      return kFailed;
    case Received::nothing:
      went_wrong_ = true;
      replace_socket(s, channel);
      return kFailed;
  }
  return kFailed;
}

NetLink::Received NetLink::receive(LibraryState& s, Channel& channel) {
  if (channel.socket < 0) return Received::nothing;
  for (int passed_over = 0; passed_over < kMostPassedOver; ++passed_over) {
    Datagram datagram{};
    iovec data{s.raw_reply.data(), protocol::kFrameSize};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(sockaddr_in)) + CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &datagram.from;
    message.msg_namelen = sizeof datagram.from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC: the datagram's own length, so a longer one shows as such.
    const long received = ::recvmsg(channel.socket, &message, MSG_TRUNC);
    if (received < 0) return Received::nothing;
    read_control(message, datagram.port, datagram.arrived);
    if (!same_endpoint(datagram.from, controller_) || sent_to_earlier_port(channel, datagram)) continue;
    channel.port = datagram.port;
    // Only a datagram of exactly one frame is a reply; anything else leaves
    // the reply as it was (pending).
    if (received != kFrame) return Received::not_a_reply;
    // Kept from the controller's side: the frame checksum of a UDP reply is
    // not compared (the datagram has a checksum of its own, and the
    // controller's network side need not fill the frame's).
    s.reply = s.raw_reply;
    return s.reply[protocol::kStatusByte] == protocol::REPLY_PENDING ? Received::not_a_reply : Received::reply;
  }
  return Received::not_a_reply;
}

bool NetLink::sent_to_earlier_port(const Channel& channel, const Datagram& datagram) const {
  if (stale_port_ == 0 || datagram.port != stale_port_) return false;
  // The old port, or the same number drawn again for this exchange: what
  // arrived before the port was released waited from earlier; else the
  // socket's port says which.
  if (earlier(datagram.arrived, started_)) return true;
  return local_port(channel.socket) != stale_port_;
}

NetLink& net_link() {
  // Never destroyed, like the state record: callers may still be inside an
  // export while the process exits.
  static NetLink& link = *new NetLink;
  return link;
}

}  // namespace movaris::sdk
