/*
 * Sends the external zoom's home and move commands through the controller's pass-through call and
 * returns its result. The reply is read into a local buffer and then dropped.
 */
#include "tunewright/demo/external_zoom.h"

#include <array>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

template <std::size_t N>
int send_zoom(Controller& controller, proto::Command command, const std::array<std::uint8_t, N>& request) {
  std::array<std::uint8_t, proto::kMaxReplyPayload> reply{};
  return controller.super_command(proto::pass_through_code(command), static_cast<int>(N), 0, request.data(),
                                  reply.data());
}

}  // namespace

int zoom_go_home(Controller& controller) {
  return send_zoom(controller, proto::CMD_ZOOM_HOME, std::array<std::uint8_t, 1>{0});
}

int zoom_move_to(Controller& controller, std::int32_t target) {
  std::array<std::uint8_t, 4> request{};
  // The target goes out as its 32-bit two's-complement bytes, most significant first: 256 becomes
  // 00 00 01 00 and -1 becomes FF FF FF FF.
  proto::put_u32_be(static_cast<std::uint32_t>(target), request.data());
  return send_zoom(controller, proto::CMD_ZOOM_MOVE, request);
}

}  // namespace tunewright
