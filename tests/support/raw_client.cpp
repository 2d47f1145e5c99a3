/*
 * Sends frames to the simulator and reads replies over a UDP socket connected to loopback. request
 * builds a frame from a catalogue row, exchange sends one frame and waits for one reply, and call
 * chains the two. Socket failures in construction and sending throw std::system_error, while a
 * missing or failed reply comes back as an empty optional.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace movaris::testing {

// Connecting the datagram socket fixes its peer, so send and recv need no address and only
// datagrams from that peer are received.
RawClient::RawClient(std::uint16_t port) {
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // errno is saved first, because close may overwrite it before the exception is built.
    const int error = errno;
    ::close(socket_);
    throw std::system_error(error, std::generic_category(), "connect");
  }
}

RawClient::~RawClient() { ::close(socket_); }

void RawClient::send_bytes(std::span<const std::uint8_t> bytes) {
  // A datagram sent only in part counts as a failure just like an error.
  if (::send(socket_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    throw std::system_error(errno, std::generic_category(), "send");
}

std::optional<protocol::Frame> RawClient::receive(std::chrono::milliseconds timeout) {
  pollfd fd{socket_, POLLIN, 0};
  // A time-out (0) and a poll error (-1) both give an empty result.
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  // The buffer is larger than a frame, so a longer datagram is read whole and cut to 64 bytes.
  std::uint8_t buffer[512];
  const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
  if (n < 0) return std::nullopt;
  protocol::Frame frame{};
  // A shorter datagram leaves the rest of the frame at zero.
  std::memcpy(frame.data(), buffer, std::min<std::size_t>(static_cast<std::size_t>(n), frame.size()));
  return frame;
}

std::optional<protocol::Frame> RawClient::exchange(const protocol::Frame& request, std::chrono::milliseconds timeout) {
  send(request);
  return receive(timeout);
}

protocol::Frame RawClient::request(protocol::Command id, std::span<const std::uint8_t> payload, int back_len) {
  const protocol::CommandInfo& info = protocol::command_info(id);
  // A negative back_len takes the catalogue's declared reply length. Other values are cut to one
  // byte, so 300 becomes 44.
  const auto back = static_cast<std::uint8_t>(back_len < 0 ? info.back : back_len);
  return protocol::build_request(info.type, info.command, payload, back);
}

std::optional<protocol::Frame> RawClient::call(protocol::Command id, std::span<const std::uint8_t> payload,
                                               int back_len) {
  return exchange(request(id, payload, back_len));
}

}  // namespace movaris::testing
