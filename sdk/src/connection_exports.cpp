// Connecting and closing, and the three exports they use: movaris_stop,
// movaris_disable_joystick and movaris_set_light.
#include <array>
#include <bit>
#include <cstdint>

#include "axis_units.h"
#include "call_lock.h"
#include "exchange.h"
#include "initial_parameters.h"
#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/lights.h"
#include "movaris/protocol/monitor.h"
#include "trace_log.h"

namespace movaris::sdk {

namespace {

using protocol::pass_through_code;

constexpr int kIdentityBytes = 36;
constexpr int kMonitorBytes = kMonitorWords * 4;
// The number of entries movaris_close passes to movaris_set_light, all of them zero.
constexpr int kCloseLightLevels = 165;
constexpr int kJoystickOffPauseMs = 50;

// P95 as the library plans with it: unread means 20, otherwise 3..200.
std::int32_t clamp_p95(std::int32_t value) {
  // -1 is the unread marker that movaris_initial writes into the cache. For example, 250 becomes
  // 200 and 1 becomes 3.
  if (value == -1) return 20;
  if (value < 3) return 3;
  if (value > 200) return 200;
  return value;
}

// Writes the library version, the build date and the PC's date and time, packed by pack_date_time,
// then zeroes the registers from kRegFirstCleared to kRegLastCleared inclusive.
void set_info_registers(LibraryState& s, const LocalTime& now) {
  const protocol::DateTimeWords pc =
      protocol::pack_date_time({now.year, now.month, now.day, now.hour, now.minute, now.second});
  s.info_registers[kRegVersion] = kLibraryVersion;
  s.info_registers[kRegBuildDate] = kBuildDate;
  s.info_registers[kRegPcDate] = pc.date;
  s.info_registers[kRegPcTime] = pc.time;
  for (int r = kRegFirstCleared; r <= kRegLastCleared; ++r) s.info_registers[static_cast<std::size_t>(r)] = 0;
}

// Reads the identity block through the pass-through export and keeps its first four big-endian
// words. On a failed command, the stored versions and type stay as they were and the command's
// result is returned.
int read_identity(LibraryState& s) {
  std::uint8_t identity[kIdentityBytes] = {};
  const int result =
      movaris_super_command(pass_through_code(protocol::CMD_READ_IDENTITY), 0, kIdentityBytes, nullptr, identity);
  if (result != 0) return result;
  s.mdsp_version = static_cast<std::int32_t>(protocol::get_u32_be(identity));
  s.fpga_version = static_cast<std::int32_t>(protocol::get_u32_be(identity + 4));
  s.identity_word3 = static_cast<std::int32_t>(protocol::get_u32_be(identity + 8));
  s.controller_type = static_cast<std::int32_t>(protocol::get_u32_be(identity + 12));
  return 0;
}

// Reads one parameter per pass-through, in kInitialParameters order. The first failure stops the
// loop, so the parameters after it stay at the -1 that movaris_initial wrote.
bool read_parameters(LibraryState& s) {
  for (const int number : kInitialParameters) {
    const auto request = protocol::read_param_request(number);
    std::uint8_t value[protocol::kParamValueSize] = {};
    if (movaris_super_command(pass_through_code(protocol::CMD_READ_PARAM), protocol::kReadParamRequestSize,
                              protocol::kParamValueSize, request.data(), value) != 0)
      return false;
    s.ParamCache[static_cast<std::size_t>(number)] = static_cast<std::int32_t>(protocol::param_value(value));
  }
  return true;
}

float param_float(const LibraryState& s, int number) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(s.param(number)));
}

// For each axis, stores the maximum speed and the time needed to reach it (maximum speed /
// acceleration), both taken from the float bits just cached. For example, 50 / 200 gives 0.25. A
// zero acceleration gives infinity, or NaN when the speed is zero too.
void set_speed_factors(LibraryState& s) {
  for (int axis = 0; axis < kAxisCount; ++axis) {
    const float max_speed = param_float(s, axis_param(axis, axis_offset::kMaxSpeed));
    const float acceleration = param_float(s, axis_param(axis, axis_offset::kAcceleration));
    const float accel_time = max_speed / acceleration;  // single precision, as the planner expects
    s.axis_accel_time[static_cast<std::size_t>(axis)] = accel_time;
    s.axis_max_speed[static_cast<std::size_t>(axis)] = max_speed;
  }
}

