/*
 * Model holds the simulated controller's state and answers requests: handle first calls advance to
 * bring the physics up to the clock's now, then dispatches through a static table of
 * member-function pointers indexed by command id. advance rebuilds each axis's settings from the
 * working parameters and follows the emergency stops. It then integrates the busy axes in steps of
 * at most kStep, pausing at each scripted probe event and capture sample time. The scripting
 * methods let a test place axes, force switches, set counts and schedule probe touches. restart
 * and power_cycle both go through boot_up, which resets the controller-side state while the
 * machine stays where it is, and then opens a boot window.
 */
#include "movaris/sim/model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace movaris::sim {

using namespace protocol;

namespace {

// The physics step: long enough to be cheap, short enough that a limit
// switch stops an axis within a fraction of a millimetre.
constexpr SimTime kStep = std::chrono::milliseconds(1);
// A motion left without a single frame for this long is stopped: nothing
// may make the controller integrate for ever.
constexpr SimTime kWatchdog = std::chrono::minutes(10);

// Clamps before rounding so out-of-range values saturate instead of overflowing; for example, 3e9
// gives 2147483647 and -3e9 gives -2147483648.
std::int32_t to_int32(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::llround(std::clamp(v, lo, hi)));
}

}  // namespace

// Only the status is set; every other reply field keeps its default.
Reply Reply::with_status(std::uint8_t status) {
  Reply reply;
  reply.status = status;
  return reply;
}

// A refusal also carries result 1, beside STATUS_REFUSED.
Reply Reply::refused() {
  Reply reply = with_status(STATUS_REFUSED);
  reply.result = 1;
  return reply;
}

// Sums the absolute values of words 2 to 5 of monitor group 0 in unsigned arithmetic, which wraps
// on overflow; a word holding -5 contributes 0u - word, that is 5.
std::uint32_t admin_reset_code(const std::array<std::uint32_t, kMonitorGroupWords>& group0) {
  std::uint32_t sum = 0;
  for (int w = 2; w <= 5; ++w) {
    const auto word = static_cast<std::int32_t>(group0[w]);
    sum += word < 0 ? 0u - group0[w] : group0[w];
  }
  return sum;
}

// Powers the axes up with a last argument of true, where boot_up passes false.
Model::Model(SimClock& clock, ModelOptions options)
    : machine(options.machine), parameters(options.admin_password), clock_(clock) {
  access.settings = options.settings;
  boot.boot_time = options.boot_time;
  joystick.connected = machine.joystick_box_fitted;
  joystick.supply = machine.joystick_supply;
  joystick.solution = parameters.working_int(param::kJoystickSolution);
  // Every monitor word defaults to 1000 * group + word, so group 2, word 5 reads 2005; words 2 to
  // 5 of group 0 are overwritten just below.
  for (int g = 0; g < kMonitorGroups; ++g)
    for (int w = 0; w < kMonitorGroupWords; ++w) monitor[g][w] = static_cast<std::uint32_t>(1000 * g + w);
  // CPU serial number; one word negative, as real serials often are.
  monitor[0][2] = 169552957u;
  monitor[0][3] = static_cast<std::uint32_t>(-20230906);
  monitor[0][4] = 4660u;
  monitor[0][5] = 86u;
  // Physics starts at the clock's current time, so the first advance integrates only the time
  // since construction.
  physics_time_ = now();
  for (int a = 0; a < kAxisCount; ++a) {
    settings_[static_cast<std::size_t>(a)] = AxisSettings::from(parameters.working(), a);
    axis(a).power_up(physics_time_, settings(a), machine.axes[static_cast<std::size_t>(a)], true);
  }
}

