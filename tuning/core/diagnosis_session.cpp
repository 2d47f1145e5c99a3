#include <bit>
#include <cmath>
#include <limits>

#include "diagnosis_common.h"
#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/flash_save.h"
#include "tunewright/link_recovery.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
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
// The diagnosis stores with this byte (the first of the long-operation time
// just put into the send buffer).
constexpr std::uint8_t kDiagnosisStoreByte = 0;

bool usable_speed(float speed) { return std::isfinite(speed) && speed > 0.0f; }

}  // namespace

std::int32_t firmware_date(std::int32_t version) { return version >= 1000000000 ? version / 100 : version; }

std::chrono::milliseconds poll_bound(double travel, double speed) {
  const double seconds = speed > 0.0 ? 2.0 * std::fabs(travel) / speed : 0.0;
  // A day at most: the bound is a safety net, not a schedule.
  const double ms = std::isfinite(seconds) ? std::min(seconds * 1000.0, 86400000.0) : 86400000.0;
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms)) + kPollMargin;
}

DiagnosisSession::DiagnosisSession(DiagnosisPorts ports, DiagnosisContext context)
    : ports_(ports), context_(std::move(context)) {}

std::string DiagnosisSession::text(std::string_view key) const { return lookup_text(kSection, key); }

void DiagnosisSession::append(std::string_view key) { log_ += text(key); }

void DiagnosisSession::append_line(const std::string& line) { log_ += line + "\r\n"; }

void DiagnosisSession::refresh_log() {
  if (log_ == shown_log_) return;
  shown_log_ = log_;
  ports_.window.show_log(shown_log_);
}

PromptAnswer DiagnosisSession::box(const Notice& notice, PromptButtons buttons) {
  return ports_.prompt.message(notice, buttons);
}

std::int32_t DiagnosisSession::inverted(std::int32_t direction, std::int32_t when, std::int32_t becomes,
                                        std::int32_t otherwise) {
  return direction == when ? becomes : otherwise;
}

void DiagnosisSession::write_int(int offset, std::int32_t value) {
  write_param_i32(proto::axis_param(values_.axis, offset), value, ports_.controller);
}

void DiagnosisSession::write_float(int offset, float value) {
  write_param_f32(proto::axis_param(values_.axis, offset), value, ports_.controller);
}

void DiagnosisSession::on_start_diagnosis() {
  ports_.window.apply_params();
  values_ = ports_.window.values();
  std::string confirmation;
  if (values_.axis == kAxisU) {
    if (values_.u_unit == kUnitSteps) {
      confirmation = text("Diagnosis U Unit_ShiftHolds Msg");
      ports_.window.enable_edit(kMappingEdit, true);
    } else if (values_.u_unit == kUnitPulses) {
      confirmation = text("Diagnosis U Unit_Pulse Msg");
      ports_.window.set_edit_text(kMappingEdit, "1");
      ports_.window.enable_edit(kMappingEdit, false);
    }
  } else {
    if (static_cast<std::uint32_t>(values_.loop_mode) > 1) {
      box({text("Diagnosis inposition mode err"), text("Annotate "), NoticeIcon::error}, PromptButtons::ok_cancel);
      return;
    }
    confirmation = text("Diagnosis XYZ Msg");
  }
  if (refuse_unusable_values()) return;
  if (box({confirmation, text("Annotate "), NoticeIcon::question}, PromptButtons::ok_cancel) != PromptAnswer::ok)
    return;

  state_ = 0;
  if (ports_.controller.get_axis_status(axis_status_.data()) != 0) {
    box({lookup_text("Start Page", "Communication error"), text("Annotate "), NoticeIcon::error});
    return;
  }
  read_param_i32(proto::axis_param(values_.axis, proto::K_LIMIT_POLARITY), &values_.limit_polarity, ports_.controller);
  read_param_i32(proto::axis_param(values_.axis, proto::K_MOTOR_DIRECTION), &values_.motor_direction,
                 ports_.controller);

  const int status = axis_status_[static_cast<std::size_t>(values_.axis)];
  const bool positive = (status & proto::AXIS_POSITIVE_LIMIT) != 0;
  const bool negative = (status & proto::AXIS_NEGATIVE_LIMIT) != 0;
  if (positive && negative) {
    values_.limit_polarity = toggled_limit_polarity(
        toggled_limit_polarity(values_.limit_polarity, proto::LIMIT_POLARITY_POSITIVE), proto::LIMIT_POLARITY_NEGATIVE);
    write_int(proto::K_LIMIT_POLARITY, values_.limit_polarity);
  } else if (positive) {
    if (!ask_about_active_limit(proto::LIMIT_POLARITY_POSITIVE, "Positive limiter set note", false)) return;
  } else if (negative) {
    if (!ask_about_active_limit(proto::LIMIT_POLARITY_NEGATIVE, "Negative limiter set note", true)) return;
  }
  log_ = text("Auto diagnosis running");
  start_diagnosis();
}

