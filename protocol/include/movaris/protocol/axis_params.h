// The controller's per-axis parameter blocks: axis a (0 X, 1 Y, 2 Z, 3 U)
// owns P(100(a+1)+k), k = 0..99. The offsets the system itself uses are named
// here once, for the library, the simulator and the program alike.
#pragma once

namespace movaris::protocol {

enum AxisParamOffset : int {
  K_RESOLUTION = 0,            // mm per scale count (float)
  K_SCALE_DIRECTION = 1,       // 0 or 1: the sense the scale counts in
  K_HOMING_DIRECTION = 2,      // 1: the positive limit first, otherwise the negative one
  K_MAPPING_FACTOR = 3,        // scale mapping factor (float)
  K_ACCELERATION = 4,          // float
  K_MAX_SPEED = 6,             // mm/s (float)
  K_COMMAND_FORMAT = 8,        // 0 direction and pulse, 1 two pulse trains
  K_MOTOR_DIRECTION = 9,       // 1 or -1
  K_SHORT_MOVE_FLOOR = 16,     // short-move speed floor, percent of the maximum speed
  K_LOOP_MODE = 17,            // 0 open loop, 1 closed over the scale, 2 closed in real time
  K_FOLLOW_ERROR_LIMIT = 18,   // float
  K_INPOS_WINDOW = 23,         // in-position window, mm (float)
  K_HOMING_SPEED = 32,         // float
  K_LIMIT_POLARITY = 34,       // limit-switch polarity: bit 0 positive, bit 1 negative
  K_DECEL_DISTANCE = 35,       // mm (float)
  K_SOFT_LIMIT_POSITIVE = 36,  // counts
  K_SOFT_LIMIT_NEGATIVE = 37,  // counts
  K_HOME_OFFSET = 38,          // counts
  K_HOME_PRESET = 39,          // counts
  K_DIAGNOSIS_SPEED = 41,      // mm/s (float)
  K_FEEDBACK = 45,             // scale or encoder feedback
  K_HOMING_SIGNAL = 70,        // 0 the scale's reference mark, 1 the limit switch
  K_BACKLASH = 73,             // mm (float)
};

inline constexpr int kAxisParamBlocks = 4;

constexpr int axis_param(int axis, int offset) { return 100 * (axis + 1) + offset; }

// Whether P<number> is offset k of one of the four axis blocks (P100..P499).
constexpr bool is_axis_param(int number, int offset) {
  return number >= axis_param(0, 0) && number < axis_param(kAxisParamBlocks, 0) && number % 100 == offset;
}

}  // namespace movaris::protocol
