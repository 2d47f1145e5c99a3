// Bits of the status words the controller reports: AxisStatus (one word per
// axis), MotionFlags, CountStatus and the light lift's status. Header-only;
// the program reads them, the simulator sets them.
#pragma once

#include <cstdint>

namespace movaris::protocol {

// AxisStatus.
namespace axis_status {
inline constexpr std::uint16_t kPositiveLimit = 0x20;
inline constexpr std::uint16_t kNegativeLimit = 0x40;
inline constexpr std::uint16_t kMotionComplete = 0x400;
inline constexpr std::uint16_t kHomed = 0x800;
inline constexpr std::uint16_t kFollowingError = 0x8000;
}  // namespace axis_status

// MotionFlags.
namespace motion_flags {
inline constexpr std::uint32_t kCoordinated = 0x01;  // X, Y and Z homed
inline constexpr std::uint32_t kErrorPending = 0x02;
inline constexpr std::uint32_t kJoystickEnabled = 0x08;
inline constexpr std::uint32_t kHomedX = 0x10;  // 0x20 Y, 0x40 Z, 0x80 U
inline constexpr std::uint32_t kEmergencyStop = 0x400;
inline constexpr std::uint32_t kBoxEmergencyStop = 0x1000;
inline constexpr std::uint32_t kProbeReady = 0x2000;  // probe fitted and free
}  // namespace motion_flags

// CountStatus.
namespace count_status {
inline constexpr std::uint16_t kProbeCaptured = 0x01;  // a capture waits to be read
inline constexpr std::uint16_t kProbeContact = 0x8000;
}  // namespace count_status

// Light lift status.
namespace lift_status {
inline constexpr std::uint16_t kPresent = 0x001;
inline constexpr std::uint16_t kStopped = 0x400;
}  // namespace lift_status

}  // namespace movaris::protocol
