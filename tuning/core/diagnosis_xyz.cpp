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
  static constexpr Block<XyzDiagnosis> kBlocks[] = {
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
  run_blocks<XyzDiagnosis>(r_, *this, kBlocks);
  return {r_.take_settings_changed()};
}

std::chrono::milliseconds XyzDiagnosis::brake_bound(double speed) const {
  // Braking takes at most the acceleration time scaled by the speed.
  const AxisSetup& v = r_.values;
  const double max_speed = std::fabs(v.max_speed);
  const double seconds = max_speed > 0.0 ? std::fabs(v.acceleration_time) * std::fabs(speed) / max_speed : 0.0;
  return job_bound(seconds, 1.0);
}

std::chrono::milliseconds XyzDiagnosis::creep_bound() const {
  // Creeping back over the way the axis braked past the switch, which is
  // within the decelerating distance.
  return job_bound(std::max(std::fabs(static_cast<double>(r_.values.decel_distance)), 1.0), kCreepSpeed);
}

bool XyzDiagnosis::try_move() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  // The servo gave up on the trial (closed loop with a motor or a scale the
  // other way): whatever it moved is no success.
  if ((status & proto::axis_status::kFollowingError) != 0) {
    r_.end_run({DiagnosisEndReason::trial_following_error});
    return false;
  }
  if (r_.ticks <= kTrialTicks) return true;
  Controller& c = r_.ports().controller;
  const int axis = r_.values.axis;
  c.jog_stop();
  c.stop(axis, proto::stop_mode::kDecelerate);
  std::array<double, 3> position{};
  if (!r_.read_scale(position)) return false;
  const auto a = static_cast<std::size_t>(axis);
  if (std::fabs(position[a] - r_.start_positions[a]) < kShortestTrial) {
    r_.append("Move distance too short");
    r_.stop();
    return false;
  }
  r_.append("Try to move success");
  r_.state = DIAG_TRY_DONE;
  r_.await({0, false, brake_bound(r_.values.diagnosis_speed)});
  return true;
}

bool XyzDiagnosis::try_done() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if (!complete(status)) return r_.keep_waiting(status);
  Controller& c = r_.ports().controller;
  const AxisSetup& v = r_.values;
  const auto a = static_cast<std::size_t>(v.axis);
  reinitialise(c);
  std::array<double, 4> all{};
  std::array<double, 3> position{};
  std::array<int, 4> pulses{};
  if (c.get_all_scale(all.data()) != 0) {
    r_.communication_failed();
    return false;
  }
  if (!r_.read_scale(position) || !r_.read_pulses(pulses)) return false;
  const std::int64_t travel_pulses = std::llabs(static_cast<std::int64_t>(r_.start_pulses[a]) - pulses[a]);
  const std::int64_t travel_counts = std::llabs(whole_counts((r_.start_positions[a] - position[a]) / v.resolution));
  if (!r_.set_mapping_scale(travel_pulses, travel_counts)) return false;
  if ((status & kEitherLimit) != 0) {
    r_.append("Try to move but limit triggred");
    r_.stop();
    return false;
  }
  c.jog_start(v.axis, v.max_speed);
  c.change_speed(v.axis, std::fabs(v.homing_speed));
  r_.append("Searching limiter");
  r_.state = DIAG_FIRST_LIMIT;
  r_.await({0, true, r_.travel_bound(v.homing_speed)});
  return true;
}

