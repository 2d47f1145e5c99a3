// The tuning guide's axis set-up values and how they come from the controller.
//
// AxisSetup holds what the axis set-up page shows: the parameters of one axis
// (X, Y and Z as linear axes with a scale, U as a stepper configured by its
// unit) and the controller's global options. load_axis_setup reads them for
// the selected axis and keeps every word it read, so the apply sequence can
// write back exactly what the engineer did not change, and which values no
// read gave. Window-less; called on
// the user-interface thread through the page's Controller.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "movaris/protocol/controller_params.h"
#include "tunewright/controller.h"
#include "tunewright/param_access.h"

namespace tunewright {

using movaris::protocol::kAxisU;
using movaris::protocol::kAxisX;

// U unit (P49): the speeds of U are shown in command pulses or detent steps.
inline constexpr std::int32_t kUnitPulses = 0;
inline constexpr std::int32_t kUnitSteps = 1;

// The driver-current list shows these P35 codes (0.08 A .. 1.15 A); a code
// that is none of them shows as the entry at kDefaultDriverCurrentIndex.
inline constexpr std::array<std::int32_t, 6> kDriverCurrentCodes{1, 2, 4, 6, 10, 15};
inline constexpr int kDefaultDriverCurrentIndex = 2;
int driver_current_index(std::int32_t code);

// The limit polarity word (k34) with the bit of one limit input turned
// round; clearing a bit keeps the low 16 bits only, as the controller's word
// has.
std::int32_t toggled_limit_polarity(std::int32_t word, std::int32_t bit);

// Loop modes the page offers as radio buttons; above kLastLoopMode is refused
// at load.
inline constexpr std::int32_t kLastLoopMode = 2;

// The page's members, with the values the page starts with.
struct AxisSetup {
  std::int32_t axis = kAxisX;  // 0 X, 1 Y, 2 Z, 3 U

  // The axis (k = offset in its parameter block).
  float resolution = 0.001f;                 // k0, mm per count
  float max_speed = 50.0f;                   // k6, mm/s (U in pulses unit: pulses/s)
  float acceleration_time = 0.35f;           // max_speed / k4, s
  float decel_distance = 3.0f;               // k35, mm
  float mapping_factor = 1.01f;              // k3 x resolution
  float diagnosis_speed = 15.0f;             // k41, mm/s
  float positive_soft_limit = 10000;         // k36 x resolution, mm
  float negative_soft_limit = -10000;        // k37 x resolution, mm
  double follow_error_limit = 5.0;           // k18
  float inposition_window = 0.005f;          // k23, mm (from the library's cache)
  std::int32_t loop_mode = -1;               // k17; -1 none selected
  std::int32_t command_format = 0;           // k8
  std::int32_t homing_direction = 1;         // k2
  std::int32_t homing_signal = 0;            // k70
  float homing_speed = 0;                    // k32 (U in pulses unit: pulses/s)
  float home_offset = 0;                     // k38 x resolution, mm
  float home_preset = 0;                     // k39 x resolution, mm
  std::int32_t short_move_acceleration = 0;  // k16, the slider
  std::int32_t feedback_display = 0;         // 1 when P145 = -1
  std::int32_t scale_direction = 0;          // k1
  std::int32_t limit_polarity = 3;           // k34
  std::int32_t motor_direction = 0;          // k9

  // U.
  std::int32_t u_unit = -1;        // P49
  std::int32_t u_steps = 12;       // P48
  bool u_motor_direction = false;  // P409 = 1

  // Global options.
  std::int32_t light_solution = 0;          // P63, list index
  int driver_current = 0;                   // list index into kDriverCurrentCodes
  float touch_search_speed = 6.0f;          // P81
  float touch_comeback_speed = 20.0f;       // P82
  float joystick_comeback_speed = 20.0f;    // P86
  float joystick_comeback_distance = 5.0f;  // P87
  float probe_push_depth = 0.12f;           // P80
  float inposition_time = 0.1f;             // P33, s
  std::int32_t jog_acceleration = 0;        // P44
  std::int32_t joystick_acceleration = 0;   // P1933
  bool realtime_closed_loop = false;        // P59 = 1
  bool trace_log = false;                   // P94 = 1
};

// A value of the page, for telling which ones a load could not give.
using AxisMember = std::variant<float AxisSetup::*, double AxisSetup::*, std::int32_t AxisSetup::*, bool AxisSetup::*>;

struct AxisSetupLoad {
  AxisSetup values;  // as the page shows them after the load
  // Every parameter whose word the values above were taken from, as read.
  std::map<int, std::uint32_t> words;
  bool complete = true;  // every read succeeded
  // The reads that failed, and the values that came from them (each keeps
  // what it held before the load; the page shows it as missing).
  UnreadParams failed;
  std::vector<AxisMember> missing;
  // movaris_get_inposition_precision's result when it failed.
  int precision_result = 0;
  // k17 as read when it was above kLastLoopMode (values.loop_mode is then -1).
  std::optional<std::int32_t> refused_loop_mode;

  bool is_missing(const AxisMember& member) const;
};

// Reads the parameters of axis before.axis and the global ones into a copy of
// before (the values a load does not read stay as they were). For U with no
// unit configured (P49 = -1) the steps unit, resolution 0.001 and maximum
// speed 2.0 stand in for what was read.
AxisSetupLoad load_axis_setup(Controller& controller, const AxisSetup& before);

}  // namespace tunewright
