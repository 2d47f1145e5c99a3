// The simulated controller and the machine behind it: the controller's state,
// one handler per catalogue command, and a hidden machine per axis (axis.h,
// machine.h) whose physics is advanced to the clock's present before every
// reply. A row without a handler would answer STATUS_NOT_AVAILABLE; adding
// one means writing its handler and naming it in the dispatch table
// (model.cpp).
//
// Threads: the server owns one Model and calls handle() on its own thread
// with the model lock held; tests reach the same object through
// Server::with_model, under the same lock and with the physics advanced to
// the present first. Time comes from the server's SimClock; in virtual time
// each frame the server receives costs ServerOptions::frame_cost of it, so a
// status poll always ends.
//
// Scripting a test (under with_model; controller time, mm of the machine):
//   machine                          the hidden machine; edits act from the next step
//   place(a, mm)                     puts axis a physically there, at rest
//   true_position(a), true_velocity(a), axes[a].activity(), axes[a].homed
//   press_switch(a, Side, pressed), release_switch(a, Side)
//                                    forces a limit switch / gives it back to the position
//   emergency_stop, box_emergency_stop   pressed while true
//   probe_contact(on, ijk)           the probe touches (a capture) or lets go
//   script_probe_touch(at, length, ijk)  a touch at a later time, for a while
//   joystick_script.add(frame), .sweep(start, duration, axis, from, to)
//   set_scale_count(a, n), set_command_count(a, n)   what the set commands do
//   parameters.working()[n]          any parameter (settings are read on every advance)
//   parameters.unknown               numbers the firmware refuses to read or write
//   parameters.unreadable            numbers whose reads it refuses (writes still take)
//   firmware.erase_time_ms           an erase of that length, blocks refused meanwhile
// Reading: axis_status(a), scale_count(a), command_count(a), following_error(a),
// planned(a), settings(a), motion_flags(), count_status(), capture (the last
// ramp test), status.last_error (last_error.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/frame.h"
#include "movaris/protocol/lights.h"
#include "movaris/protocol/monitor.h"
#include "movaris/protocol/status_bits.h"
#include "movaris/sim/axis.h"
#include "movaris/sim/clock.h"
#include "movaris/sim/joystick_box.h"
#include "movaris/sim/last_error.h"
#include "movaris/sim/machine.h"
#include "movaris/sim/motion.h"
#include "movaris/sim/parameters.h"
#include "movaris/sim/ramp_test.h"
#include "movaris/sim/settings.h"

namespace movaris::sim {

// Reply status bytes besides 0 (executed). None of them is REPLY_PENDING.
enum Status : std::uint8_t {
  STATUS_EXECUTED = 0,
  STATUS_BAD_CHECKSUM = 0xE1,
  STATUS_BAD_LENGTH = 0xE2,  // frame size or length bytes fit no catalogue row
  STATUS_UNKNOWN_COMMAND = 0xE3,
  STATUS_BAD_ARGUMENT = 0xE4,   // parameter number, axis, group ... out of range
  STATUS_NOT_AVAILABLE = 0xE5,  // command not simulated
  STATUS_REFUSED = 0xE6,        // not allowed in the present state (result byte 1)
};

// IdentityBlock word 3 of the ordinary controller type.
inline constexpr std::uint32_t kOrdinaryControllerType = 1;

using protocol::kAxisCount;
using protocol::kLightLevelBytes;
using protocol::kMonitorGroups;
using protocol::kMonitorGroupWords;

namespace count_status = protocol::count_status;
namespace lift_status = protocol::lift_status;
namespace motion_flags = protocol::motion_flags;

struct Request {
  const protocol::CommandInfo* row = nullptr;
  std::uint8_t type = 0;
  std::uint8_t command = 0;
  int out_len = 0;
  int back_len = 0;
  // The declared payload; for 60-byte requests its last two bytes are the
  // frame's checksum bytes.
  std::span<const std::uint8_t> payload;
};

struct Reply {
  std::uint8_t result = 0;
  std::uint8_t status = STATUS_EXECUTED;
  std::array<std::uint8_t, protocol::kMaxReplyPayload> payload{};
  bool silent = false;  // nothing goes back (restart)

