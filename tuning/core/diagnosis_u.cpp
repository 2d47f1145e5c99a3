// The auto-diagnosis of U: the motor direction from the first limit, the
// travel between the limits in command pulses as k3, homing (by the
// controller when the firmware version over 100 reaches 20140725, else by
// jogging to the negative limit) and the store.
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
// The speed handed to go_home, and also the speed from which the time bound of that homing is
// figured.
constexpr double kControllerHomingSpeed = 1.5;
// The searches for the limits, as a part of the maximum speed.
constexpr float kSearchSpeed = 0.5f;
constexpr std::chrono::milliseconds kBeforeCreep{300};
constexpr std::chrono::milliseconds kStandstillPause{100};

// creep_off polls with this: it holds once the status shows neither limit bit.
bool off_both_limits(int status) { return (status & kEitherLimit) == 0; }

}  // namespace

// A change in r_.starts seen while idle marks a fresh run, so motor_inverted_ is cleared before
// any block runs and first_limit may again turn the motor round for this run.
DiagnosisStep UDiagnosis::step() {
  if (!r_.busy && seen_start_ != r_.starts) {
    // A new run: nothing of the last one counts.
    seen_start_ = r_.starts;
    motor_inverted_ = false;
  }
  static constexpr Block<UDiagnosis> kBlocks[] = {
      {U_TRY_DONE, &UDiagnosis::try_done},
      {U_FIRST_LIMIT, &UDiagnosis::first_limit},
      {U_SECOND_LIMIT, &UDiagnosis::second_limit, true},
      {U_HOME, &UDiagnosis::home, true},
      {U_STORE, &UDiagnosis::store},
  };
  run_blocks<UDiagnosis>(r_, *this, kBlocks);
  // Each step reports whether the settings changed, as r_.take_settings_changed() gives it.
  return {r_.take_settings_changed()};
}

std::chrono::milliseconds UDiagnosis::creep_bound() const {
  // The way the axis brakes past a switch from the search speed (0.5 V,
  // braking at V per acceleration time), crept back at V / 20.
  const double v = std::fabs(r_.values.max_speed);
  // With max_speed 40 and acceleration_time 0.2, braking from 20 at 200 per second squared covers
  // 20²/(2·200) = 40·0.2/8 = 1, crept back at 40/20 = 2.
  return job_bound(v * std::fabs(r_.values.acceleration_time) / 8.0, v / 20.0);
}

std::chrono::milliseconds UDiagnosis::search_bound() const {
  // fabs keeps the bound positive when max_speed is stored negative.
  return r_.travel_bound(kSearchSpeed * std::fabs(r_.values.max_speed));
}

bool UDiagnosis::try_done() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if (!complete(status)) return r_.keep_waiting(status);
  const bool positive = (status & proto::axis_status::kPositiveLimit) != 0;
  const bool negative = (status & proto::axis_status::kNegativeLimit) != 0;
  if (positive && negative) {
    r_.append("U Positive and Negative limiter triggered");
    r_.stop();
    return false;
  }
  // Already on the positive limit, so first_limit will find it on its first poll without a search.
  if (positive) {
    r_.state |= U_FIRST_LIMIT;
  } else if (negative) {
    AxisSetup& v = r_.values;
    v.motor_direction = reversed_motor_direction(v.motor_direction);
    if (!r_.write_int(proto::axis_offset::kMotorDirection, v.motor_direction)) return false;
    motor_inverted_ = true;
    r_.state |= U_FIRST_LIMIT;
  } else {
    Controller& c = r_.ports().controller;
    const float v = r_.values.max_speed;
    // The jog starts at max_speed and is set straight to half of it, in the positive jog
    // direction.
    c.jog_start(kAxis, v);
    c.change_speed(kAxis, kSearchSpeed * v);
    r_.append("Searching limiter");
    r_.state = U_FIRST_LIMIT;
  }
  r_.await({0, true, search_bound()});
  return true;
}

