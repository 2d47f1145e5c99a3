/*
 * Runs one poll of the controller per tick and gathers everything the window should show into a
 * DemoView, which it returns instead of touching widgets. A tick reads axis status, inputs,
 * positions, pulse counts, motion and counter flags, and then a monitor group, in that order. A
 * failed status, position, count or monitor read sets polling_allowed_ to false and ends the
 * running jobs. Between ticks it keeps the watched motions with their axis claims, the last
 * positions for directions and speeds, and the error that ended a job, so the status line can keep
 * showing it. The burn-in runner steps last, and only when every read on that tick passed.
 */
#include "tunewright/demo/status_poll.h"

#include <cmath>
#include <cstdio>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/monitor.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/accessory_commands.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// AxisStatus bits of the four lamps of an axis, in lamp order.
constexpr std::array<int, 4> kLampBits{proto::axis_status::kPositiveLimit, proto::axis_status::kNegativeLimit,
                                       proto::axis_status::kMotionComplete, proto::axis_status::kHomed};

// Counts the ticks in a row that beep and show the error; the sixth tick resets the count, so
// while an error stands, five beeping ticks are followed by one silent tick.
constexpr int kToneTicks = 5;
// Speeds are computed every sixth tick, over the time since the last computation.
constexpr int kSpeedEvery = 6;

constexpr std::string_view kReportLineEnd = "\r\n";

}  // namespace

