// Bits of the status words the controller reports: AxisStatus (one word per
// axis), MotionFlags, CountStatus and the light lift's status. Header-only;
// the program reads them, the simulator sets them.
#pragma once

#include <cstdint>

namespace movaris::protocol {

// AxisStatus.
inline constexpr std::uint16_t AXIS_POSITIVE_LIMIT = 0x20;
inline constexpr std::uint16_t AXIS_NEGATIVE_LIMIT = 0x40;
inline constexpr std::uint16_t AXIS_MOTION_COMPLETE = 0x400;
inline constexpr std::uint16_t AXIS_HOMED = 0x800;
inline constexpr std::uint16_t AXIS_FOLLOWING_ERROR = 0x8000;

// MotionFlags.
inline constexpr std::uint32_t MOTION_COORDINATED = 0x01;  // X, Y and Z homed
inline constexpr std::uint32_t MOTION_ERROR_PENDING = 0x02;
inline constexpr std::uint32_t MOTION_JOYSTICK_ENABLED = 0x08;
inline constexpr std::uint32_t MOTION_HOMED_X = 0x10;  // 0x20 Y, 0x40 Z, 0x80 U
inline constexpr std::uint32_t MOTION_EMERGENCY_STOP = 0x400;
inline constexpr std::uint32_t MOTION_BOX_EMERGENCY_STOP = 0x1000;
inline constexpr std::uint32_t MOTION_PROBE_READY = 0x2000;  // probe fitted and free

// CountStatus.
inline constexpr std::uint16_t COUNT_PROBE_CAPTURED = 0x01;  // a capture waits to be read
inline constexpr std::uint16_t COUNT_PROBE_CONTACT = 0x8000;

// Light lift status.
inline constexpr std::uint16_t LIFT_PRESENT = 0x001;
inline constexpr std::uint16_t LIFT_STOPPED = 0x400;

}  // namespace movaris::protocol