bool XyzDiagnosis::first_limit() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  Controller& c = r_.ports().controller;
  AxisSetup& v = r_.values;
  const int axis = v.axis;
  const auto a = static_cast<std::size_t>(axis);
  std::array<double, 3> position{};
  const auto invert_scale = [&] {
    v.scale_direction = reversed_scale_direction(v.scale_direction);
    return r_.write_int(proto::axis_offset::kScaleDirection, v.scale_direction);
  };
  if ((status & proto::axis_status::kPositiveLimit) != 0) {
    r_.append("Positive limiter finded");
    c.jog_stop();
    c.stop(axis, proto::stop_mode::kDecelerate);
    r_.first_limit = 1;
    if (!r_.read_scale(position)) return false;
    if (whole_counts((position[a] - r_.start_positions[a]) / kCountStep) < 0 && !invert_scale()) return false;
  } else if ((status & proto::axis_status::kNegativeLimit) != 0) {
    r_.append("Negative limiter finded");
    if (v.loop_mode == 1) {
      // The servo moved the axis the way it was told, by its own scale: the
      // switch on the negative input answered while it travelled positive.
      // Turning the motor and the scale round would not mend that, and
      // turned one at a time under the running servo they throw the axis.
      r_.end_run({DiagnosisEndReason::limit_mismatch});
      return false;
    }
    c.jog_stop();
    c.stop(axis, proto::stop_mode::kDecelerate);
    r_.first_limit = -1;
    v.motor_direction = reversed_motor_direction(v.motor_direction);
    if (!r_.write_int(proto::axis_offset::kMotorDirection, v.motor_direction)) return false;
    if (!r_.read_scale(position)) return false;
    if (position[a] - r_.start_positions[a] >= 0.0 && !invert_scale()) return false;
  } else {
    return r_.keep_waiting(status);
  }
  r_.state = DIAG_SECOND_LIMIT;
  if (r_.poll_until(complete, {0, false, brake_bound(v.homing_speed)}, kFirstLimitPause) != DiagnosisRun::Poll::met)
    return false;

  // This limit is the zero of the travel to the other one.
  std::array<int, 4> pulses{};
  if (!r_.read_pulses(pulses)) return false;
  pulses[a] = 0;
  c.set_pulse_count(pulses.data());
  if (!r_.read_scale(position)) return false;
  position[a] = 0.0;
  c.set_scale(position[0], position[1], position[2]);

  c.jog_start(axis, v.max_speed);
  if (r_.first_limit == 1) {
    c.change_speed(axis, -std::fabs(v.homing_speed));
    r_.append("Negative limiter searching");
  } else {
    c.change_speed(axis, std::fabs(v.homing_speed));
    r_.append("Positive limiter searching");
  }
  r_.ports().clock.sleep_for(kAfterFirstLimit);
  // Its end is motion complete, wherever the axis stops: the next block
  // tells whether it found the limit.
  r_.await({-r_.first_limit, false, r_.travel_bound(v.homing_speed)});
  return true;
}

bool XyzDiagnosis::second_limit() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if (!complete(status)) return r_.keep_waiting(status);
  Controller& c = r_.ports().controller;
  const AxisSetup& v = r_.values;
  const auto a = static_cast<std::size_t>(v.axis);
  c.jog_stop();
  const bool negative_expected = r_.first_limit == 1;
  if ((status & (negative_expected ? proto::axis_status::kNegativeLimit : proto::axis_status::kPositiveLimit)) == 0) {
    r_.second_limit_missing(negative_expected);
    return false;
  }
  r_.append(negative_expected ? "Negative limiter finded" : "Positive limiter finded");
  std::array<int, 4> pulses{};
  std::array<double, 3> position{};
  if (!r_.read_pulses(pulses) || !r_.read_scale(position)) return false;
  if (!r_.set_mapping_scale(std::llabs(static_cast<std::int64_t>(pulses[a])),
                            std::llabs(whole_counts(position[a] / v.resolution))))
    return false;
  r_.append("Mapping finished");
  c.jog_start(v.axis, v.max_speed);
  c.change_speed(v.axis, v.homing_direction == 1 ? std::fabs(v.homing_speed) : -std::fabs(v.homing_speed));
  r_.append("Homing starting");
  r_.state = DIAG_HOME_LIMIT;
  r_.await({v.homing_direction == 1 ? 1 : -1, true, r_.travel_bound(v.homing_speed)});
  return true;
}

bool XyzDiagnosis::home_limit() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  const AxisSetup& v = r_.values;
  const bool positive_first = v.homing_direction == 1;
  const int wanted = proto::axis_status::kMotionComplete |
                     (positive_first ? proto::axis_status::kPositiveLimit : proto::axis_status::kNegativeLimit);
  if ((status & wanted) != wanted) return r_.keep_waiting(status);
  Controller& c = r_.ports().controller;
  r_.append("Arrived pre-set limiter");
  c.jog_stop();
  r_.ports().clock.sleep_for(kHomingPause);
  c.go_home(v.axis, positive_first ? -std::fabs(v.diagnosis_speed) : std::fabs(v.diagnosis_speed));
  r_.ports().clock.sleep_for(kHomingPause);
  r_.append(positive_first ? "Searching Refference Index towards negative"
                           : "Searching Refference Index towards positive");
  r_.state = DIAG_REFERENCE;
  // The controller's homing: its end is motion complete, homed or not.
  r_.await({0, false, r_.travel_bound(v.diagnosis_speed)});
  return true;
}

