// The codes the simulated controller reports with CMD_READ_LAST_ERROR (0: no
// error). An error stays pending (MotionFlags bit 1) until CMD_CLEAR_AXIS
// clears it; a cause that still stands (an emergency stop pressed, an axis
// still in following error) is reported again at once. Per-axis codes add the
// axis index (0 X .. 3 U) to their base.
#pragma once

#include <cstdint>

namespace movaris::sim {

enum LastError : std::uint16_t {
  ERROR_NONE = 0,
  ERROR_EMERGENCY_STOP = 1,      // the machine's emergency stop was pressed
  ERROR_BOX_EMERGENCY_STOP = 2,  // the emergency-stop key of the joystick box was pressed
  ERROR_FOLLOWING = 10,          // 10..13: following error beyond k18; the axis stopped
  ERROR_LIMIT_HIT = 20,          // 20..23: a limit switch stopped a move or a ramp test
  ERROR_MOTION_REFUSED = 30,   // 30..33: a move beyond a soft limit, into an active limit or while stopped by an error
  ERROR_HOMING_LIMIT = 40,     // 40..43: a limit switch came before the reference mark
  ERROR_HOMING_TIME_OUT = 50,  // 50..53: the homing searched longer than P89
};

constexpr std::uint16_t axis_error(LastError base, int axis) { return static_cast<std::uint16_t>(base + axis); }

}  // namespace movaris::sim