bool DiagnosisSession::refuse_unusable_values() {
  const AxisSetup& v = values_;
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
  if (!usable) box({text(key), text("Annotate "), NoticeIcon::error});
  return !usable;
}

bool DiagnosisSession::ask_about_active_limit(int bit, std::string_view note_key, bool update_copy) {
  if (box({text(note_key), text("Annotate"), NoticeIcon::question}, PromptButtons::yes_no) == PromptAnswer::yes) {
    ports_.beeper.beep(2000, std::chrono::milliseconds(300));
    ports_.beeper.beep(400, std::chrono::milliseconds(200));
    box({text("Please reset power supply"), text("Annotate"), NoticeIcon::error});
    return false;
  }
  const std::int32_t word = toggled_limit_polarity(values_.limit_polarity, bit);
  write_int(proto::K_LIMIT_POLARITY, word);
  if (update_copy) values_.limit_polarity = word;
  return true;
}

void DiagnosisSession::start_diagnosis() {
  Controller& c = ports_.controller;
  std::array<double, 3> position{};
  std::array<int, 4> pulses{};
  if (c.get_scale(&position[0], &position[1], &position[2]) != 0 || c.get_pulse_count(pulses.data()) != 0) {
    communication_failed();
    return;
  }
  start_positions_ = position;
  start_pulses_ = pulses;

  const float resolution = values_.resolution;
  values_.positive_soft_limit = resolution * kOpenSoftLimitCounts;
  values_.negative_soft_limit = resolution * -kOpenSoftLimitCounts;
  write_int(proto::K_SOFT_LIMIT_POSITIVE, to_counts(values_.positive_soft_limit, resolution));
  write_int(proto::K_SOFT_LIMIT_NEGATIVE, to_counts(values_.negative_soft_limit, resolution));
  // The controller takes the byte the page's send buffer still holds from
  // the Apply: the top byte of the maximum speed's bits.
  apply_written_params(static_cast<std::uint8_t>(std::bit_cast<std::uint32_t>(values_.max_speed) >> 24), c);
  store_to_flash();
  ports_.window.set_edit_text(kPositiveSoftLimitEdit, format_fixed(values_.positive_soft_limit, 2));
  ports_.window.set_edit_text(kNegativeSoftLimitEdit, format_fixed(values_.negative_soft_limit, 2));

  const int axis = values_.axis;
  if (values_.loop_mode < 2) {
    c.jog_start(axis, values_.max_speed);
    c.change_speed(axis, axis == kAxisU ? 0.25f * values_.max_speed : values_.diagnosis_speed);
  }
  ports_.window.enable_run_controls(false);
  first_limit_ = 0;
  ticks_ = 0;
  motor_inverted_ = false;
  append("Try to move");

  if (axis != kAxisU) {
    state_ = DIAG_TRY_MOVE;
    return;
  }
  ports_.clock.sleep_for(kUTrialTime);
  c.jog_stop();
  state_ = U_TRIAL;
  refresh_log();
  if (box({text("U If move"), text("Annotate"), NoticeIcon::question}, PromptButtons::yes_no) == PromptAnswer::yes) {
    state_ |= U_TRY_DONE;
    append("Try to move success");
  } else {
    append("U Try to move failed");
    on_stop_diagnosis();
  }
}

void DiagnosisSession::stop_all_axes() {
  for (int axis = 0; axis < proto::kAxisCount; ++axis) ports_.controller.stop(axis, proto::STOP_IMMEDIATELY);
  ports_.controller.jog_stop();
}

