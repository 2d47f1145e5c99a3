#include "tunewright/link_recovery.h"

#include <array>
#include <cstdint>
#include <mutex>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"

namespace tunewright {

namespace {
std::mutex initial_mutex;
}

int reinitialise(Controller& controller) {
  const std::lock_guard one_at_a_time(initial_mutex);
  // Info registers hold their 4 bytes little-endian and always fill out.
  const std::array<std::uint8_t, 4> automatic{MOVARIS_TRANSPORT_USB, 0, 0, 0};
  std::array<std::uint8_t, 4> transport{};
  controller.super_command(MOVARIS_DLL_REG_TRANSPORT, 0, 4, automatic.data(), transport.data());
  // Only a transport latched to none is set back: choosing again costs the
  // next exchange a search for a USB device.
  if (movaris::protocol::get_u32_le(transport.data()) == MOVARIS_TRANSPORT_NONE)
    controller.super_command(MOVARIS_DLL_REG_TRANSPORT, 4, 0, automatic.data(), transport.data());
  return controller.initial();
}

bool link_lost(Controller& controller, int result) {
  if (result == MOVARIS_RC_OK) return false;
  if (result == MOVARIS_RC_NO_LINK || result == MOVARIS_RC_NET_SETUP_FAILED) return true;
  std::array<double, 4> cached{};
  return controller.get_max_speed(cached.data()) == MOVARIS_RC_NO_LINK;
}

}  // namespace tunewright
