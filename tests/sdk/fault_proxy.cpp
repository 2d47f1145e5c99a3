/*
 * Relays UDP datagrams on loopback between a client socket bound to a kernel-chosen port and a
 * socket connected to the simulator's port, and alters the simulator's answers. The constructor
 * opens both sockets and then starts a jthread running relay. relay waits on the client socket
 * with ppoll, passes each request to handle_request, and calls send_due after every wake to
 * release held-back replies. handle_request forwards one request, waits up to 500 ms for one
 * answer and picks the fault under mutex_, because arm may change the options from another thread.
 * pending_ is touched only on the relay thread, and the destructor stops and joins that thread
 * before closing the sockets it uses.
 */
#include "fault_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace movaris::testing {

namespace {

constexpr std::size_t kBuffer = 512;
constexpr int kControllerWaitMs = 500;

int loopback_socket(std::uint16_t connect_to) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(connect_to);
  const int done = connect_to == 0 ? ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address)
                                   : ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (done != 0) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "bind / connect");
  }
  return fd;
}

// Reads with MSG_DONTWAIT until recv fails, normally because the queue is empty, and throws away
// every datagram already waiting.
void drain(int fd) {
  std::uint8_t sink[kBuffer];
  while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) >= 0) {
  }
}

}  // namespace

// Indexes by the enumerator's value, so the order of this table must follow the order the enum
// declares.
const char* fault_name(ReplyFault fault) {
  constexpr const char* kNames[] = {"none", "duplicate", "late", "pending_late", "oversize", "short", "pending_first"};
  return kNames[static_cast<int>(fault)];
}

FaultProxy::FaultProxy(const FaultProxyOptions& options) : options_(options), random_(options.seed) {
  downstream_ = loopback_socket(0);
  upstream_ = loopback_socket(options.controller_port);
  sockaddr_in self{};
  socklen_t length = sizeof self;
  ::getsockname(downstream_, reinterpret_cast<sockaddr*>(&self), &length);
  port_ = ntohs(self.sin_port);
  // The thread starts last, once both sockets and port_ are set, because relay uses them straight
  // away.
  thread_ = std::jthread([this](std::stop_token stop) { relay(stop); });
}

// Stops and joins before closing the sockets. relay sees the stop at its next loop check: within
// the 20 ms idle wait, or after up to 500 ms if it is waiting on the simulator.
FaultProxy::~FaultProxy() {
  thread_.request_stop();
  thread_.join();
  ::close(downstream_);
  ::close(upstream_);
}

void FaultProxy::relay(std::stop_token stop) {
  constexpr auto kIdle = std::chrono::milliseconds(20);
  while (!stop.stop_requested()) {
    // Waits at most 20 ms, and less when a held-back reply falls due sooner. A reply due in 3 ms
    // gives a 3 ms wait; an overdue one clamps to 0, so ppoll returns at once.
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(kIdle);
    if (!pending_.empty()) {
      const auto first = std::min_element(pending_.begin(), pending_.end(),
                                          [](const Pending& a, const Pending& b) { return a.due < b.due; });
      wait = std::clamp(
          std::chrono::duration_cast<std::chrono::nanoseconds>(first->due - std::chrono::steady_clock::now()),
          std::chrono::nanoseconds(0), wait);
    }
    // ppoll: held-back replies leave to the microsecond.
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                           static_cast<long>(wait.count() % 1000000000)};
    // The wait is split into seconds and nanoseconds, so 20 ms becomes {0, 20000000}.
    pollfd request{downstream_, POLLIN, 0};
    if (::ppoll(&request, 1, &timeout, nullptr) > 0) {
      std::uint8_t bytes[kBuffer];
      sockaddr_storage from{};
      socklen_t length = sizeof from;
      const ssize_t n =
          ::recvfrom(downstream_, bytes, sizeof bytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
      // A failed recvfrom is ignored, and a datagram longer than 512 bytes is cut to 512.
      if (n >= 0) handle_request(bytes, static_cast<std::size_t>(n), from);
    }
    // Runs after every wake, whether from a request or a timeout, so held replies still leave
    // while no requests arrive.
    send_due();
  }
}

