/*
 * Turns a jog mode number into an axis or lift jog and sends it to the controller. jog_action does
 * the mapping: modes -1 to 14 form four groups of four (axes Z, Y, X, U; each slow +, fast +, slow
 * -, fast -), modes 15 to 18 are lift speeds, and any other mode gives no action. jog_press sends
 * the action, and jog_release stops the axis jog and the lift together.
 */
#include "tunewright/demo/jog.h"

#include <algorithm>
#include <cmath>

#include "movaris/protocol/controller_params.h"
#include "tunewright/accessory_commands.h"

namespace tunewright {

namespace {

using movaris::protocol::kAxisU;
using movaris::protocol::kAxisX;
using movaris::protocol::kAxisY;
using movaris::protocol::kAxisZ;

// X, Y and Z have their own speeds; every other axis number takes the U speed.
double axis_speed(const JogSpeeds& speeds, int axis) {
  switch (axis) {
    case kAxisX:
      return speeds.x;
    case kAxisY:
      return speeds.y;
    case kAxisZ:
      return speeds.z;
    default:
      return speeds.u;
  }
}

int truncated_lift_speed(double speed) {
  // The lift clamps to its range anyway; clamping first keeps the conversion
  // defined for any value.
  if (!std::isfinite(speed)) return 0;
  // For example, an infinite speed returns 0 above, while 1e12 becomes kLiftSpeedMax before the
  // cast, which then truncates towards zero.
  return static_cast<int>(std::clamp(speed, static_cast<double>(-kLiftSpeedMax), static_cast<double>(kLiftSpeedMax)));
}

}  // namespace

JogAction jog_action(int mode, const JogSpeeds& speeds) {
  JogAction action;
  if (mode >= -1 && mode <= 14) {
    constexpr int kGroupAxis[4] = {kAxisZ, kAxisY, kAxisX, kAxisU};
    // Mode 5 gives group 6/4 = 1, which is Y, and kind 6%4 = 2, which is slow minus: speed v/10,
    // negative. Mode -1 gives group 0 (Z) and kind 0 (slow plus).
    const int group = (mode + 1) / 4;
    const int kind = (mode + 1) % 4;  // slow +, fast +, slow -, fast -
    const double v = axis_speed(speeds, kGroupAxis[group]);
    const double s = kind % 2 == 0 ? v / 10 : v;
    action.kind = JogAction::Kind::axis;
    action.axis = kGroupAxis[group];
    action.start_speed = s;
    // The start speed is always the magnitude; only kinds 2 and 3 turn the final speed negative.
    action.speed = kind < 2 ? s : -s;
  } else if (mode >= 15 && mode <= 18) {
    const double l = speeds.lift;
    // Modes 15 to 18 give l/5, l, -l/5 and -l.
    const double lift[4] = {l / 5, l, l / -5, -l};
    action.kind = JogAction::Kind::lift;
    action.lift_speed = truncated_lift_speed(lift[mode - 15]);
  }
  return action;
}

void jog_press(Controller& controller, int mode, const JogSpeeds& speeds) {
  const JogAction action = jog_action(mode, speeds);
  switch (action.kind) {
    case JogAction::Kind::axis:
      // The jog starts at the unsigned speed, and change_speed then sets the signed one, which
      // carries the direction.
      controller.jog_start(action.axis, action.start_speed);
      controller.change_speed(action.axis, action.speed);
      break;
    case JogAction::Kind::lift:
      lift_jog(controller, action.lift_speed);
      break;
    case JogAction::Kind::none:
      break;
  }
}

void jog_release(Controller& controller) {
  controller.jog_stop();
  // The lift is stopped even when an axis was jogged.
  lift_jog(controller, 0);
}

}  // namespace tunewright
