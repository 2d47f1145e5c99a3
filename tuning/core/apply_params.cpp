#include "tunewright/tuning/apply_params.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/link_recovery.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// X's k31, which every Apply sets to this, whatever the axis.
constexpr int kFixedParam = proto::axis_param(kAxisX, 31);
constexpr float kFixedParamValue = 500.0f;

std::string guide_text(std::string_view key) { return lookup_text("Setting guide step1", key); }

bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
template <class T>
bool same(const T& a, const T& b) {
  return a == b;
}

// The parameter writes of one run. A value whose inputs are all as loaded
// goes out as the loaded word: rounding through the shown texts and back
// must not move a parameter nobody touched. Failures are noted, never a
// reason to stop.
class Writer {
 public:
  Writer(Controller& controller, const ApplyInput& input, WriteOutcome& outcome)
      : controller_(controller), input_(input), outcome_(outcome) {}

  // True when every member named is as the last load left it.
  template <class... Members>
  bool untouched(Members... members) const {
    if (input_.loaded == nullptr) return false;
    const AxisSetup& now = input_.values;
    const AxisSetup& then = input_.loaded->values;
    return (same(now.*members, then.*members) && ...);
  }

  void f32(int number, float value, bool untouched) { send(number, std::bit_cast<std::uint32_t>(value), untouched); }
  void i32(int number, std::int32_t value, bool untouched) {
    send(number, static_cast<std::uint32_t>(value), untouched);
  }
  // A choice of the page (radio pair, list, check box): written as the page
  // shows it, whatever the word it was loaded from.
  void choice(int number, std::int32_t value) { i32(number, value, false); }

  // What went out for a parameter written in this run.
  std::uint32_t sent(int number) const { return sent_.at(number); }
  bool was_sent(int number) const { return sent_.contains(number); }

  // The library's cached copy of a parameter (never reaches the controller).
  void library_register(int number, std::uint32_t bits) {
    std::array<std::uint8_t, 4> request{};
    std::array<std::uint8_t, 4> reply{};
    proto::put_u32_be(bits, request.data());
    outcome_.library_register(
        number, controller_.super_command(proto::param_register_code(number), 4, 0, request.data(), reply.data()));
  }

 private:
  void send(int number, std::uint32_t bits, bool untouched) {
    if (untouched && input_.loaded != nullptr) {
      if (const auto word = input_.loaded->words.find(number); word != input_.loaded->words.end()) bits = word->second;
    }
    sent_[number] = bits;
    outcome_.param_write(number, write_param_i32(controller_, number, static_cast<std::int32_t>(bits)));
  }

  Controller& controller_;
  const ApplyInput& input_;
  WriteOutcome& outcome_;
  std::map<int, std::uint32_t> sent_;
};

// Writes of X, Y or Z; the bits of the maximum speed handed to the library.
std::uint32_t write_linear_axis(Writer& w, const AxisSetup& v, bool quarter_limit) {
  using S = AxisSetup;
  const auto k = [&v](int offset) { return proto::axis_param(v.axis, offset); };
  w.f32(k(proto::axis_offset::kResolution), v.resolution, w.untouched(&S::resolution));
  w.f32(k(proto::axis_offset::kAcceleration), v.max_speed / v.acceleration_time,
        w.untouched(&S::max_speed, &S::acceleration_time));
  w.f32(k(proto::axis_offset::kMaxSpeed), v.max_speed, w.untouched(&S::max_speed));
  const std::uint32_t speed_bits = w.sent(k(proto::axis_offset::kMaxSpeed));
  w.library_register(k(proto::axis_offset::kMaxSpeed), speed_bits);
  w.f32(k(proto::axis_offset::kDecelDistance), v.decel_distance, w.untouched(&S::decel_distance));
  w.f32(k(proto::axis_offset::kMappingFactor), v.mapping_factor / v.resolution,
        w.untouched(&S::mapping_factor, &S::resolution));
  w.f32(k(proto::axis_offset::kDiagnosisSpeed), v.diagnosis_speed, w.untouched(&S::diagnosis_speed));
  w.i32(k(proto::axis_offset::kSoftLimitPositive), to_counts(v.positive_soft_limit, v.resolution),
        w.untouched(&S::positive_soft_limit, &S::resolution));
  w.i32(k(proto::axis_offset::kSoftLimitNegative), to_counts(v.negative_soft_limit, v.resolution),
        w.untouched(&S::negative_soft_limit, &S::resolution));
  w.f32(k(proto::axis_offset::kFollowingErrorLimit), static_cast<float>(v.follow_error_limit),
        w.untouched(&S::follow_error_limit));
  w.f32(k(proto::axis_offset::kInposWindow), v.inposition_window, w.untouched(&S::inposition_window));
  w.i32(k(proto::axis_offset::kHomingDirection), v.homing_direction, w.untouched(&S::homing_direction));
  w.i32(k(proto::axis_offset::kHomingSignal), v.homing_signal, w.untouched(&S::homing_signal));
  const float homing = limited_homing_speed(v.homing_speed, v.max_speed, quarter_limit);
  w.f32(k(proto::axis_offset::kHomingSpeed), homing, same(homing, v.homing_speed) && w.untouched(&S::homing_speed));
  w.i32(k(proto::axis_offset::kHomeOffset), to_counts(v.home_offset, v.resolution),
        w.untouched(&S::home_offset, &S::resolution));
  w.i32(k(proto::axis_offset::kHomePreset), to_counts(v.home_preset, v.resolution),
        w.untouched(&S::home_preset, &S::resolution));
  // -1 when neither radio is selected, whatever was loaded.
  w.choice(k(proto::axis_offset::kLoopMode), v.loop_mode);
  w.i32(k(proto::axis_offset::kCommandFormat), v.command_format, w.untouched(&S::command_format));
  return speed_bits;
}

