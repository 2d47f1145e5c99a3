#include "net_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "movaris/protocol/frame.h"

namespace movaris::sdk {

namespace {

constexpr int kFrame = static_cast<int>(protocol::kFrameSize);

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

void close_socket(LibraryState& s) {
  if (s.socket >= 0) close(s.socket);
  s.socket = -1;
}

// A reply that arrived after its exchange gave up must not answer the next
// request: throw away whatever is already waiting.
void discard_waiting(int socket) {
  std::uint8_t sink[protocol::kFrameSize];
  while (recv(socket, sink, sizeof sink, MSG_DONTWAIT) >= 0) {
  }
}

}  // namespace

int net_connect() {
  LibraryState& s = state();
  s.socket = -1;
  sockaddr_in address{};
  if (!configured_endpoint(address)) return -3;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -2;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -3;
  }
  const int timeout_ms = scaled_ms(s.net_timeout_ms);
  timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  s.socket = fd;
  return fd;
}

bool NetLink::prepare(LibraryState& s) {
  if (s.net_ready != 0) return true;
  if (net_connect() < 0) return false;
  s.net_ready = 1;
  return true;
}

AttemptOutcome NetLink::attempt(LibraryState& s) {
  constexpr AttemptOutcome kFailed{false, 1};
  if (s.socket < 0) return kFailed;
  discard_waiting(s.socket);
  const bool sent = send(s.socket, s.send_frame.data(), kFrame, MSG_NOSIGNAL) == kFrame;
  if (!sent) {
    // A fresh socket; the frame is not sent again in this attempt.
    close_socket(s);
    if (net_connect() == -1) return kFailed;
  }
  long received = 0;
  if (s.no_reply == 0) {
    received = s.socket >= 0 ? recv(s.socket, s.raw_reply.data(), kFrame, 0) : -1;
    if (received < 0) {
      close_socket(s);
      net_connect();
      return kFailed;
    }
  }
  s.reply = s.raw_reply;
  const bool complete = received == kFrame || (s.no_reply != 0 && sent);
  if (complete && s.reply[protocol::kStatusByte] != protocol::REPLY_PENDING) return {true, 0};
  return kFailed;
}

NetLink& net_link() {
  static NetLink link;
  return link;
}

}  // namespace movaris::sdk