void DiagnosisSession::on_stop_diagnosis() {
  state_ = 0;
  stop_all_axes();
  ports_.window.enable_run_controls(true);
  refresh_log();
  ports_.window.reload();
}

void DiagnosisSession::communication_failed() {
  // Nothing read is trusted: the axes stop before anything else is said.
  state_ = 0;
  stop_all_axes();
  append_line(lookup_text("Start Page", "Communication error"));
  on_stop_diagnosis();
}

void DiagnosisSession::second_limit_missing(bool negative_expected) {
  state_ = 0;
  const char* key = negative_expected ? "Negative limiter failure" : "Positive limiter failure";
  box({text(key), context_.program_name, NoticeIcon::none});
  append(key);
  on_stop_diagnosis();
}

bool DiagnosisSession::read_status(int& status) {
  if (ports_.controller.get_axis_status(axis_status_.data()) != 0) {
    communication_failed();
    return false;
  }
  status = axis_status_[static_cast<std::size_t>(values_.axis)];
  return true;
}

bool DiagnosisSession::read_scale(std::array<double, 3>& position) {
  if (ports_.controller.get_scale(&position[0], &position[1], &position[2]) != 0) {
    communication_failed();
    return false;
  }
  return true;
}

bool DiagnosisSession::read_pulses(std::array<int, 4>& pulses) {
  if (ports_.controller.get_pulse_count(pulses.data()) != 0) {
    communication_failed();
    return false;
  }
  return true;
}

DiagnosisSession::Poll DiagnosisSession::poll_until(const std::function<bool(int)>& done,
                                                    std::chrono::milliseconds bound, std::chrono::milliseconds pause) {
  const auto started = ports_.clock.tick_count();
  for (;;) {
    int status = 0;
    if (!read_status(status)) return Poll::ended;
    if (done(status)) return Poll::met;
    if (ports_.clock.tick_count() - started > bound) {
      stop_all_axes();
      append("Diagnosis wait timeout");
      on_stop_diagnosis();
      return Poll::ended;
    }
    ports_.clock.sleep_for(pause);
    refresh_log();
    ports_.window.keep_alive();
  }
}

int DiagnosisSession::store_to_flash() {
  return flash_save_thread(ports_.controller, ports_.clock, kDiagnosisStoreByte).store_result;
}

bool DiagnosisSession::set_mapping_scale(std::int64_t pulses, std::int64_t counts) {
  const auto axis = static_cast<std::size_t>(values_.axis);
  travel_pulses_[axis] = static_cast<int>(pulses);
  travel_counts_[axis] = static_cast<int>(counts);
  if (counts == 0) {
    // A scale that does not count gives no mapping: nothing is written.
    append("Diagnosis scale not counting");
    on_stop_diagnosis();
    return false;
  }
  const auto scale = static_cast<float>(static_cast<double>(pulses) / static_cast<double>(counts));
  values_.mapping_factor = scale;
  ports_.window.set_edit_text(kMappingEdit, format_fixed(scale, 7));
  write_float(proto::K_MAPPING_FACTOR, scale / values_.resolution);
  return true;
}

bool DiagnosisSession::apply_diagnosis_result() {
  const std::optional<AxisSetup> taken = ports_.window.take_values();
  if (!taken) return false;
  // No result is looked at: the measured values are in the controller already.
  unlock_guarded_writes(context_.login_password, context_.access_code, AfterFailedInitial::go_on, ports_.controller);
  values_.resolution = taken->resolution;
  write_float(proto::K_RESOLUTION, values_.resolution);
  // The limits as the "%.2f" texts show them.
  values_.positive_soft_limit = static_cast<float>(leading_double(ports_.window.edit_text(kPositiveSoftLimitEdit)));
  write_int(proto::K_SOFT_LIMIT_POSITIVE, to_counts(values_.positive_soft_limit, values_.resolution));
  values_.negative_soft_limit = static_cast<float>(leading_double(ports_.window.edit_text(kNegativeSoftLimitEdit)));
  write_int(proto::K_SOFT_LIMIT_NEGATIVE, to_counts(values_.negative_soft_limit, values_.resolution));
  store_to_flash();
  settings_changed_ = true;
  ports_.window.reload();
  return true;
}

}  // namespace tunewright
