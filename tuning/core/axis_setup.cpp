/*
 * Builds an AxisSetupLoad from the controller's parameters, starting from the caller's previous
 * AxisSetup so a value that cannot be read keeps its earlier setting. Each read goes through a
 * Reader, which keeps each raw word by parameter number, notes failures and clears complete.
 * Derived values such as times and lengths combine two reads and become missing when either fails.
 * The in-position windows come first, then the U or linear-axis set, then the globals, and a loop
 * mode above the accepted range is set aside last.
 */
#include "tunewright/tuning/axis_setup.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

// Gives the code's position in kDriverCurrentCodes; a code not in the table falls back to
// kDefaultDriverCurrentIndex instead of failing.
int driver_current_index(std::int32_t code) {
  const auto found = std::find(kDriverCurrentCodes.begin(), kDriverCurrentCodes.end(), code);
  return found == kDriverCurrentCodes.end() ? kDefaultDriverCurrentIndex
                                            : static_cast<int>(found - kDriverCurrentCodes.begin());
}

namespace {

// Both values, or nothing when either is missing.
template <class F, class A, class B>
auto both(const std::optional<A>& a, const std::optional<B>& b, F f) -> std::optional<decltype(f(*a, *b))> {
  if (!a || !b) return std::nullopt;
  return f(*a, *b);
}

// The reads of one load, each kept with its word; a value the reads could
// not give keeps what it held and is noted as missing.
class Reader {
 public:
  Reader(Controller& controller, AxisSetupLoad& load) : controller_(controller), load_(load) {}

  // A failed read also erases any word kept from earlier, so load.words only ever holds words this
  // load actually read.
  std::optional<std::uint32_t> word(int number) {
    const Read<std::uint32_t> read = load_.failed.note(number, read_param_u32(controller_, number));
    if (!read) {
      load_.complete = false;
      load_.words.erase(number);
      return std::nullopt;
    }
    load_.words[number] = *read;
    return *read;
  }
  std::optional<float> f32(int number) {
    const auto w = word(number);
    if (!w) return std::nullopt;
    // Reinterprets the 32 bits as a float rather than converting the number: the parameter holds
    // the float's bit pattern.
    return std::bit_cast<float>(*w);
  }
  std::optional<std::int32_t> i32(int number) {
    const auto w = word(number);
    if (!w) return std::nullopt;
    // Keeps the bits, so a word above the int32 range turns negative, for example 0xFFFFFFFF gives
    // -1.
    return static_cast<std::int32_t>(*w);
  }
  template <class M, class V>
  void set(M AxisSetup::*member, const std::optional<V>& value) {
    // A missing value leaves the member as it was and records the member pointer for is_missing.
    if (value)
      load_.values.*member = static_cast<M>(*value);
    else
      load_.missing.push_back(member);
  }
  // A value the page shows in place of what was read: its word no longer
  // describes the page.
  void replaced(int number) { load_.words.erase(number); }

