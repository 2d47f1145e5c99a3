// The demo window's motion arithmetic and the calls of its motion buttons,
// without the window: speed ratio, jog speeds from the maximum speeds, the
// U axis's units, the four-axis stop and the coordinated moves. Every call
// goes through the Controller given; user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tunewright/axis_claims.h"
#include "tunewright/controller.h"
#include "tunewright/param_access.h"

namespace tunewright {

using AxisValues = std::array<double, 4>;

// Slider 1317 runs from 50 to 1000; the ratio is a thousandth of it.
inline constexpr int kRatioSliderMin = 50;
inline constexpr int kRatioSliderMax = 1000;
inline constexpr int kRatioSliderStart = 500;
double speed_ratio_of(int slider_position);

// movaris_get_max_speed; a value that is not a finite number reads as 0, so
// it never becomes a speed.
AxisValues read_max_speeds(Controller& controller);

// The jog speed the refresh gives an axis: its maximum speed below 50, else
// half of it.
double jog_speed_from_max(double max_speed);

// The U axis's units: P49 (0: pulses), its resolution P400 and mapping
// factor P403.
struct UUnits {
  std::int32_t mode = 0;
  float resolution = 0.0f;
  float mapping = 0.0f;

  bool in_pulses() const { return mode == 0; }
  // P432 / P400 (float division); nothing when that is no finite number.
  std::optional<float> homing_speed_in_pulses(float homing_speed) const;
  // U jog speed / P400 + 0.5, truncated; nothing when that is no finite
  // number that an int holds.
  std::optional<double> jog_speed_in_pulses(double jog_speed) const;
  // What the U jog button gets of the U jog field: a thousandth in pulses.
  double jog_speed_for_button(double field) const { return in_pulses() ? field * 0.001 : field; }
  // Command counts per second shown as the U speed: divided by P403 unless
  // in pulses; nothing when that is no finite number.
  std::optional<double> shown_speed(double counts_per_second) const;
};

// A float parameter; 0 when it holds no finite number, nothing when the read
// failed.
Read<float> read_finite_f32(Controller& controller, int number);

// Reads P400, P403, P49; only the units are shown from them, so a failed read
// counts as 0 (pulses, values left unconverted) and is listed in *failed.
UUnits read_u_units(Controller& controller, UnreadParams* failed = nullptr);

// One motion call and its result, for the status line, with what it set
// moving: the axes (bit a) and the speed asked for.
struct CallResult {
  int result = 0;
  std::string_view call;
  unsigned axes = 0;
  double speed = 0.0;
};

struct AxisSelection {
  bool x = false, y = false, z = false;
  bool any() const { return x || y || z; }
};

// A motion of the demo window: the axes it moves claimed first
// (axis_claims.h); refused, nothing is sent. The claim holds every axis
// asked for; the window hands each call's axes on to the poll's watch.
struct MotionStart {
  std::optional<ClaimRefusal> refused;
  std::vector<CallResult> calls;
  MotionClaim claim;
};

// movaris_go_home(axis, speed).
MotionStart start_homing(Controller& controller, int axis, double speed);
// movaris_single_move_to(axis, speed, target).
MotionStart start_point_move(Controller& controller, int axis, double speed, double target);
// The coordinated move to a position set: X, Y and Z together at ratio x the
// length of their maximum-speed vector (sum and root as 32-bit floats), X and
// Y likewise, any other choice axis by axis at full maximum speed. Nothing
// is sent when no axis is selected.
MotionStart coordinated_move(Controller& controller, AxisSelection selection, const AxisValues& positions,
                             const AxisValues& max_speeds, double ratio);

}  // namespace tunewright
