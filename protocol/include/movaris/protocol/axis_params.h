// The controller's per-axis parameter blocks: axis a (0 X, 1 Y, 2 Z, 3 U)
// owns P(100(a+1)+k), k = 0..99. The offsets the system itself uses are named
// here once, for the library, the simulator and the program alike.
#pragma once

#include <cstdint>

namespace movaris::protocol {

enum AxisParamOffset : int {
  K_RESOLUTION = 0,              // mm per scale count (float)
  K_SCALE_DIRECTION = 1,         // 1: the scale counts the way it is wired, otherwise reversed
  K_HOMING_DIRECTION = 2,        // 1: to the positive limit first, otherwise the negative one
  K_MAPPING_FACTOR = 3,          // command pulses per mm (float)
  K_ACCELERATION = 4,            // mm/s^2 (float)
  K_MAX_SPEED = 6,               // mm/s (float)
  K_COMMAND_FORMAT = 8,          // 0 direction + pulse, 1 CW + CCW
  K_MOTOR_DIRECTION = 9,         // 1, or -1 for a reversed motor
  K_KP = 10,                     // position-loop gain, 1/s (float)
  K_KVFF = 13,                   // velocity feed-forward (float)
  K_SHORT_MOVE_FLOOR = 16,       // short-move speed floor, percent of the maximum speed
  K_LOOP_MODE = 17,              // 0 open loop, 1 closed loop over the scale
  K_FOLLOWING_ERROR_LIMIT = 18,  // mm (float)
  K_INPOS_WINDOW = 23,           // in-position window, mm (float)
  K_JOYSTICK_MAX = 24,           // joystick converter value at full deflection
  K_JOYSTICK_MIN = 25,           // joystick converter value at full opposite deflection
  K_JOYSTICK_CENTRE = 26,        // joystick converter value at rest
  K_JOYSTICK_DIRECTION = 27,     // 1, or -1 for a reversed stick axis
  K_JOYSTICK_DEAD_BAND = 28,     // percent
  K_JOYSTICK_HIGH_SPEED = 29,    // mm/s (float)
  K_JOYSTICK_LOW_SPEED = 30,     // mm/s (float)
  K_HOMING_SPEED = 32,           // mm/s (float)
  K_LIMIT_POLARITY = 34,         // bit 0 positive, bit 1 negative limit input: set for a normally closed switch
  K_DECEL_DISTANCE = 35,         // mm a limit switch leaves to brake in (float)
  K_SOFT_LIMIT_POSITIVE = 36,    // counts
  K_SOFT_LIMIT_NEGATIVE = 37,    // counts
  K_HOME_OFFSET = 38,            // counts from the reference mark to the home position
  K_HOME_PRESET = 39,            // counts the scale shows at the home position
  K_DIAGNOSIS_SPEED = 41,        // mm/s (float)
  K_FEEDBACK = 45,               // -1: the axis has scale feedback
  K_HOMING_SIGNAL = 70,          // 0 the scale's reference mark, 1 the limit switch
  K_BACKLASH = 73,               // mm (float)
};

// K_LIMIT_POLARITY: one bit per limit input.
inline constexpr std::int32_t LIMIT_POLARITY_POSITIVE = 0x1;
inline constexpr std::int32_t LIMIT_POLARITY_NEGATIVE = 0x2;

inline constexpr int kAxisParamBlocks = 4;

constexpr int axis_param(int axis, int offset) { return 100 * (axis + 1) + offset; }

// Whether P<number> is offset k of one of the four axis blocks (P100..P499).
constexpr bool is_axis_param(int number, int offset) {
  return number >= axis_param(0, 0) && number < axis_param(kAxisParamBlocks, 0) && number % 100 == offset;
}

}  // namespace movaris::protocol