 private:
  Controller& controller_;
  AxisSetupLoad& load_;
};

// A count turned into a length: 1000 counts at resolution 0.001 give 1.0; empty when either input
// is missing.
std::optional<float> times_count(const std::optional<std::int32_t>& counts, const std::optional<float>& resolution) {
  return both(counts, resolution, [](std::int32_t c, float r) { return static_cast<float>(c) * r; });
}

void load_linear_axis(Reader& read, AxisSetup& v) {
  const auto k = [&v](int offset) { return proto::axis_param(v.axis, offset); };
  // Resolution and max speed are read first because later derived values reuse them.
  const std::optional<float> resolution = read.f32(k(proto::axis_offset::kResolution));
  read.set(&AxisSetup::resolution, resolution);
  const std::optional<float> max_speed = read.f32(k(proto::axis_offset::kMaxSpeed));
  read.set(&AxisSetup::max_speed, max_speed);
  // Shown as a time, maximum speed over the acceleration word: speed 50 with acceleration 500
  // gives 0.1.
  read.set(&AxisSetup::acceleration_time,
           both(max_speed, read.f32(k(proto::axis_offset::kAcceleration)), [](float s, float a) { return s / a; }));
  read.set(&AxisSetup::decel_distance, read.f32(k(proto::axis_offset::kDecelDistance)));
  // Shown scaled by resolution; set_mapping_scale writes a new factor back divided by resolution.
  read.set(&AxisSetup::mapping_factor,
           both(resolution, read.f32(k(proto::axis_offset::kMappingFactor)), [](float r, float m) { return r * m; }));
  read.set(&AxisSetup::diagnosis_speed, read.f32(k(proto::axis_offset::kDiagnosisSpeed)));
  read.set(&AxisSetup::positive_soft_limit,
           times_count(read.i32(k(proto::axis_offset::kSoftLimitPositive)), resolution));
  read.set(&AxisSetup::negative_soft_limit,
           times_count(read.i32(k(proto::axis_offset::kSoftLimitNegative)), resolution));
  read.set(&AxisSetup::follow_error_limit, read.f32(k(proto::axis_offset::kFollowingErrorLimit)));
  read.set(&AxisSetup::short_move_acceleration, read.i32(k(proto::axis_offset::kShortMoveFloor)));
  read.set(&AxisSetup::loop_mode, read.i32(k(proto::axis_offset::kLoopMode)));
  read.set(&AxisSetup::homing_direction, read.i32(k(proto::axis_offset::kHomingDirection)));
  read.set(&AxisSetup::homing_signal, read.i32(k(proto::axis_offset::kHomingSignal)));
  read.set(&AxisSetup::homing_speed, read.f32(k(proto::axis_offset::kHomingSpeed)));
  read.set(&AxisSetup::home_offset, times_count(read.i32(k(proto::axis_offset::kHomeOffset)), resolution));
  read.set(&AxisSetup::home_preset, times_count(read.i32(k(proto::axis_offset::kHomePreset)), resolution));
  read.set(&AxisSetup::command_format, read.i32(k(proto::axis_offset::kCommandFormat)));
  // The feedback choice of X stands for all three linear axes.
  const auto feedback = read.i32(proto::axis_param(kAxisX, proto::axis_offset::kFeedback));
  // A feedback word of -1 shows as 1, any other word as 0.
  read.set(&AxisSetup::feedback_display, feedback ? std::optional(*feedback == -1 ? 1 : 0) : std::nullopt);
  read.set(&AxisSetup::scale_direction, read.i32(k(proto::axis_offset::kScaleDirection)));
  read.set(&AxisSetup::limit_polarity, read.i32(k(proto::axis_offset::kLimitPolarity)));
  read.set(&AxisSetup::motor_direction, read.i32(k(proto::axis_offset::kMotorDirection)));
}

void load_u_axis(Reader& read) {
  const auto k = [](int offset) { return proto::axis_param(kAxisU, offset); };
  std::optional<float> resolution = read.f32(k(proto::axis_offset::kResolution));
  // The unit comes from a global parameter, not from U's own block.
  std::optional<std::int32_t> unit = read.i32(proto::param::kUAxisUnits);
  std::optional<float> max_speed = read.f32(k(proto::axis_offset::kMaxSpeed));
  // An empty optional never equals -1, so a failed unit read does not bring in these defaults.
  if (unit == -1) {
    // No unit configured yet: a stepper in steps at a safe speed.
    unit = kUnitSteps;
    resolution = 0.001f;
    max_speed = 2.0f;
    // The defaults are not what the controller holds, so their raw words are dropped from
    // load.words.
    read.replaced(proto::param::kUAxisUnits);
    read.replaced(k(proto::axis_offset::kResolution));
    read.replaced(k(proto::axis_offset::kMaxSpeed));
  }
  read.set(&AxisSetup::resolution, resolution);
  read.set(&AxisSetup::u_unit, unit);
  read.set(&AxisSetup::homing_direction, read.i32(k(proto::axis_offset::kHomingDirection)));
  std::optional<float> homing_speed = read.f32(k(proto::axis_offset::kHomingSpeed));
  read.set(&AxisSetup::acceleration_time,
           both(max_speed, read.f32(k(proto::axis_offset::kAcceleration)), [](float s, float a) { return s / a; }));
  // Read in either unit: Apply writes P48 back, so it must hold what the
  // controller holds even while the steps are hidden.
  read.set(&AxisSetup::u_steps, read.i32(proto::param::kUSteps));
  // The unit decides how the speeds are shown: without it, they are not.
  const auto in_pulses = [&](float value) { return both(std::optional(value), resolution, std::divides<float>()); };
  if (!unit) {
    // With no unit both speeds are recorded as missing below, keeping their earlier values.
    max_speed.reset();
    homing_speed.reset();
  } else if (*unit == kUnitPulses) {
    max_speed = max_speed ? in_pulses(*max_speed) : std::nullopt;
    homing_speed = homing_speed ? in_pulses(*homing_speed) : std::nullopt;
  } else {
    // The mapping factor is read only in units other than pulses; in pulses it is neither read nor
    // marked missing.
    read.set(&AxisSetup::mapping_factor,
             both(resolution, read.f32(k(proto::axis_offset::kMappingFactor)), [](float r, float m) { return r * m; }));
  }
  read.set(&AxisSetup::max_speed, max_speed);
  read.set(&AxisSetup::homing_speed, homing_speed);
  const auto direction = read.i32(k(proto::axis_offset::kMotorDirection));
  // Only the word 1 counts as true; any other word reads false.
  read.set(&AxisSetup::u_motor_direction, direction ? std::optional(*direction == 1) : std::nullopt);
}

void load_globals(Reader& read) {
  read.set(&AxisSetup::light_solution, read.i32(proto::param::kLightSolution));
  const auto current = read.i32(proto::param::kDriverCurrent);
  // Stored as a table index, not the raw code.
  read.set(&AxisSetup::driver_current, current ? std::optional(driver_current_index(*current)) : std::nullopt);
  read.set(&AxisSetup::touch_search_speed, read.f32(proto::param::kTouchSearchSpeed));
  read.set(&AxisSetup::touch_comeback_speed, read.f32(proto::param::kTouchComebackSpeed));
  read.set(&AxisSetup::joystick_comeback_speed, read.f32(proto::param::kJoystickComebackSpeed));
  read.set(&AxisSetup::joystick_comeback_distance, read.f32(proto::param::kJoystickComebackDistance));
  read.set(&AxisSetup::probe_push_depth, read.f32(proto::param::kProbePushDepth));
  read.set(&AxisSetup::inposition_time, read.f32(proto::param::kInposTime));
  read.set(&AxisSetup::jog_acceleration, read.i32(proto::param::kJogAcceleration));
  read.set(&AxisSetup::joystick_acceleration, read.i32(proto::param::kJoystickAcceleration));
  const auto closed_loop = read.i32(proto::param::kRealtimeClosedLoop);
  read.set(&AxisSetup::realtime_closed_loop, closed_loop ? std::optional(*closed_loop == 1) : std::nullopt);
  const auto trace = read.i32(proto::param::kTraceSwitch);
  read.set(&AxisSetup::trace_log, trace ? std::optional(*trace == 1) : std::nullopt);
}

}  // namespace