// Built once, on first call, as a function-local static; every command not listed stays nullptr,
// and handle answers it with STATUS_NOT_AVAILABLE.
const std::array<Model::Handler, kCommandCount>& Model::handlers() {
  static const std::array<Handler, kCommandCount> table = [] {
    std::array<Handler, kCommandCount> t{};
    t[CMD_CLEAR_AXIS] = &Model::clear_axis;
    t[CMD_SET_INPOS_WINDOW] = &Model::set_inpos_window;
    t[CMD_SET_PULSE_COUNT] = &Model::set_pulse_count;
    t[CMD_SET_SOFT_LIMIT] = &Model::set_soft_limit;
    t[CMD_JOG] = &Model::jog;
    t[CMD_JOG_STOP] = &Model::jog_stop;
    t[CMD_GO_HOME] = &Model::go_home;
    t[CMD_MOVE_AXIS] = &Model::move_axis;
    t[CMD_MOVE_LINEAR] = &Model::move_linear;
    t[CMD_STOP] = &Model::stop;
    t[CMD_TOUCH_MOVE] = &Model::touch_move;
    t[CMD_SET_SCALE_AXIS] = &Model::set_scale_axis;
    t[CMD_SET_SCALE_XYZ] = &Model::set_scale_xyz;

    t[CMD_READ_JOYSTICK_ADC] = &Model::read_joystick_adc;
    t[CMD_READ_STATUS] = &Model::read_status;
    t[CMD_READ_AXIS_STATUS] = &Model::read_axis_status;
    t[CMD_READ_MODEL] = &Model::read_model;
    t[CMD_READ_JOYSTICK] = &Model::read_joystick;
    t[CMD_READ_CLOCK] = &Model::read_clock;
    t[CMD_READ_SCALE] = &Model::read_scale;
    t[CMD_READ_PULSE_COUNT] = &Model::read_pulse_count;
    t[CMD_READ_JOYBOX_STATUS] = &Model::read_joybox_status;
    t[CMD_READ_MONITOR] = &Model::read_monitor;
    t[CMD_READ_TOUCH_FLAGS] = &Model::read_touch_flags;
    t[CMD_READ_LAST_ERROR] = &Model::read_last_error;
    t[CMD_READ_JOY_COMEBACK_POS] = &Model::read_joy_comeback_pos;
    t[CMD_READ_IDENTITY] = &Model::read_identity;
    t[CMD_READ_PROBE_CAPTURE] = &Model::read_probe_capture;
    t[CMD_READ_FIRMWARE] = &Model::read_firmware;

    t[CMD_SET_OUTPUT] = &Model::set_output;
    t[CMD_SET_PROBE] = &Model::set_probe;
    t[CMD_JOYSTICK_ON] = &Model::joystick_on;
    t[CMD_JOYSTICK_OFF] = &Model::joystick_off;
    t[CMD_HOST_VERSION] = &Model::host_version;
    t[CMD_SET_JOY_COMEBACK] = &Model::set_joy_comeback;
    t[CMD_HANDHELD_COORDINATES] = &Model::handheld_coordinates;
    t[CMD_UMS_WRITE] = &Model::ums_write;
    t[CMD_UMS_READ] = &Model::ums_read;
    t[CMD_SET_LIGHT] = &Model::set_light;

    t[CMD_SET_ADMIN_PASSWORD] = &Model::set_admin_password;
    t[CMD_CHECK_PASSWORD] = &Model::check_password;
    t[CMD_APPLY_PARAMS] = &Model::apply_params;
    t[CMD_ACCESS_CODE] = &Model::access_code;
    t[CMD_WRITE_PARAM] = &Model::write_param;
    t[CMD_READ_PARAM] = &Model::read_param;
    t[CMD_SELECT_PARAM_AREA] = &Model::select_param_area;
    t[CMD_RESTART] = &Model::restart_command;
    t[CMD_STORE_FLASH] = &Model::store_flash;
    t[CMD_UPDATE_SETTING] = &Model::update_setting;
    t[CMD_SET_LONG_OP_TIME] = &Model::set_long_op_time;
    t[CMD_FLASH_WRITE_BLOCK] = &Model::flash_write_block;
    t[CMD_FLASH_ERASE] = &Model::flash_erase;

    t[CMD_ZOOM_HOME] = &Model::zoom_home;
    t[CMD_ZOOM_MOVE] = &Model::zoom_move;
    t[CMD_TEST_TRAJECTORY] = &Model::test_trajectory;
    t[CMD_TEST_PROGRESS] = &Model::test_progress;
    t[CMD_READ_CAPTURE] = &Model::read_capture;
    t[CMD_LIGHT_IDENTITY] = &Model::light_identity;
    t[CMD_LIGHT_SAVE_LEVELS] = &Model::light_save_levels;
    t[CMD_LIGHT_TABLE] = &Model::light_table;
    t[CMD_LIFT_STATUS] = &Model::lift_status;
    t[CMD_LIFT] = &Model::lift_command;
    return t;
  }();
  return table;
}

// True only while booting_until is set and not yet reached; boot_up sets it to now plus boot_time.
bool Model::booting() const { return boot.booting_until && now() < *boot.booting_until; }

