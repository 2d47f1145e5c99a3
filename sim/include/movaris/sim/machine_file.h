// The machine file of movaris-sim (--machine FILE): the machine of machine.h
// as an INI file with the profile-file rules of settings.h. Every key must be
// there; a missing or unknown key, a value that is not what its key takes,
// or a machine that cannot be (HardMin not below HardMax ...) ends the load
// with a message naming the section and the key.
//
//   [Machine]  Probe = 0|1, JoystickBox = 0|1, JoystickSupply = 0..1023
//   [X] [Y] [Z] [U], each:
//     HardMin, HardMax                  mm, the mechanical stops
//     NegativeSwitch, PositiveSwitch    mm where the switch is pressed, or none
//     NegativeSwitchType, PositiveSwitchType   NO or NC
//     SwitchesSwapped                   0|1: positive switch on the negative input
//     MotorSign, ScaleSign              1|-1: the wiring
//     Scale                             fitted, dead or none
//     Resolution                        mm per scale count
//     PulsesPerMm                       command pulses per mm of travel
//     ReferenceMark                     mm, or none
//     DriveLag                          s, the drive's time constant
//     Start                             mm at power-up
#pragma once

#include <string>

#include "movaris/sim/machine.h"
#include "movaris/sim/settings.h"

namespace movaris::sim {

// Throws std::runtime_error "FILE: [X] HardMin: not a number" and the like.
Machine read_machine_file(const std::string& path);
Machine machine_from_ini(const IniData& ini);

}  // namespace movaris::sim