std::uint32_t write_u_axis(Writer& w, const AxisSetup& v) {
  using S = AxisSetup;
  const auto k = [](int offset) { return proto::axis_param(kAxisU, offset); };
  const bool pulses = v.u_unit == kUnitPulses;
  w.f32(k(proto::axis_offset::kResolution), v.resolution, w.untouched(&S::resolution));
  w.i32(proto::param::kUAxisUnits, v.u_unit, w.untouched(&S::u_unit));
  w.i32(proto::param::kUSteps, v.u_steps, w.untouched(&S::u_steps));
  const bool speeds_untouched = w.untouched(&S::u_unit, &S::resolution, &S::max_speed);
  w.f32(k(proto::axis_offset::kAcceleration),
        pulses ? v.resolution * v.max_speed / v.acceleration_time : v.max_speed / v.acceleration_time,
        speeds_untouched && w.untouched(&S::acceleration_time));
  // In mm/s (or steps/s) whatever the unit shown.
  const float speed = pulses ? v.resolution * v.max_speed : v.max_speed;
  w.f32(k(proto::axis_offset::kMaxSpeed), speed, speeds_untouched);
  const std::uint32_t speed_bits = w.sent(k(proto::axis_offset::kMaxSpeed));
  w.library_register(k(proto::axis_offset::kMaxSpeed), speed_bits);
  w.f32(k(proto::axis_offset::kMappingFactor), v.mapping_factor / v.resolution,
        w.untouched(&S::mapping_factor, &S::resolution));
  w.i32(k(proto::axis_offset::kHomingDirection), v.homing_direction, w.untouched(&S::homing_direction));
  // Both in the unit shown; U has no quarter-speed limit.
  const float homing = limited_homing_speed(v.homing_speed, v.max_speed, false);
  w.f32(k(proto::axis_offset::kHomingSpeed), pulses ? homing * v.resolution : homing,
        same(homing, v.homing_speed) && speeds_untouched && w.untouched(&S::homing_speed));
  w.choice(k(proto::axis_offset::kMotorDirection), v.u_motor_direction ? 1 : -1);
  return speed_bits;
}

void write_globals(Writer& w, const AxisSetup& v) {
  using S = AxisSetup;
  w.i32(proto::param::kLightSolution, v.light_solution, w.untouched(&S::light_solution));
  const auto current = static_cast<std::size_t>(v.driver_current);
  w.choice(proto::param::kDriverCurrent,
           kDriverCurrentCodes[current < kDriverCurrentCodes.size() ? current : kDefaultDriverCurrentIndex]);
  w.f32(proto::param::kTouchSearchSpeed, v.touch_search_speed, w.untouched(&S::touch_search_speed));
  w.f32(proto::param::kTouchComebackSpeed, v.touch_comeback_speed, w.untouched(&S::touch_comeback_speed));
  w.f32(proto::param::kProbePushDepth, v.probe_push_depth, w.untouched(&S::probe_push_depth));
  w.f32(proto::param::kJoystickComebackSpeed, v.joystick_comeback_speed, w.untouched(&S::joystick_comeback_speed));
  w.f32(proto::param::kJoystickComebackDistance, v.joystick_comeback_distance,
        w.untouched(&S::joystick_comeback_distance));
  w.f32(kFixedParam, kFixedParamValue, false);
  w.f32(proto::param::kInposTime, v.inposition_time, w.untouched(&S::inposition_time));
  w.i32(proto::param::kJogAcceleration, v.jog_acceleration, w.untouched(&S::jog_acceleration));
  w.i32(proto::param::kJoystickAcceleration, v.joystick_acceleration, w.untouched(&S::joystick_acceleration));
  w.choice(proto::param::kRealtimeClosedLoop, v.realtime_closed_loop ? 1 : -1);
  w.choice(proto::param::kTraceSwitch, v.trace_log ? 1 : 0);
}

