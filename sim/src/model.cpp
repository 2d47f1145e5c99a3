#include "movaris/sim/model.h"

#include <cmath>

namespace movaris::sim {

using namespace protocol;

Reply Reply::with_status(std::uint8_t status) {
  Reply reply;
  reply.status = status;
  return reply;
}

std::uint32_t admin_reset_code(const std::array<std::uint32_t, kMonitorWords>& group0) {
  std::uint32_t sum = 0;
  for (int w = 2; w <= 5; ++w) {
    const auto word = static_cast<std::int32_t>(group0[w]);
    sum += word < 0 ? 0u - group0[w] : group0[w];
  }
  return sum;
}

Model::Model(SimClock& clock, ModelOptions options) : parameters(options.admin_password), clock_(clock) {
  access.settings = options.settings;
  boot.boot_time = options.boot_time;
  for (int g = 0; g < kMonitorGroups; ++g)
    for (int w = 0; w < kMonitorWords; ++w) monitor[g][w] = static_cast<std::uint32_t>(1000 * g + w);
  // CPU serial number; one word negative, as real serials often are.
  monitor[0][2] = 169552957u;
  monitor[0][3] = static_cast<std::uint32_t>(-20230906);
  monitor[0][4] = 4660u;
  monitor[0][5] = 86u;
}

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
    // CMD_READ_JOYBOX_STATUS: joystick box not simulated yet.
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
    // CMD_TEST_TRAJECTORY, CMD_TEST_PROGRESS, CMD_READ_CAPTURE: the ramp
    // test capture is not simulated yet.
    t[CMD_LIGHT_IDENTITY] = &Model::light_identity;
    t[CMD_LIGHT_SAVE_LEVELS] = &Model::light_save_levels;
    t[CMD_LIGHT_TABLE] = &Model::light_table;
    t[CMD_LIFT_STATUS] = &Model::lift_status;
    t[CMD_LIFT] = &Model::lift_command;
    return t;
  }();
  return table;
}

bool Model::booting() const { return boot.booting_until && now() < *boot.booting_until; }

Reply Model::handle(const Request& request) {
  settle();
  const Handler handler = handlers()[request.row->id];
  if (handler == nullptr) return Reply::with_status(STATUS_NOT_AVAILABLE);
  return (this->*handler)(request);
}

void Model::settle() {
  const SimTime t = now();
  for (Axis& axis : axes) {
    if (!axis.motion.at_rest(t)) continue;
    if (axis.homing) {
      axis.homing = false;
      axis.homed = true;
    }
    axis.jogging = false;
  }
}

void Model::restart(std::uint8_t mode) {
  ++boot.restarts;
  boot.last_restart_mode = mode;
  boot.defaults_loaded_at_last_restart = parameters.reload_at_restart();

  const bool was_updating = firmware.update_mode;
  firmware.update_mode = parameters.flash()[kUpdateRequestParam] == kUpdateRequest;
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

  // Power-up state of everything that moves or was switched at run time.
  axes = {};
  status.motion_flags &= ~MOTION_JOYSTICK_ENABLED;
  access.unlocked = false;
  access.last_password_ok.reset();
  lift.motion = {};
  lift.sleeping = false;
  table_packets_.clear();
  table_channels_ = 0;
  table_next_packet_ = 0;
  boot.booting_until = now() + boot.boot_time;
}

std::uint16_t Model::axis_status(int axis) {
  settle();
  const Axis& a = axes.at(axis);
  std::uint16_t bits = a.scripted_bits;
  if (a.motion.at_rest(now())) bits |= AXIS_MOTION_COMPLETE;
  if (a.homed) bits |= AXIS_HOMED;
  return bits;
}

std::int32_t Model::scale_count(int axis) const {
  return static_cast<std::int32_t>(std::llround(axes.at(axis).motion.position(now())));
}

std::int32_t Model::command_count(int axis) const {
  const Axis& a = axes.at(axis);
  return static_cast<std::int32_t>(std::llround(a.motion.position(now()) + a.command_offset));
}

float Model::resolution(int axis) const { return parameters.working_float(axis_param(axis, K_RESOLUTION)); }

double Model::position_mm(int axis) const {
  return axes.at(axis).motion.position(now()) * static_cast<double>(resolution(axis));
}

bool Model::all_at_rest() const {
  const SimTime t = now();
  for (const Axis& a : axes)
    if (!a.motion.at_rest(t)) return false;
  return true;
}

bool Model::to_counts(int axis, double mm, double& counts) const {
  const double res = resolution(axis);
  if (!(std::fabs(res) > 0.0) || !std::isfinite(res) || !std::isfinite(mm)) return false;
  counts = mm / res;
  return std::fabs(counts) < 2147483647.0;
}

void Model::capture_probe(std::array<std::int32_t, 3> counts, std::array<float, 3> ijk) {
  probe.position = counts;
  probe.ijk = ijk;
  status.count_status |= COUNT_PROBE_CAPTURED;
}

}  // namespace movaris::sim