// advance comes first so the handler sees positions, errors and probe captures up to this instant;
// request.row->id must be below kCommandCount, because std::array's operator[] does not check it.
Reply Model::handle(const Request& request) {
  advance();
  const Handler handler = handlers()[request.row->id];
  if (handler == nullptr) return Reply::with_status(STATUS_NOT_AVAILABLE);
  return (this->*handler)(request);
}

// ---- Physics.

void Model::refresh_settings() {
  // Recomputed on every advance, so a parameter change takes effect by the next request.
  for (int a = 0; a < kAxisCount; ++a) {
    settings_[static_cast<std::size_t>(a)] = AxisSettings::from(parameters.working(), a);
    axis(a).refresh(settings(a), machine.axes[static_cast<std::size_t>(a)]);
  }
  joystick.connected = machine.joystick_box_fitted;
  joystick.supply = machine.joystick_supply;
}

// Errors fire only on the press edge of each stop. Axes are halted or released only when the
// combined state changes, so releasing one of two pressed stops leaves the axes halted.
void Model::follow_emergency_stops() {
  const bool pressed = emergency_stop || box_emergency_stop;
  const bool was = emergency_stop_seen_ || box_emergency_stop_seen_;
  if (emergency_stop && !emergency_stop_seen_) raise_error(ERROR_EMERGENCY_STOP);
  if (box_emergency_stop && !box_emergency_stop_seen_) raise_error(ERROR_BOX_EMERGENCY_STOP);
  if (pressed != was)
    for (int a = 0; a < kAxisCount; ++a) {
      if (pressed)
        axis(a).halt(physics_time_, settings(a));
      else
        axis(a).release(physics_time_, settings(a));
    }
  emergency_stop_seen_ = emergency_stop;
  box_emergency_stop_seen_ = box_emergency_stop;
}

// Each pass advances to the earliest of: the target, the next probe event, the next capture
// sample, and one kStep ahead if any axis is busy. std::max keeps an overdue event from moving the
// time backwards, so it fires at the current time. The watchdog counts from the start of this
// call, so it parks the axes only if one call integrates more than kWatchdog with motion still
// running.
void Model::advance() {
  const SimTime target = now();
  refresh_settings();
  follow_emergency_stops();
  const SimTime watchdog = physics_time_ + kWatchdog;
  while (physics_time_ < target) {
    SimTime until = target;
    if (!probe_script.empty()) until = std::min(until, std::max(physics_time_, probe_script.front().at));
    if (capture && !capture->complete()) until = std::min(until, std::max(physics_time_, capture->next_sample()));
    std::array<bool, kAxisCount> busy{};
    for (int a = 0; a < kAxisCount; ++a) busy[a] = !axis(a).quiet(physics_time_, settings(a));
    bool any_busy = std::find(busy.begin(), busy.end(), true) != busy.end();
    if (any_busy && physics_time_ >= watchdog) {
      park_all();
      busy.fill(false);
      any_busy = false;
    }
    if (any_busy) until = std::min(until, physics_time_ + kStep);
    // When an event is due right now, until equals physics_time_: nothing is stepped, but the due
    // probe events and samples below are still consumed, so the loop makes progress.
    if (until > physics_time_) {
      for (int a = 0; a < kAxisCount; ++a) {
        if (!busy[a]) continue;
        const AxisEvent event =
            axis(a).step(physics_time_, until - physics_time_, settings(a), machine.axes[static_cast<std::size_t>(a)]);
        handle_event(a, event);
      }
      physics_time_ = until;
    }
    probe_touches_due();
    take_samples();
  }
  // The joystick script is applied once, at the final time, not at each step.
  joystick_script.apply(target, joystick);
}

// Places every axis at its true position, freezing any motion where it stands, and ends a running
// touch move.
void Model::park_all() {
  for (int a = 0; a < kAxisCount; ++a)
    axis(a).place(physics_time_, settings(a), machine.axes[static_cast<std::size_t>(a)], true_position(a));
  touch_move_running_ = false;
}

// Each axis event becomes the matching per-axis error; AxisEvent::none changes nothing.
void Model::handle_event(int a, AxisEvent event) {
  switch (event) {
    case AxisEvent::none:
      return;
    case AxisEvent::following_error:
      raise_error(axis_error(ERROR_FOLLOWING, a));
      return;
    case AxisEvent::limit_hit:
      raise_error(axis_error(ERROR_LIMIT_HIT, a));
      return;
    case AxisEvent::homing_limit:
      raise_error(axis_error(ERROR_HOMING_LIMIT, a));
      return;
    case AxisEvent::homing_time_out:
      raise_error(axis_error(ERROR_HOMING_TIME_OUT, a));
      return;
  }
}