// Reads monitor group 0 as little-endian words. Words 0 and 1 also become the controller clock's
// date and time.
void read_monitor(LibraryState& s) {
  std::uint8_t words[kMonitorBytes] = {};
  const auto group_zero = protocol::monitor_request(0);
  if (movaris_super_command(pass_through_code(protocol::CMD_READ_MONITOR), static_cast<int>(group_zero.size()),
                            kMonitorBytes, group_zero.data(), words) != 0)
    return;  // a failed read keeps what an earlier one brought
  for (int i = 0; i < kMonitorWords; ++i)
    s.monitor_copy[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(protocol::get_u32_le(words + 4 * i));
  s.rtc_date = s.monitor_copy[0].load();
  s.rtc_time = s.monitor_copy[1].load();
}

// Sends the build date as a little-endian word and the library version number as a little-endian
// float. The command's result is ignored.
void send_host_version() {
  std::uint8_t payload[8];
  protocol::put_u32_le(static_cast<std::uint32_t>(kBuildDate), payload);
  protocol::put_f32_le(static_cast<float>(kLibraryVersionNumber), payload + 4);
  movaris_super_command(pass_through_code(protocol::CMD_HOST_VERSION), sizeof payload, 0, payload, nullptr);
}

// Sets the initialising flag for the whole of movaris_initial and clears it on every return path.
// While the flag is set, exchange_frame does not clear the connected flag after a failed exchange.
struct InitialisingScope {
  explicit InitialisingScope(LibraryState& s) : s_(s) { s_.initialising = 1; }
  ~InitialisingScope() { s_.initialising = 0; }
  LibraryState& s_;
};

}  // namespace

}  // namespace movaris::sdk

using namespace movaris::sdk;
namespace protocol = movaris::protocol;

// Every step below goes through locked exports, so this function takes no lock of its own.
extern "C" int movaris_initial(void) {
  LibraryState& s = state();
  const LocalTime now = s.clock->local_time();
  const InitialisingScope initialising(s);
  // The lock is marked ready before any exchange, so the pass-through calls below can take it.
  s.call_lock_ready.store(true, std::memory_order_release);

  set_info_registers(s, now);
  // -1 marks every parameter as unread.
  for (auto& value : s.ParamCache) value = -1;
  // Resetting the count makes the next two exchanges use kEarlyAttempts.
  s.lCommunicationCount = 0;
  s.connected = 1;

  // A failed identity read returns the command's own result, while a failed parameter read returns
  // 1.
  if (const int result = read_identity(s); result != 0) return result;
  if (!read_parameters(s)) return 1;
  set_speed_factors(s);
  read_monitor(s);
  send_host_version();
  // P95 is clamped after the reads, so the cache holds the value the library plans with rather
  // than the controller's raw one.
  s.ParamCache[95] = clamp_p95(s.param(95));
  // Only axes 0..2 are stopped, and their results are not checked.
  for (int axis = 0; axis < 3; ++axis) movaris_stop(axis, protocol::stop_mode::kImmediately);
  return 0;
}

extern "C" int movaris_close(void) {
  // The rest of the shutdown runs only when the first stop returns 0. The connected flag is
  // cleared either way, and the function always returns 0.
  if (movaris_stop(0, protocol::stop_mode::kDecelerate) == 0) {
    for (int axis = 1; axis < kAxisCount; ++axis) movaris_stop(axis, protocol::stop_mode::kDecelerate);
    movaris_disable_joystick();
    const std::array<int, kCloseLightLevels> off{};
    movaris_set_light(off.data());
  }
  state().connected = 0;
  return 0;
}

extern "C" int movaris_stop(int axis, int mode) {
  // The mode goes out as one byte: 256 must not become a decelerating stop.
  if (!valid_axis(axis) || (mode != protocol::stop_mode::kDecelerate && mode != protocol::stop_mode::kImmediately))
    return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* payload = start_request(protocol::CMD_STOP);
  payload[0] = static_cast<std::uint8_t>(axis);
  payload[1] = static_cast<std::uint8_t>(mode);
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_stop(axis=%d,mode=%d)", axis, mode);
  return call.finish(result);
}

extern "C" int movaris_disable_joystick(void) {
  CallScope call;
  if (!call.held()) return call.refusal();
  // The payload is a single zero byte.
  start_request(protocol::CMD_JOYSTICK_OFF)[0] = 0;
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_disable_joystick()");
  // The controller needs a moment before the next command reaches it.
  pause_ms(kJoystickOffPauseMs);
  return call.finish(result);
}

extern "C" int movaris_set_light(const int levels[]) {
  // The array must cover kLightLevelBytes entries, and index 42 as well, because the trace reads
  // it.
  if (levels == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* payload = start_request(protocol::CMD_SET_LIGHT);
  // Each level is truncated to its low byte.
  for (int i = 0; i < protocol::kLightLevelBytes; ++i) payload[i] = static_cast<std::uint8_t>(levels[i]);
  // The result byte is zeroed before the exchange. export_result reads it once the exchange has
  // succeeded.
  state().reply[protocol::kResultByte] = 0;
  const int result = export_result(exchange_frame());
  trace_call(result,
             "movaris_set_light(light[0]=%d,light[1]=%d,light[2]=%d,light[3]=%d,light[4]=%d,light[5]=%d,light[6]=%d,"
             "light[7]=%d,light[40]=%d,light[41]=%d,light[42]=%d)",
             levels[0], levels[1], levels[2], levels[3], levels[4], levels[5], levels[6], levels[7], levels[40],
             levels[41], levels[42]);
  return call.finish(result);
}
