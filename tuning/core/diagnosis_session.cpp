#include <bit>
#include <cmath>
#include <limits>

#include "diagnosis_common.h"
#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/axis_stops.h"
#include "tunewright/flash_save.h"
#include "tunewright/link_recovery.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/apply_params.h"
#include "tunewright/tuning/diagnosis.h"

namespace tunewright {

namespace proto = movaris::protocol;
using namespace diagnosis;

namespace {

// The soft limits a run opens while it searches, in counts either way.
constexpr float kOpenSoftLimitCounts = 2000000000.0f;
constexpr std::chrono::milliseconds kUTrialTime{600};
// U's trial jog, as a part of its maximum speed.
constexpr float kUTrialSpeed = 0.25f;
// The diagnosis stores with this byte (the first of the long-operation time
// just put into the send buffer).
constexpr std::uint8_t kDiagnosisStoreByte = 0;

bool usable_speed(float speed) { return std::isfinite(speed) && speed > 0.0f; }

}  // namespace

bool homes_in_controller(std::int32_t firmware_version) {
  return firmware_version / 100 >= kHardwareHomingFirmwareDate;
}

DiagnosisRun::DiagnosisRun(DiagnosisPorts ports, DiagnosisContext context)
    : ports_(ports), context_(std::move(context)) {}

std::string DiagnosisRun::text(std::string_view key) const { return lookup_text(kSection, key); }

void DiagnosisRun::append(std::string_view key) { log_ += text(key); }

void DiagnosisRun::append_line(const std::string& line) { log_ += line + "\r\n"; }

void DiagnosisRun::refresh_log() {
  if (log_ == shown_log_) return;
  shown_log_ = log_;
  ports_.window.show_log(shown_log_);
}

PromptAnswer DiagnosisRun::box(const Notice& notice, PromptButtons buttons) {
  return ports_.prompt.message(notice, buttons);
}

bool DiagnosisRun::write_int(int offset, std::int32_t value) {
  const int number = proto::axis_param(values.axis, offset);
  const int result = write_param_i32(ports_.controller, number, value);
  if (result != 0) write_failed(join("P", format_int(number)), result);
  return result == 0;
}

bool DiagnosisRun::write_float(int offset, float value) {
  const int number = proto::axis_param(values.axis, offset);
  const int result = write_param_f32(ports_.controller, number, value);
  if (result != 0) write_failed(join("P", format_int(number)), result);
  return result == 0;
}

bool DiagnosisRun::stop_all_axes() { return stop_every_axis(ports_.controller, proto::stop_mode::kImmediately).ok(); }

void DiagnosisRun::tell_stops(bool stopped) {
  append(stopped ? "Diagnosis axes stopped" : "Diagnosis stops unsent");
  stops_told_ = true;
}

void DiagnosisRun::stop() {
  state = 0;
  // The page is going: the axes stopped when it gave the run up.
  if (abandoned_) {
    claim_.release();
    return;
  }
  const bool stopped = stop_all_axes();
  if (!stopped && !stops_told_) tell_stops(false);
  if (limits_open_ && !finished_) append("Diagnosis soft limits open");
  limits_open_ = false;
  stops_told_ = false;
  claim_.release();
  ports_.window.enable_run_controls(true);
  refresh_log();
  ports_.window.reload();
}

void DiagnosisRun::halt() {
  if (state == 0) return;
  state = 0;
  // The stops fail on the lost link and are owed until it is back.
  tell_stops(stop_all_axes());
  if (limits_open_ && !finished_) append("Diagnosis soft limits open");
  limits_open_ = false;
  stops_told_ = false;
  claim_.release();
  refresh_log();
}

void DiagnosisRun::communication_failed() {
  // Nothing read is trusted: the axes stop before anything else is said.
  state = 0;
  const bool stopped = stop_all_axes();
  append_line(lookup_text("Start Page", "Communication error"));
  if (!stopped) tell_stops(false);
  stop();
}

void DiagnosisRun::write_failed(const std::string& what, int result) {
  // The run goes no further on what the controller did not take.
  state = 0;
  ended_by_write_ = true;
  const bool stopped = stop_all_axes();
  append_text(fill_in(text("Diagnosis write failed"), {what, format_int(result)}));
  tell_stops(stopped);
  stop();
}

void DiagnosisRun::second_limit_missing(bool negative_expected) {
  state = 0;
  const char* key = negative_expected ? "Negative limiter failure" : "Positive limiter failure";
  box({text(key), context_.program_name, NoticeIcon::none});
  append(key);
  stop();
}

bool DiagnosisRun::read_status(int& status) {
  if (ports_.controller.get_axis_status(axis_status_.data()) != 0) {
    communication_failed();
    return false;
  }
  status = axis_status_[static_cast<std::size_t>(values.axis)];
  return true;
}

bool DiagnosisRun::read_scale(std::array<double, 3>& position) {
  if (ports_.controller.get_scale(&position[0], &position[1], &position[2]) != 0) {
    communication_failed();
    return false;
  }
  return true;
}

bool DiagnosisRun::read_pulses(std::array<int, 4>& pulses) {
  if (ports_.controller.get_pulse_count(pulses.data()) != 0) {
    communication_failed();
    return false;
  }
  return true;
}

DiagnosisRun::Poll DiagnosisRun::poll_until(const std::function<bool(int)>& done, const DiagnosisWait& wait,
                                            std::chrono::milliseconds pause) {
  // Its own watch: the wait of the state around it goes on afterwards.
  DiagnosisWatch watch;
  watch.begin(values.axis, wait, ports_.clock.tick_count());
  for (;;) {
    int status = 0;
    if (!read_status(status)) return Poll::ended;
    if (done(status)) return Poll::met;
    if (const std::optional<DiagnosisEnd> end = watch.check(status, ports_.clock.tick_count())) {
      end_run(*end);
      return Poll::ended;
    }
    ports_.clock.sleep_for(pause);
    refresh_log();
    ports_.window.keep_alive();
    // The events just run may have closed the page: touch nothing more.
    if (abandoned_) return Poll::ended;
  }
}

void DiagnosisRun::await(const DiagnosisWait& wait) { watch_.begin(values.axis, wait, ports_.clock.tick_count()); }

bool DiagnosisRun::keep_waiting(int status) {
  const std::optional<DiagnosisEnd> end = watch_.check(status, ports_.clock.tick_count());
  if (!end) return true;
  end_run(*end);
  return false;
}

void DiagnosisRun::end_run(DiagnosisEnd end) {
  // The axes stop before anything else is asked or said.
  state = 0;
  const bool stopped = stop_all_axes();
  if (end.reason == DiagnosisEndReason::stopped) {
    // Standing still short of its goal: the controller may say why.
    int flags = 0;
    int code = 0;
    if (ports_.controller.get_motion_status(&flags) == 0 && (flags & proto::motion_flags::kErrorPending) != 0 &&
        ports_.controller.get_last_err(&code) == 0)
      end.error_code = code;
  }
  append_text(diagnosis_end_text(end, stopped));
  // The job rule's texts say how the stops went themselves; the diagnosis's
  // own following-error text does not.
  if (end.reason == DiagnosisEndReason::job && end.job.reason != JobEndReason::following_error)
    stops_told_ = true;
  else
    tell_stops(stopped);
  stop();
}

void DiagnosisRun::abandon() {
  if (state == 0 && !busy) return;
  abandoned_ = true;
  state = 0;
  stop_all_axes();
  claim_.release();
}

int DiagnosisRun::store_to_flash() {
  return flash_save_thread(ports_.controller, ports_.clock, kDiagnosisStoreByte).store_result;
}

bool DiagnosisRun::store_or_end() {
  const FlashSaveResult save = flash_save_thread(ports_.controller, ports_.clock, kDiagnosisStoreByte);
  if (save.long_op_result != 0) {
    write_failed("CMD_SET_LONG_OP_TIME", save.long_op_result);
    return false;
  }
  if (save.store_result != 0) {
    write_failed("CMD_STORE_FLASH", save.store_result);
    return false;
  }
  return true;
}

bool DiagnosisRun::set_mapping_scale(std::int64_t pulses, std::int64_t counts) {
  const auto axis = static_cast<std::size_t>(values.axis);
  travel_pulses_[axis] = static_cast<int>(pulses);
  travel_counts_[axis] = static_cast<int>(counts);
  if (counts == 0) {
    // A scale that does not count gives no mapping: nothing is written.
    append("Diagnosis scale not counting");
    stop();
    return false;
  }
  const auto scale = static_cast<float>(static_cast<double>(pulses) / static_cast<double>(counts));
  values.mapping_factor = scale;
  ports_.window.set_edit_text(kMappingEdit, format_fixed(scale, 7));
  return write_float(proto::axis_offset::kMappingFactor, scale / values.resolution);
}

bool DiagnosisRun::apply_result() {
  const std::optional<AxisSetup> taken = ports_.window.take_values();
  if (!taken) return false;
  // The unlock's results tell nothing: the writes after it do.
  unlock_guarded_writes(ports_.controller, context_.login_password, context_.access_code, AfterFailedInitial::go_on);
  values.resolution = taken->resolution;
  // The measured values are in the controller already: what got through
  // counts for the demo window even when a later write failed.
  settings_changed = true;
  if (!write_float(proto::axis_offset::kResolution, values.resolution)) return false;
  // The limits as the "%.2f" texts show them.
  values.positive_soft_limit = static_cast<float>(leading_double(ports_.window.edit_text(kPositiveSoftLimitEdit)));
  if (!write_int(proto::axis_offset::kSoftLimitPositive, to_counts(values.positive_soft_limit, values.resolution)))
    return false;
  values.negative_soft_limit = static_cast<float>(leading_double(ports_.window.edit_text(kNegativeSoftLimitEdit)));
  if (!write_int(proto::axis_offset::kSoftLimitNegative, to_counts(values.negative_soft_limit, values.resolution)))
    return false;
  if (!store_or_end()) return false;
  ports_.window.reload();
  return true;
}

DiagnosisSession::DiagnosisSession(DiagnosisPorts ports, DiagnosisContext context) : run_(ports, std::move(context)) {}

void DiagnosisSession::on_start_diagnosis() {
  // Before anything is written: no run on an axis another job moves.
  ClaimOutcome claimed = axis_claims().claim(MotionJob::diagnosis, axis_bit(run_.ports().window.values().axis));
  if (!claimed.granted()) {
    run_.box({claim_refusal_text(*claimed.refused), run_.text("Annotate "), NoticeIcon::error});
    return;
  }
  run_.set_finished(false);
  run_.ports().window.apply_params();
  run_.values = run_.ports().window.values();
  // Before the start opens them: the soft limits of the machine as just
  // applied (U's stay open and tell no travel).
  run_.travel = machine_travel(run_.ports().controller, run_.values.axis);
  std::string confirmation;
  if (run_.values.axis == kAxisU) {
    if (run_.values.u_unit == kUnitSteps) {
      confirmation = run_.text("Diagnosis U Unit_ShiftHolds Msg");
      run_.ports().window.enable_edit(kMappingEdit, true);
    } else if (run_.values.u_unit == kUnitPulses) {
      confirmation = run_.text("Diagnosis U Unit_Pulse Msg");
      run_.ports().window.set_edit_text(kMappingEdit, "1");
      run_.ports().window.enable_edit(kMappingEdit, false);
    }
  } else {
    if (static_cast<std::uint32_t>(run_.values.loop_mode) > 1) {
      run_.box({run_.text("Diagnosis inposition mode err"), run_.text("Annotate "), NoticeIcon::error},
               PromptButtons::ok_cancel);
      return;
    }
    confirmation = run_.text("Diagnosis XYZ Msg");
  }
  if (refuse_unusable_values()) return;
  if (run_.box({confirmation, run_.text("Annotate "), NoticeIcon::question}, PromptButtons::ok_cancel) !=
      PromptAnswer::ok)
    return;

  run_.state = 0;
  std::array<int, 4> axis_status{};
  if (run_.ports().controller.get_axis_status(axis_status.data()) != 0) {
    run_.box({lookup_text("Start Page", "Communication error"), run_.text("Annotate "), NoticeIcon::error});
    return;
  }
  // The limit word is written back below: a copy not read from the
  // controller must not be, so the diagnosis does not start.
  Controller& controller = run_.ports().controller;
  const Read<std::int32_t> polarity =
      read_param_i32(controller, proto::axis_param(run_.values.axis, proto::axis_offset::kLimitPolarity));
  const Read<std::int32_t> direction =
      read_param_i32(controller, proto::axis_param(run_.values.axis, proto::axis_offset::kMotorDirection));
  if (!polarity || !direction) {
    run_.box({lookup_text("Start Page", "Communication error"), run_.text("Annotate "), NoticeIcon::error});
    return;
  }
  run_.values.limit_polarity = *polarity;
  run_.values.motor_direction = *direction;

  const int status = axis_status[static_cast<std::size_t>(run_.values.axis)];
  const bool positive = (status & proto::axis_status::kPositiveLimit) != 0;
  const bool negative = (status & proto::axis_status::kNegativeLimit) != 0;
  if (positive && negative) {
    run_.values.limit_polarity =
        toggled_limit_polarity(toggled_limit_polarity(run_.values.limit_polarity, proto::limit_polarity::kPositive),
                               proto::limit_polarity::kNegative);
    // A refused write ends the run before it moves: the log tells it.
    run_.start_log("Auto diagnosis running");
    if (!run_.write_int(proto::axis_offset::kLimitPolarity, run_.values.limit_polarity)) return;
  } else if (positive) {
    if (!ask_about_active_limit(proto::limit_polarity::kPositive, "Positive limiter set note", false)) return;
  } else if (negative) {
    if (!ask_about_active_limit(proto::limit_polarity::kNegative, "Negative limiter set note", true)) return;
  }
  run_.start_log("Auto diagnosis running");
  run_.hold(std::move(claimed.claim));
  start_diagnosis();
}

bool DiagnosisSession::refuse_unusable_values() {
  const AxisSetup& v = run_.values;
  bool usable = true;
  std::string_view key = "Diagnosis speed error";
  if (v.axis == kAxisU) {
    usable = usable_speed(v.max_speed);
  } else if (!usable_speed(v.diagnosis_speed) || !usable_speed(v.homing_speed) || !usable_speed(v.max_speed)) {
    usable = false;
  } else if (!(std::isfinite(v.resolution) && v.resolution > 0.0f)) {
    usable = false;
    key = "Diagnosis resolution error";
  }
  if (!usable) run_.box({run_.text(key), run_.text("Annotate "), NoticeIcon::error});
  return !usable;
}

bool DiagnosisSession::ask_about_active_limit(int bit, std::string_view note_key, bool update_copy) {
  if (run_.box({run_.text(note_key), run_.text("Annotate"), NoticeIcon::question}, PromptButtons::yes_no) ==
      PromptAnswer::yes) {
    run_.ports().beeper.beep(2000, std::chrono::milliseconds(300));
    run_.ports().beeper.beep(400, std::chrono::milliseconds(200));
    run_.box({run_.text("Please reset power supply"), run_.text("Annotate"), NoticeIcon::error});
    return false;
  }
  const std::int32_t word = toggled_limit_polarity(run_.values.limit_polarity, bit);
  run_.start_log("Auto diagnosis running");
  if (!run_.write_int(proto::axis_offset::kLimitPolarity, word)) return false;
  if (update_copy) run_.values.limit_polarity = word;
  return true;
}

void DiagnosisSession::start_diagnosis() {
  Controller& c = run_.ports().controller;
  std::array<double, 3> position{};
  std::array<int, 4> pulses{};
  if (c.get_scale(&position[0], &position[1], &position[2]) != 0 || c.get_pulse_count(pulses.data()) != 0) {
    run_.communication_failed();
    return;
  }
  run_.start_positions = position;
  run_.start_pulses = pulses;

  const float resolution = run_.values.resolution;
  run_.values.positive_soft_limit = resolution * kOpenSoftLimitCounts;
  run_.values.negative_soft_limit = resolution * -kOpenSoftLimitCounts;
  if (!run_.write_int(proto::axis_offset::kSoftLimitPositive, to_counts(run_.values.positive_soft_limit, resolution)))
    return;
  run_.set_limits_open(true);
  if (!run_.write_int(proto::axis_offset::kSoftLimitNegative, to_counts(run_.values.negative_soft_limit, resolution)))
    return;
  // The controller takes the byte the page's send buffer still holds from
  // the Apply: the top byte of the maximum speed's bits.
  if (const int applied =
          apply_written_params(c, static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(run_.values.max_speed) >> 24));
      applied != 0) {
    run_.write_failed("CMD_APPLY_PARAMS", applied);
    return;
  }
  if (!run_.store_or_end()) return;
  run_.ports().window.set_edit_text(kPositiveSoftLimitEdit, format_fixed(run_.values.positive_soft_limit, 2));
  run_.ports().window.set_edit_text(kNegativeSoftLimitEdit, format_fixed(run_.values.negative_soft_limit, 2));

  const int axis = run_.values.axis;
  if (run_.values.loop_mode < 2) {
    c.jog_start(axis, run_.values.max_speed);
    c.change_speed(axis, axis == kAxisU ? kUTrialSpeed * run_.values.max_speed : run_.values.diagnosis_speed);
  }
  run_.ports().window.enable_run_controls(false);
  run_.first_limit = 0;
  run_.ticks = 0;
  ++run_.starts;
  run_.append("Try to move");

  if (axis != kAxisU) {
    run_.state = DIAG_TRY_MOVE;
    // The trial ends by its ticks; its own check is the following error.
    run_.await({});
    return;
  }
  run_.ports().clock.sleep_for(kUTrialTime);
  c.jog_stop();
  run_.state = U_TRIAL;
  run_.refresh_log();
  if (run_.box({run_.text("U If move"), run_.text("Annotate"), NoticeIcon::question}, PromptButtons::yes_no) ==
      PromptAnswer::yes) {
    run_.state |= U_TRY_DONE;
    run_.append("Try to move success");
    run_.await({0, false, run_.travel_bound(kUTrialSpeed * run_.values.max_speed)});
  } else {
    run_.append("U Try to move failed");
    run_.stop();
  }
}

}  // namespace tunewright