  static Reply with_status(std::uint8_t status);
  static Reply refused();  // result 1, STATUS_REFUSED
  void put_u32_be(std::size_t at, std::uint32_t v) { protocol::put_u32_be(v, payload.data() + at); }
  void put_u16_be(std::size_t at, std::uint32_t v) { protocol::put_u16_be(v, payload.data() + at); }
  void put_u32_le(std::size_t at, std::uint32_t v) { protocol::put_u32_le(v, payload.data() + at); }
  void put_u16_le(std::size_t at, std::uint32_t v) { protocol::put_u16_le(v, payload.data() + at); }
  void put_f32_le(std::size_t at, float v) { protocol::put_f32_le(v, payload.data() + at); }
};

struct ModelOptions {
  ControllerSettings settings;
  std::uint32_t admin_password = 123456;  // factory value of area-1 P16
  SimTime boot_time = std::chrono::milliseconds(1000);
  Machine machine = default_machine();
};

struct Identity {
  std::uint32_t mdsp_version = 20230906;
  std::uint32_t fpga_version = 202;
  std::uint32_t third_word = 0;
  std::uint32_t controller_type = kOrdinaryControllerType;
  std::uint32_t comm_firmware = 105;
  std::uint16_t model_number = 12;
};

struct StatusBlock {
  // Bits a test sets, and the joystick-enabled bit; the reply adds the
  // controller's own (homed, error pending, emergency stops, probe).
  std::uint32_t motion_flags = 0;
  std::uint16_t count_status = 0;  // the capture bit; the reply adds the contact bit
  std::uint16_t error_code = 0;
  std::uint16_t input_word = 0xFFFF;
  std::uint16_t last_error = 0;  // CMD_READ_LAST_ERROR; pending while not 0
};

struct ProbeState {
  std::uint16_t mode = 0;
  std::array<std::int32_t, 3> position{};  // counts
  std::array<float, 3> ijk{};
  bool contact = false;
};

// A scripted change of the probe's contact (a touch is two of them).
struct ProbeEvent {
  SimTime at{0};
  bool contact = false;
  std::array<float, 3> ijk{};
};

struct TouchMove {
  float touch_speed = 0, comeback_speed = 0, search_radius = 0;
  std::array<float, 3> target{};
};

struct HostState {
  bool version_received = false;
  std::int32_t version_date = 0;
  float version = 0.0f;
  std::array<std::int32_t, 3> handheld{};  // display values x 10000
  std::uint32_t long_op_time = 0;
  int apply_count = 0;
  std::uint8_t apply_byte = 0;
  std::optional<TouchMove> last_touch_move;
  // Controller clock; the host's local time when not set.
  std::optional<std::array<std::int32_t, 3>> clock;
};

struct AccessState {
  ControllerSettings settings;
  bool unlocked = false;
  std::optional<bool> last_password_ok;
};

struct LightState {
  std::array<std::uint8_t, kLightLevelBytes> levels{};
  std::uint8_t rings = 5, blocks = 8, colours = 1;
  std::uint8_t ring_level = 8, bottom_level = 8, coaxial_level = 8;
  std::uint8_t model_index = 3;
  // Last complete light-channel table in channel order, and its 3 trailer
  // bytes; 96 or 160 channels, empty before the first.
  std::vector<std::uint8_t> table;
  std::array<std::uint8_t, 3> trailer{};
  int tables_received = 0;
  // What the lights show, whichever way they were last set: the surface
  // channels of CMD_SET_LIGHT (40) or of a complete table (96 or 160), then
  // bottom, coaxial and laser. No channels before the first setting.
  struct Output {
    std::vector<std::uint8_t> channels;
    std::uint8_t bottom = 0, coaxial = 0, laser = 0;
    friend bool operator==(const Output&, const Output&) = default;
  } output;
};

struct LiftState {
  bool present = true;
  LinearMotion motion;  // lift units
  bool sleeping = false;
  std::uint8_t last_function = 0;
};

struct ZoomState {
  bool homed = false;
  std::uint32_t position = 0;
};

struct FirmwareState {
  bool update_mode = false;
  bool erased = false;
  std::uint32_t announced_length = 0;
  std::vector<std::uint8_t> image;  // blocks received since the last erase
  std::uint32_t erase_ms_per_kib = 1;
  // A controller whose erase takes this long whatever the length: it reports
  // this time and refuses blocks until it has passed.
  std::optional<std::uint32_t> erase_time_ms;
  SimTime erasing_until{0};
  // Version reported after the update; old version + 1 when not set.
  std::optional<std::uint32_t> next_mdsp_version;
  int updates_completed = 0;
};

struct BootState {
  SimTime boot_time{0};
  std::optional<SimTime> booting_until;
  int restarts = 0;
  int power_cycles = 0;
  std::uint8_t last_restart_mode = 0;
  bool defaults_loaded_at_last_restart = false;
};

class Model {
 public:
  Model(SimClock& clock, ModelOptions options = {});
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Server side.
  bool booting() const;
  Reply handle(const Request& request);
  // Moves the machine on to the clock's present.
  void advance();

