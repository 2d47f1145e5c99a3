#include "tunewright/controller_session.h"

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/axis_stops.h"
#include "tunewright/link_recovery.h"
#include "tunewright/login.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// Element 18 of the function configuration: 1 marks the older controller type.
constexpr int kControllerKindParam = proto::kFunctionConfigFirst + 18;
// MotionFlags bit of an active emergency stop.
// The start-up switches the lights off with this many levels, all zero.
constexpr std::size_t kStartUpLightLevels = 165;

}  // namespace

ConnectResult classify_initial_result(int result, const std::function<bool()>& reachable) {
  switch (result) {
    case MOVARIS_RC_OK:
      return ConnectResult::connected;
    case MOVARIS_RC_NO_LINK:
      return ConnectResult::no_link;
    // The controller's own report of a failing power supply.
    case 32:
    case 64:
      return ConnectResult::power_failure;
    case MOVARIS_RC_EXCHANGE_FAILED:
      // Without a controller the first read finds no reply, and the library
      // drops the link; a controller that answered keeps it.
      return reachable() ? ConnectResult::other_error : ConnectResult::no_link;
    default:
      return ConnectResult::other_error;
  }
}

StartUpOutcome ControllerSession::start(const ReportReadings& earlier) {
  StartUpOutcome outcome;
  outcome.initial_result = controller_.initial();
  return report(std::move(outcome), earlier);
}

StartUpOutcome ControllerSession::reconnect(const ReportReadings& earlier,
                                            std::optional<std::pair<std::int32_t, AccessCode>> fae_login) {
  StartUpOutcome outcome;
  outcome.initial_result = reinitialise(controller_);
  // Quietly: a controller still away is tried again later, not told about.
  if (outcome.initial_result != 0) return outcome;
  // A job that ended while the controller was away could not stop its axes:
  // they may still move, so the stops go first.
  send_owed_stops(controller_);
  outcome = report(std::move(outcome), earlier);
  if (outcome.connected() && fae_login && check_password(controller_, fae_login->first) == 0)
    send_access_code(controller_, kAccessCodeWord, fae_login->second);
  return outcome;
}

StartUpOutcome ControllerSession::report(StartUpOutcome outcome, const ReportReadings& earlier) {
  outcome.status = start_page("Try to connect ");
  outcome.result = classify_initial_result(outcome.initial_result, [this] { return link_is_working(controller_); });
  switch (outcome.result) {
    case ConnectResult::no_link:
      outcome.status += start_page("Can not connect");
      return outcome;
    case ConnectResult::power_failure:
      outcome.status += start_page("Power failt");
      return outcome;
    case ConnectResult::other_error:
      outcome.status += join(start_page("Other Error"), " movaris_initial(),rtn=", format_int(outcome.initial_result));
      return outcome;
    case ConnectResult::connected:
      break;
  }
  outcome.status += start_page("Initial success ") + "\r\n";
  // An unread kind counts as the ordinary controller; it only picks texts.
  outcome.controller_kind = read_param_i32(controller_, kControllerKindParam).value_or(0);
  outcome.readings = read_report_readings(controller_, earlier);
  outcome.report = outcome.controller_kind == kOlderControllerKind ? controller_report_older(outcome.readings)
                                                                   : controller_report(outcome.readings);
  outcome.status += outcome.report.text;
  return outcome;
}

bool ControllerSession::stop_axes_and_lights() {
  for (int axis = 0; axis < proto::kAxisCount; ++axis) controller_.stop(axis, proto::stop_mode::kDecelerate);
  const std::array<int, kStartUpLightLevels> lights_off{};
  controller_.set_light(lights_off.data());
  int flags = 0;
  controller_.get_motion_status(&flags);
  return (flags & proto::motion_flags::kEmergencyStop) != 0;
}

PollReading ControllerSession::poll(ErrorPoll rules) {
  PollReading reading;
  // Stops that went unanswered while the link faltered go out before
  // anything else, as soon as it carries frames again.
  if (stops_owed()) send_owed_stops(controller_);
  reading.result = controller_.get_last_err(&reading.code);
  if (reading.result != 0) {
    reading.code = 0;
    reading.link_lost = link_lost(controller_, reading.result);
    if (reading.link_lost) return reading;
  }
  if (rules.on_code(reading.code) != ErrorPoll::Step::end_tick) reading.joystick = read_joystick();
  return reading;
}

int ControllerSession::last_error() {
  int code = 0;
  return controller_.get_last_err(&code) == 0 ? code : 0;
}

std::array<int, 3> ControllerSession::read_joystick() {
  const std::array<std::uint8_t, 4> request{};
  controller_.super_command(proto::pass_through_code(proto::CMD_READ_JOYSTICK_ADC), 0, 6, request.data(),
                            joystick_reply_.data());
  std::array<int, 3> raw{};
  for (std::size_t i = 0; i < raw.size(); ++i)
    raw[i] = static_cast<int>(proto::get_u16_be(joystick_reply_.data() + 2 * i));
  return raw;
}

void ControllerSession::close(std::chrono::milliseconds pause) {
  send_access_code(controller_, static_cast<std::int32_t>(kAccessCodeWord), kLockingCode);
  controller_.close();
  clock_.sleep_for(pause);
}

}  // namespace tunewright