// Catches up on every sample time already passed; each sample pushes one value for each of the two
// channels.
void Model::take_samples() {
  if (!capture) return;
  while (!capture->complete() && capture->next_sample() <= physics_time_)
    for (int c = 0; c < 2; ++c) capture->samples[c].push_back(channel_value(capture->channels[c]));
}

// The code's remainder modulo 4 picks the axis and the rest picks the quantity; code 6, for
// example, reads axis 2 with base 4. Following error and planned velocity are scaled by 1000 and
// the scale rate is divided by 100; unknown bases read 0.
std::int32_t Model::channel_value(int code) const {
  const int a = code % 4;
  const std::size_t i = static_cast<std::size_t>(a);
  const AxisSettings& s = settings_[i];
  switch (code - a) {
    case protocol::capture_channel::kScaleCount:
      return to_int32(static_cast<double>(axes[i].scale_count()));
    case protocol::capture_channel::kFollowingError:
      return to_int32(axes[i].following_error(physics_time_, s) * 1000.0);
    case protocol::capture_channel::kPlannedSpeed:
      return to_int32(axes[i].planned(physics_time_).velocity * 1000.0);
    case protocol::capture_channel::kActualSpeed:
      return to_int32(axes[i].scale_rate(machine.axes[i]) / 100.0);
    default:
      return 0;
  }
}

// The script is kept sorted by time, so the front is always the earliest event; erasing it shifts
// the rest forward.
void Model::probe_touches_due() {
  while (!probe_script.empty() && probe_script.front().at <= physics_time_) {
    const ProbeEvent event = probe_script.front();
    probe_script.erase(probe_script.begin());
    set_contact(event.contact, event.ijk);
  }
}

// Ignored without a fitted probe or when nothing changes. A touch latches the X, Y and Z scale
// counts and the ijk vector; a release only clears the contact.
void Model::set_contact(bool on, const std::array<float, 3>& ijk) {
  if (!machine.probe_fitted || on == probe.contact) return;
  probe.contact = on;
  if (!on) return;
  std::array<std::int32_t, 3> counts{};
  for (int a = 0; a < 3; ++a) counts[a] = scale_count(a);
  capture_probe(counts, ijk);
  if (touch_move_running_) {
    // A probing move ends on the touch.
    for (int a = 0; a < 3; ++a) axis(a).stop(physics_time_, settings(a), false);
    touch_move_running_ = false;
  }
}

// ---- Scripting.

void Model::place(int a, double mm) {
  // Brings the physics up to now first, so the axis jumps at the current instant and not at a
  // stale time.
  advance();
  axis(a).place(physics_time_, settings(a), machine.axes[static_cast<std::size_t>(a)], mm);
}

// Overrides the switch until release_switch clears the forced value.
void Model::press_switch(int a, Side side, bool pressed) {
  axis(a).forced_switch[static_cast<std::size_t>(side)] = pressed;
}

void Model::release_switch(int a, Side side) { axis(a).forced_switch[static_cast<std::size_t>(side)].reset(); }

// Uses the last physics time and does not advance first.
void Model::set_scale_count(int a, std::int64_t counts) { axis(a).set_scale(physics_time_, settings(a), counts); }

void Model::set_command_count(int a, std::int64_t pulses) { axis(a).set_command_count(static_cast<double>(pulses)); }

void Model::probe_contact(bool on, std::array<float, 3> ijk) {
  advance();
  set_contact(on, ijk);
}

// upper_bound inserts after events of equal time, so the touch always precedes its release, even
// when length is zero.
void Model::script_probe_touch(SimTime at, SimTime length, std::array<float, 3> ijk) {
  for (const ProbeEvent& event : {ProbeEvent{at, true, ijk}, ProbeEvent{at + length, false, ijk}}) {
    const auto place_at = std::upper_bound(probe_script.begin(), probe_script.end(), event.at,
                                           [](SimTime t, const ProbeEvent& e) { return t < e.at; });
    probe_script.insert(place_at, event);
  }
}