  // What CMD_RESTART does (without a reply); tests may call it directly.
  void restart(std::uint8_t mode = 0);
  // Power off and on again: the same start as a restart (parameters from
  // flash, the boot silence), counted apart. The server's power_on calls it.
  void power_cycle();

  // Scripting and inspection (see the header's opening).
  SimClock& clock() { return clock_; }
  const AxisSettings& settings(int axis) const { return settings_.at(static_cast<std::size_t>(axis)); }
  std::uint16_t axis_status(int axis) { return axes.at(static_cast<std::size_t>(axis)).status(); }
  std::int32_t scale_count(int axis) const;
  std::int32_t command_count(int axis) const;
  double following_error(int axis) const;
  Profile::State planned(int axis) const;
  double true_position(int axis) const { return axes.at(static_cast<std::size_t>(axis)).true_position(); }
  double true_velocity(int axis) const { return axes.at(static_cast<std::size_t>(axis)).true_velocity(); }
  void place(int axis, double mm);
  void press_switch(int axis, Side side, bool pressed);
  void release_switch(int axis, Side side);
  void set_scale_count(int axis, std::int64_t counts);
  void set_command_count(int axis, std::int64_t pulses);
  void probe_contact(bool on, std::array<float, 3> ijk = {});
  void script_probe_touch(SimTime at, SimTime length, std::array<float, 3> ijk = {});
  // A probe capture at these counts, flagged in CountStatus (what a touch does).
  void capture_probe(std::array<std::int32_t, 3> counts, std::array<float, 3> ijk);
  std::uint32_t motion_flags() const;
  std::uint16_t count_status() const;
  void raise_error(std::uint16_t code) { status.last_error = code; }

  Machine machine;
  bool emergency_stop = false;
  bool box_emergency_stop = false;
  ParameterStore parameters;
  Identity identity;
  std::array<std::array<std::uint32_t, kMonitorGroupWords>, kMonitorGroups> monitor{};
  StatusBlock status;
  std::array<Axis, kAxisCount> axes{Axis(0), Axis(1), Axis(2), Axis(3)};
  std::uint16_t output_word = 0xFFFF;
  JoystickState joystick;
  JoystickScript joystick_script;
  ProbeState probe;
  std::vector<ProbeEvent> probe_script;  // in time order
  std::optional<RampCapture> capture;
  HostState host;
  AccessState access;
  std::map<std::pair<std::uint8_t, std::int32_t>, std::pair<std::int32_t, std::int32_t>> ums;
  LightState lights;
  LiftState lift;
  ZoomState zoom;
  FirmwareState firmware;
  BootState boot;

 private:
  using Handler = Reply (Model::*)(const Request&);
  static const std::array<Handler, protocol::kCommandCount>& handlers();