// The sign of speed picks the way off the switch. The move is stopped only when the poll is met
// within creep_bound. The axis is stopped at once where the switch released.
bool UDiagnosis::creep_off(float speed) {
  Controller& c = r_.ports().controller;
  c.jog_start(kAxis, r_.values.max_speed);
  c.change_speed(kAxis, speed);
  if (r_.poll_until(off_both_limits, {speed > 0.0f ? 1 : -1, true, creep_bound()}, kPollPause) !=
      DiagnosisRun::Poll::met)
    return false;
  c.stop(kAxis, proto::stop_mode::kImmediately);
  c.jog_stop();
  return true;
}

// All four counters are read and written back, so only U's count becomes 0 and the other axes keep
// theirs.
bool UDiagnosis::zero_counter() {
  std::array<int, 4> pulses{};
  if (!r_.read_pulses(pulses)) return false;
  pulses[kAxis] = 0;
  r_.ports().controller.set_pulse_count(pulses.data());
  return true;
}

// Stops on whichever limit shows, records its side in r_.first_limit, creeps off it and zeroes the
// counter there, then starts the search for the opposite limit.
bool UDiagnosis::first_limit() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  Controller& c = r_.ports().controller;
  AxisSetup& v = r_.values;
  if ((status & proto::axis_status::kPositiveLimit) != 0) {
    r_.append("Positive limiter finded");
    c.stop(kAxis, proto::stop_mode::kImmediately);
    c.jog_stop();
    r_.first_limit = 1;
    r_.state = U_SECOND_LIMIT;
  } else if ((status & proto::axis_status::kNegativeLimit) != 0) {
    r_.append("Negative limiter finded");
    c.stop(kAxis, proto::stop_mode::kImmediately);
    c.jog_stop();
    r_.first_limit = -1;
    // The trial may have seen this limit already and turned the motor round.
    if (!motor_inverted_) {
      v.motor_direction = reversed_motor_direction(v.motor_direction);
      if (!r_.write_int(proto::axis_offset::kMotorDirection, v.motor_direction)) return false;
      motor_inverted_ = true;
    }
    r_.state = U_SECOND_LIMIT;
    // In pulse units the run ends here: there is no k3 and no homing. A store result of 0 counts
    // as success.
    if (v.u_unit == kUnitPulses) {
      const int stored = r_.store_to_flash();
      r_.append_line("");
      r_.append(stored == 0 ? "U Diagnosis finished_OK_1" : "U Diagnosis finished_save param fail_1");
      if (stored == 0) r_.set_finished();
      r_.stop();
      return false;
    }
  } else {
    return r_.keep_waiting(status);
  }

  r_.ports().clock.sleep_for(kBeforeCreep);
  const float creep = v.max_speed / 20.0f;
  // The creep runs away from the switch. With first_limit 1 and max_speed 40 it runs at -2.
  if (!creep_off(static_cast<float>(-r_.first_limit) * creep)) return false;
  if (r_.poll_until(complete, {0, false, creep_bound()}, kStandstillPause) != DiagnosisRun::Poll::met) return false;
  // The zero sits where the first switch released, so the count read in second_limit spans release
  // point to release point.
  if (!zero_counter()) return false;

  c.jog_start(kAxis, v.max_speed);
  if (r_.first_limit == 1) {
    c.change_speed(kAxis, -kSearchSpeed * v.max_speed);
    r_.append("Negative limiter searching");
  } else {
    c.change_speed(kAxis, kSearchSpeed * v.max_speed);
    r_.append("Positive limiter searching");
  }
  r_.ports().clock.sleep_for(kAfterFirstLimit);
  // The stamp is taken after kAfterFirstLimit, so search_time_ leaves that sleep out.
  search_started_ = r_.ports().clock.tick_count();
  // Its end is motion complete: the next block tells whether it found the limit.
  r_.await({-r_.first_limit, false, search_bound()});
  return true;
}