std::string hex_word(std::uint32_t word) {
  char text[16];
  // At least four hex digits, zero-padded: 0x1A becomes 0x001A, and longer words keep every digit.
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

std::string monitor_text(const MonitorWords& words, int input_word) {
  std::string text;
  // Words 0 to 12 come one per line. A second line labelled 12 then holds the input word's 16
  // bits, most significant first, in groups of four separated by commas. Word 13 and the input
  // word in hex follow.
  for (int w = 0; w <= 12; ++w)
    text += join(format_int(w), ":", format_int(static_cast<std::int32_t>(words[w])), kReportLineEnd);
  text += "12:";
  for (int bit = 15; bit >= 0; --bit) {
    text += (input_word >> bit) & 1 ? '1' : '0';
    if (bit % 4 == 0 && bit > 0) text += ',';
  }
  text += kReportLineEnd;
  text += join("13:", format_int(static_cast<std::int32_t>(words[13])), kReportLineEnd);
  char input_hex[16];
  // Space-padded to four hex digits here, unlike hex_word.
  std::snprintf(input_hex, sizeof input_hex, "14:0x%4X", static_cast<unsigned>(input_word));
  text += join(input_hex, kReportLineEnd);
  return text;
}

StatusPoll::StatusPoll(Controller& controller, Clock& clock, Beeper& beeper, const DemoTexts& texts,
                       ProbeLog& probe_log, BurnInRunner& burn_in)
    : controller_(controller),
      clock_(clock),
      beeper_(beeper),
      texts_(texts),
      probe_log_(probe_log),
      burn_in_(burn_in) {}

void StatusPoll::stop_polling(DemoView& view, int result, std::string_view call) {
  // Later ticks return an empty view at once.
  polling_allowed_ = false;
  view.text(demo_id::kStatusLine, failed_call(result, call));
  end_jobs(failed_read(controller_, result, call), view);
}

void StatusPoll::end_jobs(const JobEnd& end, DemoView& view) {
  // Whether any motion was watched must be known before release_all runs.
  const bool motions = motion_watch_.any();
  motion_watch_.release_all();
  release_claims();
  // A running burn-in ends itself and writes its own status line. Otherwise the watched motions
  // are stopped and reported. With neither running there is nothing to end, and no error is
  // remembered.
  if (burn_in_.running()) {
    burn_in_.end_by(end, view);
  } else if (motions) {
    const bool stopped = stop_job_axes(controller_);
    view.text(demo_id::kStatusLine, texts_.job_ended(end, stopped));
  } else {
    return;
  }
  // The line the status shows now: the burn-in's or the motions'.
  if (end.reason == JobEndReason::controller_error)
    error_ended_job_.emplace(end.code, view.text_of(demo_id::kStatusLine).value_or(std::string()));
}

void StatusPoll::release_motions() {
  motion_watch_.release_all();
  release_claims();
}

void StatusPoll::release_motions(unsigned axes) {
  for (int axis = 0; axis < 4; ++axis)
    if ((axes & axis_bit(axis)) != 0) motion_watch_.release(axis);
  release_claims();
}

// Only axes that are no longer watched give up their claim, so a claim lasts as long as its axis's
// watch.
void StatusPoll::release_claims() {
  for (int axis = 0; axis < 4; ++axis)
    if (!motion_watch_.watching(axis)) motion_claims_[static_cast<std::size_t>(axis)].release();
}

void StatusPoll::watch_homing(int axis, double speed, MotionClaim claim) {
  // Where the switch or the mark lies is the homing's to find: either limit
  // may be part of it, and the whole travel its distance.
  motion_watch_.watch(axis, kTravelEither, job_bound(machine_travel(controller_, axis), speed), clock_.tick_count(),
                      pending_error_);
  // An axis outside 0 to 3 is watched but gets no claim slot.
  if (axis >= 0 && axis < 4) motion_claims_[static_cast<std::size_t>(axis)] = claim.split(axis_bit(axis));
}

void StatusPoll::watch_motion(unsigned axes, const AxisValues& targets, double speed, MotionClaim claim) {
  // Several axes share their way: its length bounds each of them. U may
  // count in steps or pulses rather than in the millimetres of its
  // position: its whole travel stands for its way.
  double travel = 0.0;
  for (int axis = 0; axis < 4; ++axis) {
    if ((axes & (1u << axis)) == 0) continue;
    // When the last position is known, each axis adds its distance to target; without one, or for
    // U, it adds its whole machine travel. For example, X going 10 → 40 and Y going 0 → 40 give a
    // travel of 70 for both watches.
    travel += positions_ && axis != proto::kAxisU ? std::fabs(targets[axis] - (*positions_)[axis])
                                                  : machine_travel(controller_, axis);
  }
  for (int axis = 0; axis < 4; ++axis) {
    if ((axes & (1u << axis)) == 0) continue;
    // Without a position from an earlier tick the direction is unknown, so either limit is
    // allowed.
    const int direction = positions_ ? travel_direction((*positions_)[axis], targets[axis]) : kTravelEither;
    motion_watch_.watch(axis, direction, job_bound(travel, speed), clock_.tick_count(), pending_error_);
    // Each axis gets its own share of the claim.
    motion_claims_[static_cast<std::size_t>(axis)] = claim.split(axis_bit(axis));
  }
}

DemoView StatusPoll::tick(const PollInputs& inputs) {
  DemoView view;
  // After a failed read nothing more is read until polling is allowed again.
  if (!polling_allowed_) return view;

  if (const int result = controller_.get_axis_status(axis_status_.data()); result != 0) {
    stop_polling(view, result, "movaris_get_axis_status");
    return view;
  }
  // Jobs the watch finds over are ended first. Axes whose motion completed are then released,
  // along with their claims, before the lamps show this status.
  if (const auto end = motion_watch_.check(axis_status_, std::nullopt, clock_.tick_count())) end_jobs(*end, view);
  motion_watch_.release_complete(axis_status_);
  release_claims();
  for (int axis = 0; axis < 4; ++axis) show_lamps(axis, view);
  if (inputs.connected)
    for (int axis = 0; axis < 4; ++axis) gate_axis_buttons(axis, view, inputs.u_axis_fitted);

  int input_word = 0;
  controller_.get_input(&input_word);
  show_inputs(input_word, view);

  AxisValues positions{};
  if (const int result = controller_.get_all_scale(positions.data()); result != 0) {
    stop_polling(view, result, "movaris_get_all_scale");
    return view;
  }
  for (int axis = 0; axis < 4; ++axis) view.text(demo_id::kPositions[axis], format_fixed(positions[axis], 9));
  // Kept for watch_motion's distances and directions.
  positions_ = positions;

  if (inputs.light_model == kLiftLightModel) show_lift(view);

  std::array<int, 4> counts{};
  if (const int result = controller_.get_pulse_count(counts.data()); result != 0) {
    stop_polling(view, result, "movaris_get_pulse_count");
    return view;
  }
  for (int axis = 0; axis < 4; ++axis) view.text(demo_id::kCommandCounts[axis], format_int(counts[axis]));

  const std::uint32_t flags = show_flags(view);
  // While an error is pending it is reported; once it clears, the remembered error and the job it
  // ended are forgotten.
  if ((flags & proto::motion_flags::kErrorPending) != 0) {
    report_error(view);
  } else {
    pending_error_.reset();
    error_ended_job_.reset();
  }

  show_speeds(positions, counts, inputs.u_units, view);
  // A failed monitor read has already stopped polling, so the burn-in does not step on that tick.
  if (!show_monitor(inputs, input_word, view)) return view;

  if (burn_in_.running()) {
    BurnInStep step = burn_in_.step(inputs.max_speeds, inputs.speed_ratio);
    view.append(step.view);
    // A burn-in read that failed stops later ticks too.
    if (step.read_failed) polling_allowed_ = false;
  }
  return view;
}

void StatusPoll::show_inputs(int input_word, DemoView& view) const {
  for (int bit = 0; bit < 3; ++bit)
    view.inputs[kRowInput1 + bit] = (input_word >> bit) & 1 ? texts_.hi_level : texts_.low_level;
}

void StatusPoll::show_lift(DemoView& view) {
  int lift_position = 0, lift_status = 0;
  lift_read_state(controller_, &lift_position, &lift_status);
  view.text(demo_id::kLiftState, (lift_status & proto::lift_status::kStopped) != 0 ? "Stoped" : "Running");
  view.text(demo_id::kLiftPosition, format_int(lift_position));
}

std::uint32_t StatusPoll::show_flags(DemoView& view) {
  int motion_word = 0, count_status = 0;
  controller_.get_motion_status(&motion_word);
  controller_.get_count_status(&count_status);
  const auto flags = static_cast<std::uint32_t>(motion_word);
  view.text(demo_id::kFlagsLine, join(texts_.motion_status, hex_word(flags), " ", texts_.counter_status,
                                      hex_word(static_cast<std::uint32_t>(count_status))));

  // A probe capture is logged and flagged, so the window redraws the log.
  if ((count_status & proto::count_status::kProbeCaptured) != 0) {
    ProbeCapture capture;
    controller_.get_probe_capture_ijk(&capture.x, &capture.y, &capture.z, &capture.i, &capture.j, &capture.k);
    probe_log_.add(capture);
    view.probe_log_grew = true;
  }

  view.tick(demo_id::kJoystickEnable, (flags & proto::motion_flags::kJoystickEnabled) != 0);
  view.inputs[kRowEmergencyStop] =
      (flags & (proto::motion_flags::kEmergencyStop | proto::motion_flags::kBoxEmergencyStop)) != 0
          ? texts_.switch_triggered
          : texts_.switch_no_trigger;
  // Probe ready wins over contact; with neither flag set, the probe is shown as not in place.
  if ((flags & proto::motion_flags::kProbeReady) != 0)
    view.inputs[kRowTouchProbe] = texts_.switch_no_trigger;
  else if ((count_status & proto::count_status::kProbeContact) != 0)
    view.inputs[kRowTouchProbe] = texts_.switch_triggered;
  else
    view.inputs[kRowTouchProbe] = texts_.probe_not_in_place;
  // The linear moves are enabled only while the coordinated flag is set.
  const bool coordinated = (flags & proto::motion_flags::kCoordinated) != 0;
  view.enable(demo_id::kLinearToStart, coordinated);
  view.enable(demo_id::kLinearToEnd, coordinated);
  return flags;
}

void StatusPoll::report_error(DemoView& view) {
  int code = 0;
  controller_.get_last_err(&code);
  view.last_error = code;
  pending_error_ = code;
  // A different error code means the remembered job was not ended by this error, so its line is
  // dropped.
  if (error_ended_job_ && error_ended_job_->first != code) error_ended_job_.reset();
  if (++error_tone_count_ <= kToneTicks) {
    // The job the error ended says so for as long as the error stands.
    view.text(demo_id::kStatusLine,
              error_ended_job_ ? error_ended_job_->second : join(texts_.last_err_code, format_int(code)));
    beeper_.beep(kErrorToneHz, kErrorToneLength);
  } else {
    error_tone_count_ = 0;
  }
  // A running burn-in, or a watched motion this error ended, is ended with the error code as its
  // reason. The burn-in is then completed either way.
  if (const auto end = motion_watch_.check(axis_status_, code, clock_.tick_count());
      burn_in_.running() || (end && end->reason == JobEndReason::controller_error)) {
    JobEnd by_error;
    by_error.reason = JobEndReason::controller_error;
    by_error.code = code;
    end_jobs(by_error, view);
  }
  burn_in_.complete();
}

void StatusPoll::show_lamps(int axis, DemoView& view) const {
  const int status = axis_status_[axis];
  // Lamp k of an axis follows kLampBits[k].
  for (int k = 0; k < 4; ++k) view.lamp(demo_id::lamp(axis, k), (status & kLampBits[k]) != 0);
  view.lamp(demo_id::kFollowingErrorLamps[axis], (status & proto::axis_status::kFollowingError) != 0);
}

void StatusPoll::gate_axis_buttons(int axis, DemoView& view, bool u_axis_fitted) {
  const int homing = demo_id::kHomingButtons[axis];
  const int point_move = demo_id::kPointMoveButtons[axis];
  const bool burn_in = burn_in_.running();
  // The gate flags make each change happen once per edge: buttons are enabled when an axis
  // completes and disabled when it starts moving, not on every tick.
  if ((axis_status_[axis] & proto::axis_status::kMotionComplete) != 0) {
    if (!gate_enabled_[axis] && !burn_in) {
      // Without a fourth axis its buttons stay as the refresh left them.
      const bool fitted = axis != proto::kAxisU || u_axis_fitted;
      view.enable(homing, fitted);
      view.enable(point_move, fitted);
      gate_enabled_[axis] = true;
      gate_disabled_[axis] = false;
    } else if (axis == proto::kAxisX && burn_in && !gate_enabled_[axis]) {
      return;
    }
  } else {
    if (!gate_disabled_[axis]) {
      view.enable(homing, false);
      view.enable(point_move, false);
      // Any moving axis also disables burn-in start and the joystick switch.
      view.enable(demo_id::kBurnInStart, false);
      view.enable(demo_id::kJoystickEnable, false);
      gate_disabled_[axis] = true;
      gate_enabled_[axis] = false;
    }
    // A moving X ends the check here. Other axes fall through, but the check below needs X, Y and
    // Z all enabled.
    if (axis == proto::kAxisX) return;
  }
  // Burn-in and joystick come back only once X, Y and Z are all complete; U is not required.
  if (gate_enabled_[0] && gate_enabled_[1] && gate_enabled_[2]) {
    view.enable(demo_id::kBurnInStart, true);
    view.enable(demo_id::kJoystickEnable, true);
  }
}

void StatusPoll::show_speeds(const AxisValues& positions, const std::array<int, 4>& counts, const UUnits& units,
                             DemoView& view) {
  const std::chrono::milliseconds now = clock_.tick_count();
  // The first call only records the base time, the X to Z positions and U's pulse count.
  if (!speed_base_taken_) {
    speed_base_taken_ = true;
    speed_time_ = now;
    for (int axis = 0; axis < 3; ++axis) speed_positions_[axis] = positions[axis];
    speed_u_count_ = counts[3];
  }
  if (++speed_ticks_ < kSpeedEvery) return;
  speed_ticks_ = 0;
  // Milliseconds are turned into seconds: over 600 ms, X moving from 2.0 to 5.0 shows 5.00.
  const double dt = static_cast<double>((now - speed_time_).count()) * 0.001;
  // No time passed: nothing to divide by; the next computation spans it.
  if (dt <= 0.0) return;
  for (int axis = 0; axis < 3; ++axis) {
    view.text(demo_id::kSpeeds[axis], format_fixed((positions[axis] - speed_positions_[axis]) / dt, 2));
    speed_positions_[axis] = positions[axis];
  }
  // U's speed comes from its pulse count and is shown in its own units. With a zero mapping
  // nothing is written, and the last speed stays.
  const double counts_per_second = static_cast<double>(counts[3] - speed_u_count_) / dt;
  if (const auto shown = units.shown_speed(counts_per_second)) view.text(demo_id::kUSpeed, format_fixed(*shown, 2));
  speed_u_count_ = counts[3];
  speed_time_ = now;
}

bool StatusPoll::show_monitor(const PollInputs& inputs, int input_word, DemoView& view) {
  std::array<std::uint8_t, proto::kMaxReplyPayload> reply{};
  const auto request = proto::monitor_request(inputs.monitor_group);
  const int result =
      controller_.super_command(proto::pass_through_code(proto::CMD_READ_MONITOR), static_cast<int>(request.size()),
                                proto::kMonitorGroupSize, request.data(), reply.data());
  if (result != 0) {
    stop_polling(view, result, "movaris_super_command");
    return false;
  }
  MonitorWords words{};
  // Each word is decoded from the reply by its index.
  for (int w = 0; w < proto::kMonitorGroupWords; ++w) words[w] = proto::monitor_word(reply.data(), w);
  std::string text = monitor_text(words, input_word);
  // Written only when it changed, so the field keeps its scroll position.
  if (!monitor_shown_ || text != shown_monitor_) {
    view.text(demo_id::kMonitorText, text);
    shown_monitor_ = std::move(text);
    monitor_shown_ = true;
  }
  // Word 0 gives the collision state: 0 means not collided, 1 collided, and anything else not
  // supported.
  view.inputs[kRowCollided] = words[0] == 0 ? texts_.not_collide : words[0] == 1 ? texts_.collided : texts_.not_support;
  return true;
}

}  // namespace tunewright