bool XyzDiagnosis::reference() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if (!complete(status)) return r_.keep_waiting(status);
  const AxisSetup& v = r_.values;
  if ((status & proto::axis_status::kHomed) != 0) {
    Controller& c = r_.ports().controller;
    r_.append("RI finded");
    c.jog_start(v.axis, v.max_speed);
    c.change_speed(v.axis, -v.homing_speed);
    r_.append("Setting the soft limit");
    r_.state = DIAG_SOFT_NEG_APPROACH;
    r_.await({-1, true, r_.travel_bound(v.homing_speed)});
    return true;
  }
  // On the limit it was searching towards: the mark was never crossed.
  if (v.homing_direction == 1)
    r_.append((status & proto::axis_status::kNegativeLimit) != 0 ? "Search RI fail" : "Negative search RI error");
  else
    r_.append((status & proto::axis_status::kPositiveLimit) != 0 ? "Search RI fail" : "Positive search RI error");
  r_.state = 0;
  r_.stop();
  return false;
}

bool XyzDiagnosis::soft_approach(int limit, double creep_speed, std::int32_t next) {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if ((status & (limit | proto::axis_status::kMotionComplete)) != (limit | proto::axis_status::kMotionComplete))
    return r_.keep_waiting(status);
  Controller& c = r_.ports().controller;
  c.jog_stop();
  r_.ports().clock.sleep_for(kCreepPause);
  c.jog_start(r_.values.axis, r_.values.max_speed);
  c.change_speed(r_.values.axis, creep_speed);
  r_.state = next;
  r_.await({creep_speed > 0.0 ? 1 : -1, true, creep_bound()});
  return true;
}

bool XyzDiagnosis::soft_release(bool negative) {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if ((status & (negative ? proto::axis_status::kNegativeLimit : proto::axis_status::kPositiveLimit)) != 0)
    return r_.keep_waiting(status);
  if (!capture_soft_limit(negative)) return false;
  Controller& c = r_.ports().controller;
  const AxisSetup& v = r_.values;
  c.stop(v.axis, proto::stop_mode::kDecelerate);
  c.jog_stop();
  r_.ports().clock.sleep_for(kAfterRelease);
  if (negative) {
    c.jog_start(v.axis, v.max_speed);
    c.change_speed(v.axis, v.homing_speed);
    r_.append("Positive limiter searching");
    r_.state = DIAG_SOFT_POS_APPROACH;
    r_.await({1, true, r_.travel_bound(v.homing_speed)});
    return true;
  }
  r_.ports().window.show_values(v);
  r_.append("Positive software position seted");
  c.single_move_to(v.axis, std::fabs(v.diagnosis_speed), 0.0);
  r_.append("Diagnosis successful");
  r_.state = DIAG_FINISH;
  r_.await({0, false, r_.travel_bound(v.diagnosis_speed)});
  return true;
}

bool XyzDiagnosis::soft_negative_approach() {
  return soft_approach(proto::axis_status::kNegativeLimit, kCreepSpeed, DIAG_SOFT_NEG_RELEASE);
}

bool XyzDiagnosis::soft_negative_release() { return soft_release(true); }

bool XyzDiagnosis::soft_positive_approach() {
  return soft_approach(proto::axis_status::kPositiveLimit, -kCreepSpeed, DIAG_SOFT_POS_RELEASE);
}

bool XyzDiagnosis::soft_positive_release() { return soft_release(false); }

bool XyzDiagnosis::capture_soft_limit(bool negative) {
  std::array<double, 3> position{};
  if (!r_.read_scale(position)) return false;
  AxisSetup& v = r_.values;
  auto limit = static_cast<float>(position[static_cast<std::size_t>(v.axis)]);
  if (r_.ports().window.soft_limit_extension())
    limit = static_cast<float>(negative ? limit - kSoftLimitExtension : limit + kSoftLimitExtension);
  r_.ports().window.set_edit_text(negative ? kNegativeSoftLimitEdit : kPositiveSoftLimitEdit, format_fixed(limit, 2));
  if (negative) {
    v.negative_soft_limit = limit;
    r_.ports().window.show_values(v);
    if (!r_.write_int(proto::axis_offset::kSoftLimitNegative, to_counts(limit, v.resolution))) return false;
    r_.append("Negative software position seted");
  } else {
    v.positive_soft_limit = limit;
    if (!r_.write_int(proto::axis_offset::kSoftLimitPositive, to_counts(limit, v.resolution))) return false;
    // Both measured limits stand in place of the opened ones.
    r_.set_limits_open(false);
  }
  return true;
}

bool XyzDiagnosis::finish() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if (!complete(status)) return r_.keep_waiting(status);
  if (r_.store_to_flash() == 0) {
    // Finished only once the result went in as well: a write refused there
    // ended the run with its own line.
    if (!r_.apply_result() && r_.ended_by_write()) return false;
    r_.append("Diagnosis finished_OK");
    r_.set_finished();
  } else {
    r_.append("Diagnosis finished_save param fail");
  }
  r_.state = 0;
  r_.stop();
  return false;
}

}  // namespace tunewright
