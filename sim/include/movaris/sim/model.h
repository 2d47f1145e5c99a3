// The simulated controller: its state and one handler per catalogue command.
//
// The server owns one Model and calls handle() on its own thread with the
// model lock held; tests reach the same object through Server::with_model,
// under the same lock, and may read or script any public state member.
// Time comes from the server's SimClock. Commands not simulated yet answer
// STATUS_NOT_AVAILABLE; adding one means writing its handler and naming it in
// the dispatch table (model.cpp).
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
#include "movaris/sim/clock.h"
#include "movaris/sim/motion.h"
#include "movaris/sim/parameters.h"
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
  STATUS_REFUSED = 0xE6,        // not allowed in the present state
};

// IdentityBlock word 3 of the ordinary controller type.
inline constexpr std::uint32_t kOrdinaryControllerType = 1;

inline constexpr int kAxisCount = 4;
inline constexpr int kMonitorGroups = 8;
inline constexpr int kMonitorWords = 15;
inline constexpr int kLightLevels = 43;

// AxisStatus bits.
inline constexpr std::uint16_t AXIS_POSITIVE_LIMIT = 0x20;
inline constexpr std::uint16_t AXIS_NEGATIVE_LIMIT = 0x40;
inline constexpr std::uint16_t AXIS_MOTION_COMPLETE = 0x400;
inline constexpr std::uint16_t AXIS_HOMED = 0x800;
inline constexpr std::uint16_t AXIS_FOLLOWING_ERROR = 0x8000;
// MotionFlags bit of the enabled joystick.
inline constexpr std::uint32_t MOTION_JOYSTICK_ENABLED = 0x08;
// CountStatus bit of a probe capture waiting to be read.
inline constexpr std::uint16_t COUNT_PROBE_CAPTURED = 0x01;
// Lift status bits.
inline constexpr std::uint16_t LIFT_PRESENT = 0x001;
inline constexpr std::uint16_t LIFT_STOPPED = 0x400;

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
  std::uint32_t motion_flags = 0;
  std::uint16_t count_status = 0;
  std::uint16_t error_code = 0;
  std::uint16_t input_word = 0xFFFF;
  std::uint16_t last_error = 0;  // CMD_READ_LAST_ERROR
};

struct Axis {
  LinearMotion motion;          // scale counts
  double command_offset = 0.0;  // command counter minus scale count
  bool homing = false;          // becomes homed when the homing move ends
  bool homed = false;
  bool jogging = false;
  std::uint16_t scripted_bits = 0;  // limits, following error: set by tests
};

struct JoystickState {
  std::array<std::int16_t, 3> deflection{};
  std::int16_t kept_word = 0;
  std::int16_t key_word = 0;
  std::int32_t second_key_word = 0;
  std::array<std::uint16_t, 3> converter{2048, 2048, 2048};  // CMD_READ_JOYSTICK_ADC
  std::uint16_t touch_flag = 0;
  std::uint16_t auto_touch_flag = 0;
  float comeback_speed = 0.0f;
  float comeback_distance = 0.0f;
  std::array<std::int32_t, 3> comeback_position{};  // counts
};

struct ProbeState {
  std::uint16_t mode = 0;
  std::array<std::int32_t, 3> position{};  // counts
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
  std::array<std::uint8_t, kLightLevels> levels{};
  std::uint8_t rings = 5, blocks = 8, colours = 1;
  std::uint8_t ring_level = 8, bottom_level = 8, coaxial_level = 8;
  std::uint8_t model_index = 3;
  // Last complete light-channel table in channel order, and its 3 trailer
  // bytes; 96 or 160 channels, empty before the first.
  std::vector<std::uint8_t> table;
  std::array<std::uint8_t, 3> trailer{};
  int tables_received = 0;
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
  // Version reported after the update; old version + 1 when not set.
  std::optional<std::uint32_t> next_mdsp_version;
  int updates_completed = 0;
};

struct BootState {
  SimTime boot_time{0};
  std::optional<SimTime> booting_until;
  int restarts = 0;
  std::uint8_t last_restart_mode = 0;
  bool defaults_loaded_at_last_restart = false;
};

class Model {
 public:
  Model(SimClock& clock, ModelOptions options = {});

  // Server side.
  bool booting() const;
  Reply handle(const Request& request);

  // What CMD_RESTART does (without a reply); tests may call it directly.
  void restart(std::uint8_t mode = 0);

  // Scripting and inspection.
  SimClock& clock() { return clock_; }
  std::uint16_t axis_status(int axis);
  std::int32_t scale_count(int axis) const;
  std::int32_t command_count(int axis) const;
  double position_mm(int axis) const;
  float resolution(int axis) const;
  bool all_at_rest() const;
  // A probe touch: capture at these counts and flag it in CountStatus.
  void capture_probe(std::array<std::int32_t, 3> counts, std::array<float, 3> ijk);

  ParameterStore parameters;
  Identity identity;
  std::array<std::array<std::uint32_t, kMonitorWords>, kMonitorGroups> monitor{};
  StatusBlock status;
  std::array<Axis, kAxisCount> axes;
  std::uint16_t output_word = 0xFFFF;
  JoystickState joystick;
  ProbeState probe;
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
  void settle();
  bool valid_axis(int axis) const { return axis >= 0 && axis < kAxisCount; }
  // mm and mm/s to counts; false when the axis has no usable resolution.
  bool to_counts(int axis, double mm, double& counts) const;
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
  // Accessories.
  Reply zoom_home(const Request&);
  Reply zoom_move(const Request&);
  Reply light_identity(const Request&);
  Reply light_save_levels(const Request&);
  Reply light_table(const Request&);
  Reply lift_status(const Request&);
  Reply lift_command(const Request&);

  SimClock& clock_;
  // Light-table packets gathered so far (bytes in wire order).
  std::vector<std::uint8_t> table_packets_;
  int table_channels_ = 0;
  int table_next_packet_ = 0;
};

// The reset code CMD_SET_ADMIN_PASSWORD accepts for a CPU serial number
// (monitor group 0, words 2..5): the sum of the four serial numbers as shown,
// that is of their absolute values, modulo 2^32.
std::uint32_t admin_reset_code(const std::array<std::uint32_t, kMonitorWords>& group0);

}  // namespace movaris::sim
