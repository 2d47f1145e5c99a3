// The auto-diagnosis of U: the motor direction from the first limit, the
// travel between the limits in command pulses as k3, homing (by the
// controller from firmware 2014-07-25 on, else by jogging to the negative
// limit) and the store.
#include <cmath>
#include <cstdlib>

#include "diagnosis_common.h"
#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/tuning/diagnosis.h"

namespace tunewright {

namespace proto = movaris::protocol;
using namespace diagnosis;

namespace {

constexpr int kAxis = kAxisU;
constexpr double kControllerHomingSpeed = 1.5;
constexpr std::chrono::milliseconds kBeforeCreep{300};
constexpr std::chrono::milliseconds kStandstillPause{100};
constexpr std::chrono::milliseconds kAfterFirstLimit{200};

bool off_both_limits(int status) { return (status & kEitherLimit) == 0; }

}  // namespace

DiagnosisStep UDiagnosis::step() {
  run_blocks();
  return {s_.take_settings_changed()};
}

void UDiagnosis::run_blocks() {
  if (s_.busy_) return;
  if (s_.state_ == 0) {
    s_.refresh_log();
    return;
  }
  const BusyStep busy(s_.busy_);
  if ((s_.state_ & U_TRY_DONE) != 0 && !try_done()) return;
  if ((s_.state_ & U_FIRST_LIMIT) != 0 && !first_limit()) return;
  if ((s_.state_ & U_SECOND_LIMIT) != 0) {
    if (!second_limit()) return;
    s_.refresh_log();
  }
  if ((s_.state_ & U_HOME) != 0) {
    if (!home()) return;
    s_.refresh_log();
  }
  if ((s_.state_ & U_STORE) != 0) {
    store();
    return;
  }
  s_.refresh_log();
}

std::chrono::milliseconds UDiagnosis::creep_bound() const {
  // The way the axis brakes past a switch from the search speed (0.5 V,
  // braking at V per acceleration time), crept back at V / 20.
  const double v = std::fabs(s_.values_.max_speed);
  return poll_bound(v * std::fabs(s_.values_.acceleration_time) / 8.0, v / 20.0);
}

bool UDiagnosis::try_done() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if (!complete(status)) return true;
  const bool positive = (status & proto::AXIS_POSITIVE_LIMIT) != 0;
  const bool negative = (status & proto::AXIS_NEGATIVE_LIMIT) != 0;
  if (positive && negative) {
    s_.append("U Positive and Negative limiter triggered");
    s_.on_stop_diagnosis();
    return false;
  }
  if (positive) {
    s_.state_ |= U_FIRST_LIMIT;
  } else if (negative) {
    AxisSetup& v = s_.values_;
    v.motor_direction = DiagnosisSession::inverted(v.motor_direction, 1, -1, 1);
    s_.write_int(proto::K_MOTOR_DIRECTION, v.motor_direction);
    s_.motor_inverted_ = true;
    s_.state_ |= U_FIRST_LIMIT;
  } else {
    Controller& c = s_.ports_.controller;
    const float v = s_.values_.max_speed;
    c.jog_start(kAxis, v);
    c.change_speed(kAxis, 0.5f * v);
    s_.append("Searching limiter");
    s_.state_ = U_FIRST_LIMIT;
  }
  return true;
}

bool UDiagnosis::creep_off(float speed) {
  Controller& c = s_.ports_.controller;
  c.jog_start(kAxis, s_.values_.max_speed);
  c.change_speed(kAxis, speed);
  if (s_.poll_until(off_both_limits, creep_bound(), kPollPause) != DiagnosisSession::Poll::met) return false;
  c.stop(kAxis, proto::STOP_IMMEDIATELY);
  c.jog_stop();
  return true;
}

bool UDiagnosis::zero_counter() {
  std::array<int, 4> pulses{};
  if (!s_.read_pulses(pulses)) return false;
  pulses[kAxis] = 0;
  s_.ports_.controller.set_pulse_count(pulses.data());
  return true;
}

