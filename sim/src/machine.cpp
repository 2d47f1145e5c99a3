/*
 * Builds the default four-axis machine and checks a Machine for values out of range. X, Y and Z
 * are linear axes of 300, 200 and 150 mm with their reference marks 10 mm short of the far end; U
 * is a short axis with no scale. check_machine returns the first problem it finds as "[axis] Key:
 * message", or an empty string when every check passes.
 */
#include "movaris/sim/machine.h"

#include <cmath>

namespace movaris::sim {

namespace {

// Positions 0..travel usable, the switches a millimetre beyond, the stops
// five millimetres beyond the switches.
AxisMachine linear_axis(double travel, double reference_mark) {
  AxisMachine a;
  a.hard_min = -6.0;
  // For a travel of 300: switches at -1 and 301, hard stops at -6 and 306, and a start at 150.
  a.hard_max = travel + 6.0;
  a.negative = {true, -1.0, SwitchType::normally_closed};
  a.positive = {true, travel + 1.0, SwitchType::normally_closed};
  a.reference_mark = reference_mark;
  a.start = travel / 2;
  return a;
}

// The axis index must be 0..3, as kAxisNames is indexed with it directly.
std::string problem(int axis, const char* key, const char* what) {
  return std::string("[") + kAxisNames[static_cast<std::size_t>(axis)] + "] " + key + ": " + what;
}

}  // namespace

Machine default_machine() {
  Machine m;
  m.axes[0] = linear_axis(300.0, 290.0);
  m.axes[1] = linear_axis(200.0, 190.0);
  m.axes[2] = linear_axis(150.0, 140.0);
  // U fields not set here, such as the motor and scale signs, keep AxisMachine's defaults.
  AxisMachine& u = m.axes[3];
  u.hard_min = -2.0;
  u.hard_max = 14.0;
  u.negative = {true, 0.0, SwitchType::normally_closed};
  u.positive = {true, 12.0, SwitchType::normally_closed};
  u.scale = ScaleKind::none;
  u.resolution = 0.001;
  u.pulses_per_mm = 1.0;  // one pulse per detent step
  u.drive_lag = 0.0;      // a stepper follows its pulses
  u.start = 6.0;
  return m;
}

std::string check_machine(const Machine& machine) {
  // Far beyond any machine, and small enough that counts and pulses stay in range.
  constexpr double kReach = 1e6;
  const auto finite = [](double v) { return std::isfinite(v) && std::fabs(v) <= kReach; };
  // The checks run in a fixed order and return at the first failure, so one call reports one
  // problem.
  for (int i = 0; i < 4; ++i) {
    const AxisMachine& a = machine.axes[static_cast<std::size_t>(i)];
    if (!finite(a.hard_min)) return problem(i, "HardMin", "must be a number within +-1000000");
    if (!finite(a.hard_max)) return problem(i, "HardMax", "must be a number within +-1000000");
    // Written as a negation, so equal limits fail as well.
    if (!(a.hard_min < a.hard_max)) return problem(i, "HardMin", "must lie below HardMax");
    if (!finite(a.negative.trigger)) return problem(i, "NegativeSwitch", "must be a number within +-1000000");
    if (!finite(a.positive.trigger)) return problem(i, "PositiveSwitch", "must be a number within +-1000000");
    if (a.motor_sign != 1 && a.motor_sign != -1) return problem(i, "MotorSign", "must be 1 or -1");
    if (a.scale_sign != 1 && a.scale_sign != -1) return problem(i, "ScaleSign", "must be 1 or -1");
    // The negated range form also fails for NaN, which compares false to everything.
    if (!(a.resolution >= 1e-9 && a.resolution <= 1.0)) return problem(i, "Resolution", "must lie in 1e-9..1");
    if (!(a.pulses_per_mm >= 1e-3 && a.pulses_per_mm <= 1e6))
      return problem(i, "PulsesPerMm", "must lie in 0.001..1000000");
    if (a.reference_mark && !finite(*a.reference_mark))
      return problem(i, "ReferenceMark", "must be a number within +-1000000, or none");
    if (!(a.drive_lag >= 0.0 && a.drive_lag <= 1.0)) return problem(i, "DriveLag", "must lie in 0..1");
    if (!(a.start >= a.hard_min && a.start <= a.hard_max))
      return problem(i, "Start", "must lie within HardMin..HardMax");
  }
  // The supply is unsigned, so only the upper bound can fail.
  if (machine.joystick_supply > 1023) return "[Machine] JoystickSupply: must lie in 0..1023";
  return {};
}

}  // namespace movaris::sim