// The captured flag stays set until something clears count_status; boot_up clears it.
void Model::capture_probe(std::array<std::int32_t, 3> counts, std::array<float, 3> ijk) {
  probe.position = counts;
  probe.ijk = ijk;
  status.count_status |= count_status::kProbeCaptured;
}

// at() throws std::out_of_range for an axis index outside the array.
std::int32_t Model::scale_count(int a) const {
  return to_int32(static_cast<double>(axes.at(static_cast<std::size_t>(a)).scale_count()));
}

std::int32_t Model::command_count(int a) const {
  return to_int32(axes.at(static_cast<std::size_t>(a)).command_count());
}

double Model::following_error(int a) const {
  return axes.at(static_cast<std::size_t>(a)).following_error(physics_time_, settings(a));
}

Profile::State Model::planned(int a) const { return axes.at(static_cast<std::size_t>(a)).planned(physics_time_); }

// Each homed axis sets its own bit, kHomedX shifted by the axis index (axis 2 sets kHomedX << 2).
// kCoordinated needs X, Y and Z all homed, whatever the fourth axis does.
std::uint32_t Model::motion_flags() const {
  std::uint32_t flags = status.motion_flags;
  bool xyz_homed = true;
  for (int a = 0; a < kAxisCount; ++a) {
    const bool homed = axes[static_cast<std::size_t>(a)].homed;
    if (homed) flags |= motion_flags::kHomedX << a;
    if (a < 3) xyz_homed = xyz_homed && homed;
  }
  if (xyz_homed) flags |= motion_flags::kCoordinated;
  if (status.last_error != ERROR_NONE) flags |= motion_flags::kErrorPending;
  if (emergency_stop) flags |= motion_flags::kEmergencyStop;
  if (box_emergency_stop) flags |= motion_flags::kBoxEmergencyStop;
  if (machine.probe_fitted && !probe.contact) flags |= motion_flags::kProbeReady;
  return flags;
}

// The contact bit is computed from the probe on each read rather than stored.
std::uint16_t Model::count_status() const {
  std::uint16_t word = status.count_status;
  if (probe.contact) word |= count_status::kProbeContact;
  return word;
}

// ---- Restart.

void Model::restart(std::uint8_t mode) {
  ++boot.restarts;
  boot.last_restart_mode = mode;
  boot_up();
}

void Model::power_cycle() {
  ++boot.power_cycles;
  boot_up();
}

// Update mode follows the flash update flag at each boot. Leaving update mode completes an update
// only if the flash was erased and the non-empty image has exactly the announced length. The
// version then becomes next_mdsp_version, or the old version plus 1.
void Model::boot_up() {
  boot.defaults_loaded_at_last_restart = parameters.reload_at_restart();

  const bool was_updating = firmware.update_mode;
  firmware.update_mode = parameters.flash()[param::kUpdateFlag] == kUpdateRequest;
  if (firmware.update_mode) {  // a new erase comes first, also after an interrupted update
    firmware.erased = false;
    firmware.image.clear();
    firmware.announced_length = 0;
  }
  if (was_updating && !firmware.update_mode && firmware.erased && !firmware.image.empty() &&
      firmware.image.size() == firmware.announced_length) {
    identity.mdsp_version = firmware.next_mdsp_version.value_or(identity.mdsp_version + 1);
    firmware.next_mdsp_version.reset();
    ++firmware.updates_completed;
  }

  // Power-up state of the controller; the machine stays where it is.
  advance();
  for (int a = 0; a < kAxisCount; ++a) {
    settings_[static_cast<std::size_t>(a)] = AxisSettings::from(parameters.working(), a);
    axis(a).power_up(physics_time_, settings(a), machine.axes[static_cast<std::size_t>(a)], false);
    if (emergency_stop || box_emergency_stop) axis(a).halt(physics_time_, settings(a));
  }
  capture.reset();
  touch_move_running_ = false;
  status.last_error = ERROR_NONE;
  status.count_status = 0;
  // Only the joystick-enabled flag is cleared; other stored motion flags survive the boot.
  status.motion_flags &= ~motion_flags::kJoystickEnabled;
  joystick.solution = parameters.working_int(param::kJoystickSolution);
  access.unlocked = false;
  access.last_password_ok.reset();
  lift.motion = {};
  lift.sleeping = false;
  table_packets_.clear();
  table_channels_ = 0;
  table_next_packet_ = 0;
  // booting() stays true from now until boot_time has passed.
  boot.booting_until = now() + boot.boot_time;
}

}  // namespace movaris::sim
