// The joystick box's settings as the controller keeps them, without the
// window: what the joystick-box window reads when it opens, the ordered
// writes of its Apply, a direction box and the solution switch, and the
// restart that makes a new solution take effect.
//
// Everything lives in controller parameters: the sleep time (P46), the
// non-linearity (P47), the power scheme (P55), the solution (P64), and per
// stick axis X, Y, Z the converter range (k24..k26), the direction (k27) and
// the dead band (k28, read from X only, written to all three). Every write
// goes out whatever the ones before returned; the failures are noted for the
// window to tell after its store. A value the window could not read is
// written only once the engineer has given it. Plain functions over the Controller port;
// the caller's thread (the window's).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tunewright/controller.h"
#include "tunewright/login.h"
#include "tunewright/param_access.h"
#include "tunewright/value_range.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

inline constexpr int kStickAxes = 3;  // X, Y, Z

// What the window's fields accept.
inline constexpr IntRange kDeadBandRange{1, 30};
inline constexpr IntRange kNonLinearityRange{1, 10};
// Whole seconds of the sleep time.
inline constexpr IntRange kSleepSecondsRange{30, 2100000};

// The stick's converter range of one axis (10-bit raw values).
struct AxisRange {
  std::int32_t maximum = 0;
  std::int32_t minimum = 0;
  std::int32_t centre = 0;

  friend bool operator==(const AxisRange&, const AxisRange&) = default;
};
// X, Y, Z.
using CalibrationValues = std::array<AxisRange, kStickAxes>;

// The window's members, with their values before the controller is read.
struct JoystickSettings {
  std::array<std::int32_t, kStickAxes> direction{1, 1, 1};  // 1 normal, -1 reversed
  std::int32_t dead_band = 10;                              // percent
  std::int32_t solution_index = 0;                          // P64 - 6; negative: no solution radio
  std::int32_t non_linearity = 3;
  float sleep_seconds = 0.0f;
  std::int32_t power_scheme = 0;  // 0 manual, 1 automatic, 2 automatic once
};

// A value whose read failed keeps its initial one above and is listed in
// failed: the window shows it empty and never writes it back untyped.
struct LoadedJoystick {
  JoystickSettings settings;
  CalibrationValues calibration{};
  std::optional<std::int32_t> sleep_ms;  // P46 as read
  UnreadParams failed;
};

// The solution radio P64 selects: P64 - 6 while that is at most 3 (a P64
// below 6 gives a negative index: no radio), else the first.
std::int32_t solution_index_of(std::int32_t p64);
// P64 of a solution radio.
constexpr std::int32_t solution_p64(std::int32_t index) { return index + 6; }
// The restart byte of a solution: 1 for the Pavik boxes (P64 8 and 9).
constexpr std::uint8_t restart_mode_of(std::int32_t index) { return solution_p64(index) >= 8 ? 1 : 0; }
// Only the two Pavik boxes have a power scheme.
constexpr bool has_power_scheme(std::int32_t index) { return index == 2 || index == 3; }

// The reads of the window's start, in the window's order.
LoadedJoystick load_joystick(Controller& controller);
// The parameters whose shown values Apply writes and the engineer can give:
// the sleep time, the dead band's source (X), the three directions and the
// power scheme. (The non-linearity's field is hidden: not read, it is left
// out of the writes, as P55 is while the solution is unknown.)
std::vector<int> apply_sources();

// The window sends these with write_guarded (login.h).
// Apply: P46 (the sleep time in whole ms, or the word as loaded while the
// field still shows it), then for X, Y, Z the direction and the dead band,
// then P47, then P55 for the Pavik boxes only.
std::vector<ParamWrite> apply_writes(const JoystickSettings& settings,
                                     std::optional<std::int32_t> sleep_ms_as_loaded = std::nullopt);
// A direction box: that axis's k27.
ParamWrite direction_write(int axis, std::int32_t direction);

// The solution switch up to its store: the joystick off, authenticate, P64.
WriteOutcome write_solution(Controller& controller, std::int32_t password, std::int32_t index);
// CMD_RESTART with the solution's restart byte; the controller does not answer.
void restart_controller(Controller& controller, std::uint8_t mode);

}  // namespace tunewright
