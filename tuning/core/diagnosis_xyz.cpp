// The auto-diagnosis of X, Y and Z: trial jog, the two limits with the motor
// and scale directions and the mapping scale, homing, the soft limits at the
// points where the switches release, back to 0 and the store.
#include <cmath>

#include "diagnosis_common.h"
#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/link_recovery.h"
#include "tunewright/number_text.h"
#include "tunewright/tuning/apply_params.h"
#include "tunewright/tuning/diagnosis.h"

namespace tunewright {

namespace proto = movaris::protocol;
using namespace diagnosis;

namespace {

// Ticks of the trial jog (the 17th step after the start ends it).
constexpr int kTrialTicks = 15;
// The shortest trial travel that counts: the single-precision 0.3 mm.
constexpr double kShortestTrial = 0.3f;
// Below this the scale counted nothing the first limit would notice.
constexpr double kCountStep = 0.001f;
constexpr double kCreepSpeed = 1.0;
constexpr double kSoftLimitExtension = 0.5;
constexpr std::chrono::milliseconds kFirstLimitPause{100};
constexpr std::chrono::milliseconds kAfterFirstLimit{200};
constexpr std::chrono::milliseconds kHomingPause{100};
constexpr std::chrono::milliseconds kCreepPause{10};
constexpr std::chrono::milliseconds kAfterRelease{300};

// Truncated toward zero, as a cast of a double to an int would, but defined
// for every value.
std::int64_t whole_counts(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int64_t>(std::clamp(value, -9.0e18, 9.0e18));
}

}  // namespace

DiagnosisStep XyzDiagnosis::step() {
  run_blocks();
  return {s_.take_settings_changed()};
}

void XyzDiagnosis::run_blocks() {
  if (s_.busy_) return;
  if (s_.state_ == 0) {
    s_.refresh_log();
    return;
  }
  const BusyStep busy(s_.busy_);
  using Block = bool (XyzDiagnosis::*)();
  static constexpr std::pair<std::int32_t, Block> kBlocks[] = {
      {DIAG_TRY_MOVE, &XyzDiagnosis::try_move},
      {DIAG_TRY_DONE, &XyzDiagnosis::try_done},
      {DIAG_FIRST_LIMIT, &XyzDiagnosis::first_limit},
      {DIAG_SECOND_LIMIT, &XyzDiagnosis::second_limit},
      {DIAG_HOME_LIMIT, &XyzDiagnosis::home_limit},
      {DIAG_REFERENCE, &XyzDiagnosis::reference},
      {DIAG_SOFT_NEG_APPROACH, &XyzDiagnosis::soft_negative_approach},
      {DIAG_SOFT_NEG_RELEASE, &XyzDiagnosis::soft_negative_release},
      {DIAG_SOFT_POS_APPROACH, &XyzDiagnosis::soft_positive_approach},
      {DIAG_SOFT_POS_RELEASE, &XyzDiagnosis::soft_positive_release},
      {DIAG_FINISH, &XyzDiagnosis::finish},
  };
  // A block that sets the next state lets that block run in the same tick.
  for (const auto& [bit, block] : kBlocks)
    if ((s_.state_ & bit) != 0 && !(this->*block)()) return;
  s_.refresh_log();
}

std::chrono::milliseconds XyzDiagnosis::brake_bound(double speed) const {
  // Braking takes at most the acceleration time scaled by the speed.
  const AxisSetup& v = s_.values_;
  const double max_speed = std::fabs(v.max_speed);
  const double seconds = max_speed > 0.0 ? std::fabs(v.acceleration_time) * std::fabs(speed) / max_speed : 0.0;
  return poll_bound(seconds, 1.0);
}

bool XyzDiagnosis::try_move() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if (s_.ticks_ <= kTrialTicks) return true;
  Controller& c = s_.ports_.controller;
  const int axis = s_.values_.axis;
  c.jog_stop();
  c.stop(axis, proto::STOP_DECELERATE);
  std::array<double, 3> position{};
  if (!s_.read_scale(position)) return false;
  const auto a = static_cast<std::size_t>(axis);
  if (std::fabs(position[a] - s_.start_positions_[a]) < kShortestTrial) {
    s_.append("Move distance too short");
    s_.on_stop_diagnosis();
    return false;
  }
  s_.append("Try to move success");
  s_.state_ = DIAG_TRY_DONE;
  return true;
}

bool XyzDiagnosis::try_done() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if (!complete(status)) return true;
  Controller& c = s_.ports_.controller;
  const AxisSetup& v = s_.values_;
  const auto a = static_cast<std::size_t>(v.axis);
  reinitialise(c);
  std::array<double, 4> all{};
  std::array<double, 3> position{};
  std::array<int, 4> pulses{};
  if (c.get_all_scale(all.data()) != 0) {
    s_.communication_failed();
    return false;
  }
  if (!s_.read_scale(position) || !s_.read_pulses(pulses)) return false;
  const std::int64_t travel_pulses = std::llabs(static_cast<std::int64_t>(s_.start_pulses_[a]) - pulses[a]);
  const std::int64_t travel_counts = std::llabs(whole_counts((s_.start_positions_[a] - position[a]) / v.resolution));
  if (!s_.set_mapping_scale(travel_pulses, travel_counts)) return false;
  if ((status & kEitherLimit) != 0) {
    s_.append("Try to move but limit triggred");
    s_.on_stop_diagnosis();
    return false;
  }
  c.jog_start(v.axis, v.max_speed);
  c.change_speed(v.axis, std::fabs(v.homing_speed));
  s_.append("Searching limiter");
  s_.state_ = DIAG_FIRST_LIMIT;
  return true;
}