  SimTime now() const { return clock_.now(); }
  bool valid_axis(int axis) const { return axis >= 0 && axis < kAxisCount; }
  Axis& axis(int a) { return axes[static_cast<std::size_t>(a)]; }
  void refresh_settings();
  void follow_emergency_stops();
  void handle_event(int axis, AxisEvent event);
  void take_samples();
  void probe_touches_due();
  void set_contact(bool on, const std::array<float, 3>& ijk);
  std::int32_t channel_value(int code) const;
  void park_all();
  // What every start does: parameters from flash, update mode, power-up state.
  void boot_up();
  // A motion the controller refuses: result 1, and the error unless an
  // emergency stop already explains it.
  Reply refuse_motion(int axis);
  Reply start_linear(std::uint8_t mask, float speed, const float* targets_mm);

  // Motion and counters.
  Reply clear_axis(const Request&);
  Reply set_inpos_window(const Request&);
  Reply set_pulse_count(const Request&);
  Reply set_soft_limit(const Request&);
  Reply jog(const Request&);
  Reply jog_stop(const Request&);
  Reply go_home(const Request&);
  Reply move_axis(const Request&);
  Reply move_linear(const Request&);
  Reply stop(const Request&);
  Reply touch_move(const Request&);
  Reply set_scale_axis(const Request&);
  Reply set_scale_xyz(const Request&);
  // Status and identity reads.
  Reply read_joystick_adc(const Request&);
  Reply read_status(const Request&);
  Reply read_axis_status(const Request&);
  Reply read_model(const Request&);
  Reply read_joystick(const Request&);
  Reply read_clock(const Request&);
  Reply read_scale(const Request&);
  Reply read_pulse_count(const Request&);
  Reply read_joybox_status(const Request&);
  Reply read_monitor(const Request&);
  Reply read_touch_flags(const Request&);
  Reply read_last_error(const Request&);
  Reply read_joy_comeback_pos(const Request&);
  Reply read_identity(const Request&);
  Reply read_probe_capture(const Request&);
  Reply read_firmware(const Request&);
  // Outputs, lights, joystick and miscellaneous.
  Reply set_output(const Request&);
  Reply set_probe(const Request&);
  Reply joystick_on(const Request&);
  Reply joystick_off(const Request&);
  Reply host_version(const Request&);
  Reply set_joy_comeback(const Request&);
  Reply handheld_coordinates(const Request&);
  Reply ums_write(const Request&);
  Reply ums_read(const Request&);
  Reply set_light(const Request&);
  // Parameters, access and maintenance.
  Reply set_admin_password(const Request&);
  Reply check_password(const Request&);
  Reply apply_params(const Request&);
  Reply access_code(const Request&);
  Reply write_param(const Request&);
  Reply read_param(const Request&);
  Reply select_param_area(const Request&);
  Reply restart_command(const Request&);
  Reply store_flash(const Request&);
  Reply update_setting(const Request&);
  Reply set_long_op_time(const Request&);
  Reply flash_write_block(const Request&);
  Reply flash_erase(const Request&);
  // Accessories and the ramp test.
  Reply zoom_home(const Request&);
  Reply zoom_move(const Request&);
  Reply test_trajectory(const Request&);
  Reply test_progress(const Request&);
  Reply read_capture(const Request&);
  Reply light_identity(const Request&);
  Reply light_save_levels(const Request&);
  Reply light_table(const Request&);
  Reply lift_status(const Request&);
  Reply lift_command(const Request&);

  SimClock& clock_;
  SimTime physics_time_{0};
  std::array<AxisSettings, kAxisCount> settings_{};
  bool emergency_stop_seen_ = false;
  bool box_emergency_stop_seen_ = false;
  bool touch_move_running_ = false;
  // Light-table packets gathered so far (bytes in wire order).
  std::vector<std::uint8_t> table_packets_;
  int table_channels_ = 0;
  int table_next_packet_ = 0;
};

// The reset code CMD_SET_ADMIN_PASSWORD accepts for a CPU serial number
// (monitor group 0, words 2..5): the sum of the four serial numbers as shown,
// that is of their absolute values, modulo 2^32.
std::uint32_t admin_reset_code(const std::array<std::uint32_t, kMonitorGroupWords>& group0);

}  // namespace movaris::sim
