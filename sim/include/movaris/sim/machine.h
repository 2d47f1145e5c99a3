// The machine behind the simulated controller: what the controller cannot
// know and the tuning guide has to find out (wiring, switches, true scale and
// drive ratios, where the reference mark sits). Lengths are millimetres along
// each axis's own travel, in the machine's frame; the controller sees them only
// through its scale counts, command pulses and limit inputs.
//
// Plain data: a test builds one (default_machine() and edits), hands it to the
// server (ServerOptions::machine) or changes Model::machine under with_model;
// movaris-sim reads one from a machine file (machine_file.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace movaris::sim {

enum class SwitchType : std::uint8_t { normally_open, normally_closed };

// A scale that is fitted counts; a dead one never counts (nor gives its
// reference mark); none reads 0 whatever the axis does.
enum class ScaleKind : std::uint8_t { fitted, dead, none };

struct LimitSwitch {
  bool fitted = true;  // a missing switch leaves its input circuit open
  // The positive switch is pressed at and above this position, the negative
  // one at and below it.
  double trigger = 0.0;
  SwitchType type = SwitchType::normally_closed;
};

struct AxisMachine {
  double hard_min = 0.0;  // mechanical stops: the axis never passes them
  double hard_max = 0.0;
  LimitSwitch negative;
  LimitSwitch positive;
  bool switches_swapped = false;  // the positive switch on the negative input and back
  int motor_sign = 1;             // -1: the motor turns the other way for the same pulses
  int scale_sign = 1;             // -1: the scale counts the other way
  ScaleKind scale = ScaleKind::fitted;
  double resolution = 0.0005;     // mm per scale count
  double pulses_per_mm = 1000.0;  // command pulses per mm of travel
  std::optional<double> reference_mark;
  double drive_lag = 0.004;  // s: the drive follows the pulse rate with this time constant
  double start = 0.0;        // position at power-up
};

struct Machine {
  std::array<AxisMachine, 4> axes;  // X, Y, Z, U
  bool probe_fitted = false;
  bool joystick_box_fitted = true;
  std::uint16_t joystick_supply = 900;  // converter value of the box's supply voltage
};

// A 300 x 200 x 150 mm machine (0..travel usable, a normally closed switch
// 1 mm beyond each end, the hard stops 5 mm further), reference marks 10 mm
// below the positive ends, scales and motors wired the way the factory
// parameters expect; U a stepper zoom of 12 detent steps between its
// switches, without a scale. Power-up in mid travel.
Machine default_machine();

// Empty when the machine can be simulated, else the first problem, naming
// the machine-file key: "[X] HardMin: must lie below HardMax".
std::string check_machine(const Machine& machine);

inline constexpr std::array<const char*, 4> kAxisNames = {"X", "Y", "Z", "U"};

}  // namespace movaris::sim
