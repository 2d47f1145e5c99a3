#include "tunewright/tuning/axis_setup.h"

#include <algorithm>
#include <bit>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

int driver_current_index(std::int32_t code) {
  const auto found = std::find(kDriverCurrentCodes.begin(), kDriverCurrentCodes.end(), code);
  return found == kDriverCurrentCodes.end() ? kDefaultDriverCurrentIndex
                                            : static_cast<int>(found - kDriverCurrentCodes.begin());
}

namespace {

// The reads of one load, each kept with its word.
class Reader {
 public:
  Reader(Controller& controller, AxisSetupLoad& load) : controller_(controller), load_(load) {}

  std::uint32_t word(int number) {
    std::uint32_t value = 0;
    if (read_param_u32(controller_, number, &value) != 0) {
      load_.complete = false;
      load_.words.erase(number);
    } else {
      load_.words[number] = value;
    }
    return value;
  }
  float f32(int number) { return std::bit_cast<float>(word(number)); }
  std::int32_t i32(int number) { return static_cast<std::int32_t>(word(number)); }
  // A value the page shows in place of what was read: its word no longer
  // describes the page.
  void replaced(int number) { load_.words.erase(number); }

 private:
  Controller& controller_;
  AxisSetupLoad& load_;
};

void load_linear_axis(Reader& read, AxisSetup& v) {
  const auto k = [&v](int offset) { return proto::axis_param(v.axis, offset); };
  v.resolution = read.f32(k(proto::axis_offset::kResolution));
  v.max_speed = read.f32(k(proto::axis_offset::kMaxSpeed));
  v.acceleration_time = v.max_speed / read.f32(k(proto::axis_offset::kAcceleration));
  v.decel_distance = read.f32(k(proto::axis_offset::kDecelDistance));
  v.mapping_factor = v.resolution * read.f32(k(proto::axis_offset::kMappingFactor));
  v.diagnosis_speed = read.f32(k(proto::axis_offset::kDiagnosisSpeed));
  v.positive_soft_limit = static_cast<float>(read.i32(k(proto::axis_offset::kSoftLimitPositive))) * v.resolution;
  v.negative_soft_limit = static_cast<float>(read.i32(k(proto::axis_offset::kSoftLimitNegative))) * v.resolution;
  v.follow_error_limit = read.f32(k(proto::axis_offset::kFollowingErrorLimit));
  v.short_move_acceleration = read.i32(k(proto::axis_offset::kShortMoveFloor));
  v.loop_mode = read.i32(k(proto::axis_offset::kLoopMode));
  v.homing_direction = read.i32(k(proto::axis_offset::kHomingDirection));
  v.homing_signal = read.i32(k(proto::axis_offset::kHomingSignal));
  v.homing_speed = read.f32(k(proto::axis_offset::kHomingSpeed));
  v.home_offset = static_cast<float>(read.i32(k(proto::axis_offset::kHomeOffset))) * v.resolution;
  v.home_preset = static_cast<float>(read.i32(k(proto::axis_offset::kHomePreset))) * v.resolution;
  v.command_format = read.i32(k(proto::axis_offset::kCommandFormat));
  // The feedback choice of X stands for all three linear axes.
  v.feedback_display = read.i32(proto::axis_param(kAxisX, proto::axis_offset::kFeedback)) == -1 ? 1 : 0;
  v.scale_direction = read.i32(k(proto::axis_offset::kScaleDirection));
  v.limit_polarity = read.i32(k(proto::axis_offset::kLimitPolarity));
  v.motor_direction = read.i32(k(proto::axis_offset::kMotorDirection));
}

void load_u_axis(Reader& read, AxisSetup& v) {
  const auto k = [](int offset) { return proto::axis_param(kAxisU, offset); };
  v.resolution = read.f32(k(proto::axis_offset::kResolution));
  v.u_unit = read.i32(proto::param::kUAxisUnits);
  v.max_speed = read.f32(k(proto::axis_offset::kMaxSpeed));
  if (v.u_unit == -1) {
    // No unit configured yet: a stepper in steps at a safe speed.
    v.u_unit = kUnitSteps;
    v.resolution = 0.001f;
    v.max_speed = 2.0f;
    read.replaced(proto::param::kUAxisUnits);
    read.replaced(k(proto::axis_offset::kResolution));
    read.replaced(k(proto::axis_offset::kMaxSpeed));
  }
  v.homing_direction = read.i32(k(proto::axis_offset::kHomingDirection));
  v.homing_speed = read.f32(k(proto::axis_offset::kHomingSpeed));
  v.acceleration_time = v.max_speed / read.f32(k(proto::axis_offset::kAcceleration));
  // Read in either unit: Apply writes P48 back, so it must hold what the
  // controller holds even while the steps are hidden.
  v.u_steps = read.i32(proto::param::kUSteps);
  if (v.u_unit == kUnitPulses) {
    v.max_speed /= v.resolution;
    v.homing_speed /= v.resolution;
  } else {
    v.mapping_factor = v.resolution * read.f32(k(proto::axis_offset::kMappingFactor));
  }
  v.u_motor_direction = read.i32(k(proto::axis_offset::kMotorDirection)) == 1;
}

void load_globals(Reader& read, AxisSetup& v) {
  v.light_solution = read.i32(proto::param::kLightSolution);
  v.driver_current = driver_current_index(read.i32(proto::param::kDriverCurrent));
  v.touch_search_speed = read.f32(proto::param::kTouchSearchSpeed);
  v.touch_comeback_speed = read.f32(proto::param::kTouchComebackSpeed);
  v.joystick_comeback_speed = read.f32(proto::param::kJoystickComebackSpeed);
  v.joystick_comeback_distance = read.f32(proto::param::kJoystickComebackDistance);
  v.probe_push_depth = read.f32(proto::param::kProbePushDepth);
  v.inposition_time = read.f32(proto::param::kInposTime);
  v.jog_acceleration = read.i32(proto::param::kJogAcceleration);
  v.joystick_acceleration = read.i32(proto::param::kJoystickAcceleration);
  v.realtime_closed_loop = read.i32(proto::param::kRealtimeClosedLoop) == 1;
  v.trace_log = read.i32(proto::param::kTraceSwitch) == 1;
}

}  // namespace

std::int32_t toggled_limit_polarity(std::int32_t word, std::int32_t bit) {
  return (word & bit) != 0 ? (word & (0xFFFF & ~bit)) : (word | bit);
}

AxisSetupLoad load_axis_setup(Controller& controller, const AxisSetup& before) {
  AxisSetupLoad load;
  load.values = before;
  AxisSetup& v = load.values;
  Reader read(controller, load);

  std::array<double, 4> windows{};
  if (controller.get_inposition_precision(windows.data()) != 0) load.complete = false;
  if (v.axis >= 0 && v.axis < 4) v.inposition_window = static_cast<float>(windows[static_cast<std::size_t>(v.axis)]);

  if (v.axis == kAxisU)
    load_u_axis(read, v);
  else
    load_linear_axis(read, v);
  load_globals(read, v);

  if (v.axis != kAxisU && v.loop_mode > kLastLoopMode) {
    load.refused_loop_mode = v.loop_mode;
    v.loop_mode = -1;
  }
  return load;
}

}  // namespace tunewright