bool UDiagnosis::second_limit() {
  int status = 0;
  if (!r_.read_status(status)) return false;
  if (!complete(status)) return r_.keep_waiting(status);
  // This is the time from the stamp in first_limit until motion complete. home turns it into a
  // travel estimate.
  search_time_ = r_.ports().clock.tick_count() - search_started_;
  const AxisSetup& v = r_.values;
  const bool negative_expected = r_.first_limit == 1;
  if ((status & (negative_expected ? proto::axis_status::kNegativeLimit : proto::axis_status::kPositiveLimit)) == 0) {
    r_.second_limit_missing(negative_expected);
    return false;
  }
  r_.append(negative_expected ? "Negative limiter finded" : "Positive limiter finded");
  // The creep goes back the way the search came. When the first limit was positive, the negative
  // switch is left at +max_speed/20.
  if (!creep_off(static_cast<float>(r_.first_limit) * (v.max_speed / 20.0f))) return false;

  std::array<int, 4> pulses{};
  if (!r_.read_pulses(pulses)) return false;
  const std::int32_t per_travel = v.u_steps * 1000;
  if (per_travel == 0 || !(std::isfinite(v.resolution) && v.resolution != 0.0f)) {
    // Nothing to divide by: no k3 rather than an infinite one.
    r_.append("U Diagnosis mapping error");
    r_.stop();
    return false;
  }
  // For example, 120000 pulses with u_steps 4 gives 120000/4000 = 30, and with resolution 0.5 that
  // makes k3 = 60.
  const double k3 = std::fabs(static_cast<double>(pulses[kAxis]) / per_travel / v.resolution);
  if (!r_.write_float(proto::axis_offset::kMappingFactor, static_cast<float>(k3))) return false;
  r_.append("U Mapping finished_Startting home");
  r_.state = U_HOME;
  return true;
}

bool UDiagnosis::home() {
  Controller& c = r_.ports().controller;
  const AxisSetup& v = r_.values;
  const double search_speed = kSearchSpeed * std::fabs(v.max_speed);
  // The travel as the search between the limits measured it.
  const double travel = search_speed * std::chrono::duration<double>(search_time_).count();
  if (homes_in_controller(r_.context().firmware_version)) {
    c.go_home(kAxis, kControllerHomingSpeed);
    if (r_.poll_until(complete, {0, false, job_bound(travel, kControllerHomingSpeed)}, kPollPause) !=
        DiagnosisRun::Poll::met)
      return false;
    r_.append("U Hardware home finished");
  } else {
    c.jog_start(kAxis, v.max_speed);
    c.change_speed(kAxis, -kSearchSpeed * v.max_speed);
    // The negative jog ends at motion complete. Nothing here checks which limit stopped it.
    if (r_.poll_until(complete, {0, false, job_bound(travel, search_speed)}, kPollPause) != DiagnosisRun::Poll::met)
      return false;
    c.jog_start(kAxis, v.max_speed);
    // fabs makes the creep positive, off the negative switch, whatever the sign of max_speed.
    c.change_speed(kAxis, std::fabs(static_cast<double>(v.max_speed) / 20.0));
    const auto off_negative = [](int status) { return (status & proto::axis_status::kNegativeLimit) == 0; };
    if (r_.poll_until(off_negative, {1, true, creep_bound()}, kPollPause) != DiagnosisRun::Poll::met) return false;
    c.stop(kAxis, proto::stop_mode::kImmediately);
    // The count is zeroed where the negative switch released, as in first_limit.
    if (!zero_counter()) return false;
  }
  r_.state = U_STORE;
  return true;
}

bool UDiagnosis::store() {
  // A result of 0 is success. After stop the method returns false in either case.
  const int stored = r_.store_to_flash();
  r_.append_line("");
  r_.append(stored == 0 ? "U Diagnosis finished_OK_2" : "U Diagnosis finished_save param fail_2");
  if (stored == 0) r_.set_finished();
  r_.stop();
  return false;
}

}  // namespace tunewright
