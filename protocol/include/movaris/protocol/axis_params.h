// The controller's per-axis parameter blocks: axis a (0 X, 1 Y, 2 Z, 3 U)
// owns P(100(a+1)+k), k = 0..99. The offsets the system itself uses are named
// here once, for the library, the simulator and the program alike.
#pragma once

namespace movaris::protocol {

enum AxisParamOffset : int {
  K_RESOLUTION = 0,            // mm per scale count (float)
  K_MAPPING_FACTOR = 3,        // scale mapping factor (float)
  K_ACCELERATION = 4,          // float
  K_MAX_SPEED = 6,             // mm/s (float)
  K_SHORT_MOVE_FLOOR = 16,     // short-move speed floor, percent of the maximum speed
  K_INPOS_WINDOW = 23,         // in-position window, mm (float)
  K_JOYSTICK_HIGH_SPEED = 29,  // joystick high speed, mm/s (float)
  K_JOYSTICK_LOW_SPEED = 30,   // joystick low speed, mm/s (float)
  K_HOMING_SPEED = 32,         // float
  K_SOFT_LIMIT_POSITIVE = 36,  // counts
  K_SOFT_LIMIT_NEGATIVE = 37,  // counts
};

inline constexpr int kAxisParamBlocks = 4;

constexpr int axis_param(int axis, int offset) { return 100 * (axis + 1) + offset; }

// Whether P<number> is offset k of one of the four axis blocks (P100..P499).
constexpr bool is_axis_param(int number, int offset) {
  return number >= axis_param(0, 0) && number < axis_param(kAxisParamBlocks, 0) && number % 100 == offset;
}

}  // namespace movaris::protocol
