// The controller's monitor block (CMD_READ_MONITOR): eight groups of fifteen
// big-endian words. A request names the group and a 1; the library asks for
// fewer words than a group holds, the program for all of them.
#pragma once

#include <array>
#include <cstdint>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"

namespace movaris::protocol {

inline constexpr int kMonitorGroups = 8;  // 0..7
inline constexpr int kMonitorGroupWords = 15;
inline constexpr int kMonitorGroupSize = 4 * kMonitorGroupWords;  // reply bytes of a whole group
inline constexpr int kMonitorRequestSize = 2;
static_assert(command_info(CMD_READ_MONITOR).out_min == kMonitorRequestSize &&
              command_info(CMD_READ_MONITOR).back == kMonitorGroupSize);

inline std::array<std::uint8_t, kMonitorRequestSize> monitor_request(int group) {
  return {static_cast<std::uint8_t>(group & 0xFF), 1};
}

inline std::uint32_t monitor_word(const std::uint8_t* reply, int index) { return get_u32_be(reply + 4 * index); }

}  // namespace movaris::protocol