bool UDiagnosis::first_limit() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  Controller& c = s_.ports_.controller;
  AxisSetup& v = s_.values_;
  if ((status & proto::AXIS_POSITIVE_LIMIT) != 0) {
    s_.append("Positive limiter finded");
    c.stop(kAxis, proto::STOP_IMMEDIATELY);
    c.jog_stop();
    s_.first_limit_ = 1;
    s_.state_ = U_SECOND_LIMIT;
  } else if ((status & proto::AXIS_NEGATIVE_LIMIT) != 0) {
    s_.append("Negative limiter finded");
    c.stop(kAxis, proto::STOP_IMMEDIATELY);
    c.jog_stop();
    s_.first_limit_ = -1;
    // The trial may have seen this limit already and turned the motor round.
    if (!s_.motor_inverted_) {
      v.motor_direction = DiagnosisSession::inverted(v.motor_direction, 1, -1, 1);
      s_.write_int(proto::K_MOTOR_DIRECTION, v.motor_direction);
      s_.motor_inverted_ = true;
    }
    s_.state_ = U_SECOND_LIMIT;
    if (v.u_unit == kUnitPulses) {
      const int stored = s_.store_to_flash();
      s_.log_ += "\r\n";
      s_.append(stored == 0 ? "U Diagnosis finished_OK_1" : "U Diagnosis finished_save param fail_1");
      s_.on_stop_diagnosis();
      return false;
    }
  } else {
    return true;
  }

  s_.ports_.clock.sleep_for(kBeforeCreep);
  const float creep = v.max_speed / 20.0f;
  if (!creep_off(static_cast<float>(-s_.first_limit_) * creep)) return false;
  if (s_.poll_until(complete, creep_bound(), kStandstillPause) != DiagnosisSession::Poll::met) return false;
  if (!zero_counter()) return false;

  c.jog_start(kAxis, v.max_speed);
  if (s_.first_limit_ == 1) {
    c.change_speed(kAxis, -0.5f * v.max_speed);
    s_.append("Negative limiter searching");
  } else {
    c.change_speed(kAxis, 0.5f * v.max_speed);
    s_.append("Positive limiter searching");
  }
  s_.ports_.clock.sleep_for(kAfterFirstLimit);
  s_.u_search_started_ = s_.ports_.clock.tick_count();
  return true;
}

bool UDiagnosis::second_limit() {
  int status = 0;
  if (!s_.read_status(status)) return false;
  if (!complete(status)) return true;
  s_.u_search_time_ = s_.ports_.clock.tick_count() - s_.u_search_started_;
  const AxisSetup& v = s_.values_;
  const bool negative_expected = s_.first_limit_ == 1;
  if ((status & (negative_expected ? proto::AXIS_NEGATIVE_LIMIT : proto::AXIS_POSITIVE_LIMIT)) == 0) {
    s_.second_limit_missing(negative_expected);
    return false;
  }
  s_.append(negative_expected ? "Negative limiter finded" : "Positive limiter finded");
  if (!creep_off(static_cast<float>(s_.first_limit_) * (v.max_speed / 20.0f))) return false;

  std::array<int, 4> pulses{};
  if (!s_.read_pulses(pulses)) return false;
  const std::int32_t per_travel = v.u_steps * 1000;
  if (per_travel == 0 || !(std::isfinite(v.resolution) && v.resolution != 0.0f)) {
    // Nothing to divide by: no k3 rather than an infinite one.
    s_.append("U Diagnosis mapping error");
    s_.on_stop_diagnosis();
    return false;
  }
  const double k3 = std::fabs(static_cast<double>(pulses[kAxis]) / per_travel / v.resolution);
  s_.write_float(proto::K_MAPPING_FACTOR, static_cast<float>(k3));
  s_.append("U Mapping finished_Startting home");
  s_.state_ = U_HOME;
  return true;
}

bool UDiagnosis::home() {
  Controller& c = s_.ports_.controller;
  const AxisSetup& v = s_.values_;
  const double search_speed = 0.5 * std::fabs(v.max_speed);
  const double travel = search_speed * std::chrono::duration<double>(s_.u_search_time_).count();
  if (firmware_date(s_.context_.firmware_version) >= kHardwareHomingFirmwareDate) {
    c.go_home(kAxis, kControllerHomingSpeed);
    if (s_.poll_until(complete, poll_bound(travel, kControllerHomingSpeed), kPollPause) != DiagnosisSession::Poll::met)
      return false;
    s_.append("U Hardware home finished");
  } else {
    c.jog_start(kAxis, v.max_speed);
    c.change_speed(kAxis, -0.5f * v.max_speed);
    if (s_.poll_until(complete, poll_bound(travel, search_speed), kPollPause) != DiagnosisSession::Poll::met)
      return false;
    c.jog_start(kAxis, v.max_speed);
    c.change_speed(kAxis, std::fabs(static_cast<double>(v.max_speed) / 20.0));
    const auto off_negative = [](int status) { return (status & proto::AXIS_NEGATIVE_LIMIT) == 0; };
    if (s_.poll_until(off_negative, creep_bound(), kPollPause) != DiagnosisSession::Poll::met) return false;
    c.stop(kAxis, proto::STOP_IMMEDIATELY);
    if (!zero_counter()) return false;
  }
  s_.state_ = U_STORE;
  return true;
}

void UDiagnosis::store() {
  const int stored = s_.store_to_flash();
  s_.log_ += "\r\n";
  s_.append(stored == 0 ? "U Diagnosis finished_OK_2" : "U Diagnosis finished_save param fail_2");
  s_.on_stop_diagnosis();
}

}  // namespace tunewright
