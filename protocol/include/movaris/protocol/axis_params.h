// The controller's per-axis parameter blocks: axis a (0 X, 1 Y, 2 Z, 3 U)
// owns P(100(a+1)+k), k = 0..99. The offsets the system itself uses are named
// here once, for the library, the simulator and the program alike.
#pragma once

#include <cstdint>

namespace movaris::protocol {

namespace axis_offset {
inline constexpr int kResolution = 0;            // mm per scale count (float)
inline constexpr int kScaleDirection = 1;        // 1: the scale counts the way it is wired, otherwise reversed
inline constexpr int kHomingDirection = 2;       // 1: to the positive limit first, otherwise the negative one
inline constexpr int kMappingFactor = 3;         // command pulses per mm (float)
inline constexpr int kAcceleration = 4;          // mm/s^2 (float)
inline constexpr int kMaxSpeed = 6;              // mm/s (float)
inline constexpr int kCommandFormat = 8;         // 0 direction + pulse, 1 CW + CCW
inline constexpr int kMotorDirection = 9;        // 1, or -1 for a reversed motor
inline constexpr int kKp = 10;                   // position-loop gain, 1/s (float)
inline constexpr int kKvff = 13;                 // velocity feed-forward (float)
inline constexpr int kShortMoveFloor = 16;       // short-move speed floor, percent of the maximum speed
inline constexpr int kLoopMode = 17;             // 0 open loop, 1 closed loop over the scale
inline constexpr int kFollowingErrorLimit = 18;  // mm (float)
inline constexpr int kInposWindow = 23;          // in-position window, mm (float)
inline constexpr int kJoystickMax = 24;          // joystick converter value at full deflection
inline constexpr int kJoystickMin = 25;          // joystick converter value at full opposite deflection
inline constexpr int kJoystickCentre = 26;       // joystick converter value at rest
inline constexpr int kJoystickDirection = 27;    // 1, or -1 for a reversed stick axis
inline constexpr int kJoystickDeadBand = 28;     // percent
inline constexpr int kJoystickHighSpeed = 29;    // mm/s (float)
inline constexpr int kJoystickLowSpeed = 30;     // mm/s (float)
inline constexpr int kHomingSpeed = 32;          // mm/s (float)
inline constexpr int kLimitPolarity =
    34;  // bit 0 positive, bit 1 negative limit input: set for a normally closed switch
inline constexpr int kDecelDistance = 35;      // mm a limit switch leaves to brake in (float)
inline constexpr int kSoftLimitPositive = 36;  // counts
inline constexpr int kSoftLimitNegative = 37;  // counts
inline constexpr int kHomeOffset = 38;         // counts from the reference mark to the home position
inline constexpr int kHomePreset = 39;         // counts the scale shows at the home position
inline constexpr int kDiagnosisSpeed = 41;     // mm/s (float)
inline constexpr int kFeedback = 45;           // -1: the axis has scale feedback
inline constexpr int kHomingSignal = 70;       // 0 the scale's reference mark, 1 the limit switch
inline constexpr int kBacklash = 73;           // mm (float)
}  // namespace axis_offset

// axis_offset::kLimitPolarity: one bit per limit input.
namespace limit_polarity {
inline constexpr std::int32_t kPositive = 0x1;
inline constexpr std::int32_t kNegative = 0x2;
}  // namespace limit_polarity

inline constexpr int kAxisParamBlocks = 4;

constexpr int axis_param(int axis, int offset) { return 100 * (axis + 1) + offset; }

// Whether P<number> is offset k of one of the four axis blocks (P100..P499).
constexpr bool is_axis_param(int number, int offset) {
  return number >= axis_param(0, 0) && number < axis_param(kAxisParamBlocks, 0) && number % 100 == offset;
}

}  // namespace movaris::protocol