void FaultProxy::handle_request(const std::uint8_t* bytes, std::size_t size, const sockaddr_storage& from) {
  ++requests_;
  drain(upstream_);  // an answer the simulator gave too late for its request
  // If forwarding fails, the request is still counted but the client gets no answer.
  if (::send(upstream_, bytes, size, 0) < 0) return;
  pollfd answer{upstream_, POLLIN, 0};
  if (::poll(&answer, 1, kControllerWaitMs) <= 0) return;  // the simulator stays silent: so do we
  std::vector<std::uint8_t> reply(kBuffer);
  const ssize_t n = ::recv(upstream_, reply.data(), reply.size(), 0);
  if (n < 0) return;
  reply.resize(static_cast<std::size_t>(n));

  ReplyFault fault = ReplyFault::none;
  {
    const std::lock_guard lock(mutex_);
    // A times of 0 turns tampering off, and a negative count is never decremented. With times 2
    // and probability 1, the next two replies are altered and the third passes unchanged. Because
    // of short-circuiting, the random draw happens only when a fault is armed, so the seeded
    // sequence advances only then.
    const bool tamper = options_.fault != ReplyFault::none && options_.times != 0 &&
                        std::uniform_real_distribution<double>(0.0, 1.0)(random_) < options_.probability;
    if (tamper) {
      fault = options_.fault;
      if (options_.times > 0) --options_.times;
    }
  }
  if (fault == ReplyFault::none) {
    send_to(reply, from);
    return;
  }
  ++tampered_;
  const auto now = std::chrono::steady_clock::now();
  switch (fault) {
    case ReplyFault::none:
      break;
    // The original goes out at once, and a copy is queued between 0 and 100 µs later, drawn
    // uniformly.
    case ReplyFault::duplicate: {
      send_to(reply, from);
      const auto spread = std::uniform_int_distribution<long>(0, kDuplicateSpread.count())(random_);
      pending_.push_back({now + std::chrono::microseconds(spread), reply, from});
      break;
    }
    case ReplyFault::late:
      // Nothing is sent now; the only copy leaves late_by later from send_due.
      pending_.push_back({now + options_.late_by, reply, from});
      break;
    case ReplyFault::oversize: {
      std::vector<std::uint8_t> longer = reply;
      // Pads the reply with a fixed fill byte to exactly kOversize bytes. A reply already longer
      // than that would be cut to it.
      longer.resize(kOversize, 0xA5);
      send_to(longer, from);
      break;
    }
    case ReplyFault::short_frame:
      // Sends at most kShort bytes, so a 30-byte reply would go out whole.
      send_to(
          std::vector<std::uint8_t>(reply.begin(), reply.begin() + static_cast<long>(std::min(kShort, reply.size()))),
          from);
      break;
    case ReplyFault::pending_first:
    case ReplyFault::pending_late: {
      std::vector<std::uint8_t> pending = reply;
      // Only a reply of exactly frame size gets its status byte replaced and its checksum
      // recomputed; any other length goes out unchanged as the early copy. The untouched reply is
      // then queued kPendingGap (200 µs) or late_by later.
      if (pending.size() == protocol::kFrameSize) {
        pending[protocol::kStatusByte] = protocol::REPLY_PENDING;
        protocol::put_checksum(pending.data());
      }
      send_to(pending, from);
      const auto after = fault == ReplyFault::pending_first
                             ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(kPendingGap)
                             : std::chrono::duration_cast<std::chrono::steady_clock::duration>(options_.late_by);
      pending_.push_back({now + after, reply, from});
      break;
    }
  }
}

void FaultProxy::arm(ReplyFault fault, int times, double probability) {
  const std::lock_guard lock(mutex_);
  options_.fault = fault;
  options_.times = times;
  options_.probability = probability;
}

// Passes the length of an IPv4 address, matching the AF_INET sockets opened above.
void FaultProxy::send_to(const std::vector<std::uint8_t>& bytes, const sockaddr_storage& to) {
  ::sendto(downstream_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(sockaddr_in));
}

void FaultProxy::send_due() {
  const auto now = std::chrono::steady_clock::now();
  // Sorting by due time lets the loop stop at the first entry not yet due and erase the whole sent
  // prefix in one call.
  std::sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
  auto it = pending_.begin();
  for (; it != pending_.end() && it->due <= now; ++it) send_to(it->bytes, it->to);
  pending_.erase(pending_.begin(), it);
}

}  // namespace movaris::testing