// Compares member pointers by a linear scan of the missing list.
bool AxisSetupLoad::is_missing(const AxisMember& member) const {
  return std::find(missing.begin(), missing.end(), member) != missing.end();
}

std::int32_t toggled_limit_polarity(std::int32_t word, std::int32_t bit) {
  // Clears the bit when set, also masking the word to 16 bits, otherwise sets it and leaves the
  // higher bits: word 0x3 with bit 0x1 gives 0x2, and 0x2 gives 0x3.
  return (word & bit) != 0 ? (word & (0xFFFF & ~bit)) : (word | bit);
}

AxisSetupLoad load_axis_setup(Controller& controller, const AxisSetup& before) {
  AxisSetupLoad load;
  // Copying before first means every value a read cannot give keeps what the caller had.
  load.values = before;
  AxisSetup& v = load.values;
  Reader read(controller, load);

  std::array<double, 4> windows{};
  load.precision_result = controller.get_inposition_precision(windows.data());
  // A failed read marks the window missing; an axis outside 0..3 leaves it unchanged without
  // marking it missing.
  if (load.precision_result != 0) {
    load.complete = false;
    load.missing.push_back(&AxisSetup::inposition_window);
  } else if (v.axis >= 0 && v.axis < 4) {
    v.inposition_window = static_cast<float>(windows[static_cast<std::size_t>(v.axis)]);
  }

  if (v.axis == kAxisU)
    load_u_axis(read);
  else
    load_linear_axis(read, v);
  // The globals are read for every axis, after the axis-specific set.
  load_globals(read);

  // Not checked for U or when the read failed; the refused mode is kept for the caller, the member
  // becomes -1, and its raw word stays in load.words.
  if (v.axis != kAxisU && !load.is_missing(&AxisSetup::loop_mode) && v.loop_mode > kLastLoopMode) {
    load.refused_loop_mode = v.loop_mode;
    v.loop_mode = -1;
  }
  return load;
}

}  // namespace tunewright
