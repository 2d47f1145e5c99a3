// The ramp test (CMD_TEST_TRAJECTORY, CMD_TEST_PROGRESS, CMD_READ_CAPTURE):
// what the PID page and the controller agree on. The table's time points
// count ticks; the capture takes at most kRampMaxSamples samples of two
// channels, read back kCaptureReadSamples at a time. A channel code is a
// quantity's base plus the axis.
#pragma once

#include <cstdint>

#include "movaris/protocol/catalogue.h"

namespace movaris::protocol {

// CMD_TEST_TRAJECTORY's table: its first byte, its size and its time points.
inline constexpr std::uint8_t kRampTestType = 9;
inline constexpr int kRampTableSize = 60;
inline constexpr int kRampTimePoints = 9;
inline constexpr int kRampTickMicroseconds = 50;
inline constexpr int kRampMaxSamples = 2750;
inline constexpr int kCaptureReadSamples = 15;
static_assert(command_info(CMD_TEST_TRAJECTORY).out_min == kRampTableSize);
static_assert(command_info(CMD_READ_CAPTURE).back == 4 * kCaptureReadSamples);

namespace capture_channel {
inline constexpr int kScaleCount = 0;       // counts
inline constexpr int kFollowingError = 20;  // um
inline constexpr int kPlannedSpeed = 28;    // um/s
inline constexpr int kActualSpeed = 52;     // scale counts per 10 ms
}  // namespace capture_channel

// quantity: one of capture_channel.
constexpr std::uint8_t capture_channel_code(int quantity, int axis) {
  return static_cast<std::uint8_t>(quantity + axis);
}

}  // namespace movaris::protocol