bool XyzDiagnosis::first_limit() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  Controller& c = s_.ports_.controller;
  AxisSetup& v = s_.values_;
  const int axis = v.axis;
  const auto a = static_cast<std::size_t>(axis);
  std::array<double, 3> position{};
  const auto invert_scale = [&] {
    v.scale_direction = DiagnosisSession::inverted(v.scale_direction, 1, 0, 1);
    s_.write_int(proto::K_SCALE_DIRECTION, v.scale_direction);
  };
  if ((status & proto::AXIS_POSITIVE_LIMIT) != 0) {
    s_.append("Positive limiter finded");
    c.jog_stop();
    c.stop(axis, proto::STOP_DECELERATE);
    s_.first_limit_ = 1;
    if (!s_.read_scale(position)) return false;
    if (whole_counts((position[a] - s_.start_positions_[a]) / kCountStep) < 0) invert_scale();
  } else if ((status & proto::AXIS_NEGATIVE_LIMIT) != 0) {
    s_.append("Negative limiter finded");
    c.jog_stop();
    c.stop(axis, proto::STOP_DECELERATE);
    s_.first_limit_ = -1;
    v.motor_direction = DiagnosisSession::inverted(v.motor_direction, 1, -1, 1);
    s_.write_int(proto::K_MOTOR_DIRECTION, v.motor_direction);
    if (!s_.read_scale(position)) return false;
    if (position[a] - s_.start_positions_[a] >= 0.0) invert_scale();
  } else {
    return true;
  }
  s_.state_ = DIAG_SECOND_LIMIT;
  if (s_.poll_until(complete, brake_bound(v.homing_speed), kFirstLimitPause) != DiagnosisSession::Poll::met)
    return false;

  // This limit is the zero of the travel to the other one.
  std::array<int, 4> pulses{};
  if (!s_.read_pulses(pulses)) return false;
  pulses[a] = 0;
  c.set_pulse_count(pulses.data());
  if (!s_.read_scale(position)) return false;
  position[a] = 0.0;
  c.set_scale(position[0], position[1], position[2]);

  c.jog_start(axis, v.max_speed);
  if (s_.first_limit_ == 1) {
    c.change_speed(axis, -std::fabs(v.homing_speed));
    s_.append("Negative limiter searching");
  } else {
    c.change_speed(axis, std::fabs(v.homing_speed));
    s_.append("Positive limiter searching");
  }
  s_.ports_.clock.sleep_for(kAfterFirstLimit);
  return true;
}

bool XyzDiagnosis::second_limit() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if (!complete(status)) return true;
  Controller& c = s_.ports_.controller;
  const AxisSetup& v = s_.values_;
  const auto a = static_cast<std::size_t>(v.axis);
  c.jog_stop();
  const bool negative_expected = s_.first_limit_ == 1;
  if ((status & (negative_expected ? proto::AXIS_NEGATIVE_LIMIT : proto::AXIS_POSITIVE_LIMIT)) == 0) {
    s_.second_limit_missing(negative_expected);
    return false;
  }
  s_.append(negative_expected ? "Negative limiter finded" : "Positive limiter finded");
  std::array<int, 4> pulses{};
  std::array<double, 3> position{};
  if (!s_.read_pulses(pulses) || !s_.read_scale(position)) return false;
  if (!s_.set_mapping_scale(std::llabs(static_cast<std::int64_t>(pulses[a])),
                            std::llabs(whole_counts(position[a] / v.resolution))))
    return false;
  s_.append("Mapping finished");
  c.jog_start(v.axis, v.max_speed);
  c.change_speed(v.axis, v.homing_direction == 1 ? std::fabs(v.homing_speed) : -std::fabs(v.homing_speed));
  s_.append("Homing starting");
  s_.state_ = DIAG_HOME_LIMIT;
  return true;
}

bool XyzDiagnosis::home_limit() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  const AxisSetup& v = s_.values_;
  const bool positive_first = v.homing_direction == 1;
  const int wanted =
      proto::AXIS_MOTION_COMPLETE | (positive_first ? proto::AXIS_POSITIVE_LIMIT : proto::AXIS_NEGATIVE_LIMIT);
  if ((status & wanted) != wanted) return true;
  Controller& c = s_.ports_.controller;
  s_.append("Arrived pre-set limiter");
  c.jog_stop();
  s_.ports_.clock.sleep_for(kHomingPause);
  c.go_home(v.axis, positive_first ? -std::fabs(v.diagnosis_speed) : std::fabs(v.diagnosis_speed));
  s_.ports_.clock.sleep_for(kHomingPause);
  s_.append(positive_first ? "Searching Refference Index towards negative"
                           : "Searching Refference Index towards positive");
  s_.state_ = DIAG_REFERENCE;
  return true;
}

