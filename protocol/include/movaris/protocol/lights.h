// The light controller's level block and channel tables.
//
// CMD_SET_LIGHT carries one byte per surface channel, then the bottom, the
// coaxial and the laser light. CMD_LIGHT_TABLE sends a table of 96 or 160
// channels in packets: the first one 45 bytes (40 channels, the 3 trailer
// bytes, 2 spare), the others 60 bytes of channels.
#pragma once

#include "movaris/protocol/catalogue.h"

namespace movaris::protocol {

inline constexpr int kSurfaceChannels = 40;
// Level bytes of the lights after the surface channels.
namespace light_channel {
inline constexpr int kBottom = kSurfaceChannels;
inline constexpr int kCoaxial = kSurfaceChannels + 1;
inline constexpr int kLaser = kSurfaceChannels + 2;
}  // namespace light_channel
inline constexpr int kLightLevelBytes = kSurfaceChannels + 3;

inline constexpr int kTable96Channels = 96;
inline constexpr int kTable160Channels = 160;
inline constexpr int kTableFirstPacketChannels = 40;
inline constexpr int kTableTrailerBytes = 3;
inline constexpr int kTableFirstPacketSize = 45;
inline constexpr int kTablePacketSize = 60;

static_assert(command_info(CMD_SET_LIGHT).out_min == kLightLevelBytes);
static_assert(command_info(CMD_LIGHT_TABLE).out_min == kTableFirstPacketSize &&
              command_info(CMD_LIGHT_TABLE).out_max == kTablePacketSize);
static_assert(kTableFirstPacketChannels + kTableTrailerBytes <= kTableFirstPacketSize);

}  // namespace movaris::protocol