// The library converts and plans with its cached resolution, acceleration,
// in-position window and soft limits, which movaris_initial read before the
// writes: they take the written values too, so the library and the page's
// reload agree with the controller.
void refresh_library_cache(Writer& w, int axis) {
  for (const int offset :
       {proto::axis_offset::kResolution, proto::axis_offset::kAcceleration, proto::axis_offset::kInposWindow,
        proto::axis_offset::kSoftLimitPositive, proto::axis_offset::kSoftLimitNegative}) {
    const int number = proto::axis_param(axis, offset);
    if (w.was_sent(number)) w.library_register(number, w.sent(number));
  }
}

}  // namespace

bool counts_fit(float mm, float resolution) {
  const float counts = mm / resolution;
  // Both bounds are powers of two, so the comparison is exact in float.
  return std::isfinite(counts) && counts >= -2147483648.0f && counts < 2147483648.0f;
}

std::int32_t to_counts(float mm, float resolution) {
  const float counts = mm / resolution;
  if (std::isnan(counts)) return 0;
  if (counts <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  if (counts >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(counts);
}

float limited_homing_speed(float homing_speed, float max_speed, bool quarter_limit) {
  float speed = homing_speed;
  if (speed > max_speed) speed = max_speed;
  if (quarter_limit && speed > 0.25f * max_speed) speed = 0.25f * max_speed;
  return speed;
}

Notice max_speed_notice() { return {"最大运行速度太小！", "参数设置失败", NoticeIcon::error}; }

Notice resolution_question() { return {guide_text("Resolution warring"), guide_text("Warring"), NoticeIcon::question}; }

Notice initial_failed_notice(int result, const std::string& program_name) {
  return {join(guide_text("Re-initial error"), " rtn:", format_int(result)), program_name, NoticeIcon::none};
}

ApplyOutcome apply_params(Controller& controller, const ApplyInput& input, ApplyPorts& ports) {
  const AxisSetup& v = input.values;
  ApplyOutcome outcome;
  if (v.max_speed < kMinimumMaxSpeed) {
    ports.show(max_speed_notice());
    outcome.end = ApplyEnd::max_speed_too_small;
    return outcome;
  }
  if ((v.resolution > kUsualResolutionMax || v.resolution < kUsualResolutionMin) && !ports.ask(resolution_question())) {
    outcome.end = ApplyEnd::resolution_declined;
    return outcome;
  }

  outcome.initial_result =
      unlock_guarded_writes(controller, input.login_password, input.access_code, AfterFailedInitial::stop);
  if (outcome.initial_result != 0) {
    ports.show(initial_failed_notice(outcome.initial_result, input.program_name));
    outcome.end = ApplyEnd::initial_failed;
    return outcome;
  }
  // Not read: the homing speed is held to a quarter of the maximum, as the
  // controller does unless P1936 frees it.
  const std::int32_t free_homing_speed = read_param_i32(controller, proto::param::kFreeHomingSpeed).value_or(0);

  Writer writer(controller, input, outcome.writes);
  std::uint32_t speed_bits = 0;
  if (v.axis == kAxisU) {
    speed_bits = write_u_axis(writer, v);
  } else {
    speed_bits = write_linear_axis(writer, v, free_homing_speed != 1);
    // Shown only; a failed read leaves the page's choice.
    if (const Read<std::int32_t> feedback =
            read_param_i32(controller, proto::axis_param(kAxisX, proto::axis_offset::kFeedback)))
      outcome.feedback_display = *feedback == -1 ? 1 : 0;
  }
  write_globals(writer, v);
  refresh_library_cache(writer, v.axis);

  // The controller takes the byte that led the library register's payload:
  // the top byte of the maximum speed's bits.
  outcome.writes.apply_params(apply_written_params(controller, static_cast<std::uint8_t>(speed_bits >> 24)));
  outcome.writes.flash_save(ports.store_to_flash());
  if (!outcome.writes.ok()) {
    ports.show(write_failures_notice(outcome.writes, input.program_name));
    outcome.end = ApplyEnd::not_saved;
  }
  return outcome;
}

}  // namespace tunewright