bool XyzDiagnosis::reference() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if (!complete(status)) return true;
  const AxisSetup& v = s_.values_;
  if ((status & proto::AXIS_HOMED) != 0) {
    Controller& c = s_.ports_.controller;
    s_.append("RI finded");
    c.jog_start(v.axis, v.max_speed);
    c.change_speed(v.axis, -v.homing_speed);
    s_.append("Setting the soft limit");
    s_.state_ = DIAG_SOFT_NEG_APPROACH;
    return true;
  }
  // On the limit it was searching towards: the mark was never crossed.
  if (v.homing_direction == 1)
    s_.append((status & proto::AXIS_NEGATIVE_LIMIT) != 0 ? "Search RI fail" : "Negative search RI error");
  else
    s_.append((status & proto::AXIS_POSITIVE_LIMIT) != 0 ? "Search RI fail" : "Positive search RI error");
  s_.state_ = 0;
  s_.on_stop_diagnosis();
  return false;
}

bool XyzDiagnosis::soft_approach(int limit, double creep_speed, std::int32_t next) {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if ((status & (limit | proto::AXIS_MOTION_COMPLETE)) != (limit | proto::AXIS_MOTION_COMPLETE)) return true;
  Controller& c = s_.ports_.controller;
  c.jog_stop();
  s_.ports_.clock.sleep_for(kCreepPause);
  c.jog_start(s_.values_.axis, s_.values_.max_speed);
  c.change_speed(s_.values_.axis, creep_speed);
  s_.state_ = next;
  return true;
}

bool XyzDiagnosis::soft_release(bool negative) {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if ((status & (negative ? proto::AXIS_NEGATIVE_LIMIT : proto::AXIS_POSITIVE_LIMIT)) != 0) return true;
  if (!capture_soft_limit(negative)) return false;
  Controller& c = s_.ports_.controller;
  const AxisSetup& v = s_.values_;
  c.stop(v.axis, proto::STOP_DECELERATE);
  c.jog_stop();
  s_.ports_.clock.sleep_for(kAfterRelease);
  if (negative) {
    c.jog_start(v.axis, v.max_speed);
    c.change_speed(v.axis, v.homing_speed);
    s_.append("Positive limiter searching");
    s_.state_ = DIAG_SOFT_POS_APPROACH;
    return true;
  }
  s_.ports_.window.show_values(v);
  s_.append("Positive software position seted");
  c.single_move_to(v.axis, std::fabs(v.diagnosis_speed), 0.0);
  s_.append("Diagnosis successful");
  s_.state_ = DIAG_FINISH;
  return true;
}

bool XyzDiagnosis::soft_negative_approach() {
  return soft_approach(proto::AXIS_NEGATIVE_LIMIT, kCreepSpeed, DIAG_SOFT_NEG_RELEASE);
}

bool XyzDiagnosis::soft_negative_release() { return soft_release(true); }

bool XyzDiagnosis::soft_positive_approach() {
  return soft_approach(proto::AXIS_POSITIVE_LIMIT, -kCreepSpeed, DIAG_SOFT_POS_RELEASE);
}

bool XyzDiagnosis::soft_positive_release() { return soft_release(false); }

bool XyzDiagnosis::capture_soft_limit(bool negative) {
  std::array<double, 3> position{};
  if (!s_.read_scale(position)) return false;
  AxisSetup& v = s_.values_;
  auto limit = static_cast<float>(position[static_cast<std::size_t>(v.axis)]);
  if (s_.ports_.window.soft_limit_extension())
    limit = static_cast<float>(negative ? limit - kSoftLimitExtension : limit + kSoftLimitExtension);
  s_.ports_.window.set_edit_text(negative ? kNegativeSoftLimitEdit : kPositiveSoftLimitEdit, format_fixed(limit, 2));
  if (negative) {
    v.negative_soft_limit = limit;
    s_.ports_.window.show_values(v);
    s_.write_int(proto::K_SOFT_LIMIT_NEGATIVE, to_counts(limit, v.resolution));
    s_.append("Negative software position seted");
  } else {
    v.positive_soft_limit = limit;
    s_.write_int(proto::K_SOFT_LIMIT_POSITIVE, to_counts(limit, v.resolution));
  }
  return true;
}

bool XyzDiagnosis::finish() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if (!complete(status)) return true;
  if (s_.store_to_flash() == 0) {
    s_.append("Diagnosis finished_OK");
    s_.apply_diagnosis_result();
  } else {
    s_.append("Diagnosis finished_save param fail");
  }
  s_.state_ = 0;
  s_.on_stop_diagnosis();
  return false;
}

}  // namespace tunewright
