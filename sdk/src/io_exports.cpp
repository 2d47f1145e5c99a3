// Outputs, joystick box, probe mode, counter and position setting, soft
// limits, in-position windows, the hand controller's display, target memory
// and the monitor block. One locked exchange each (movaris_get_joystick_ADC
// locks only inside the pass-through).
#include <algorithm>
#include <cstdint>

#include "axis_units.h"
#include "call_lock.h"
#include "controller_reads.h"
#include "exchange.h"
#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/monitor.h"
#include "trace_log.h"

namespace movaris::sdk {

namespace {

// The pause runs while the lock is still held, so no other export can send during it.
constexpr int kJoystickOnPauseMs = 200;
// Display values are mm × 10000, truncated; e.g. 1.23456 becomes 12345.
constexpr double kHandheldScale = 10000.0;
// The caller receives slots 0..4 of joystick_cache; slot 5 stays in the cache.
constexpr int kJoystickWords = 5;
constexpr int kAdcValues = 3;

std::uint8_t result_byte() { return state().reply[protocol::kResultByte]; }

// The rule of the setters that report a failed exchange as 31.
int reply_or_no_link(int exchange_result) {
  // Unlike export_result, this reports any failed exchange as 31 instead of the exchange's own
  // result.
  return exchange_result != 0 ? int{MOVARIS_RC_NO_LINK} : int{result_byte()};
}

// Returns one 16-bit flag from the touch-flags reply: offset 0 is the joystick flag and offset 2
// the automatic one. When the exchange fails, *flag is not written and the result is 31.
int read_touch_flag(int* flag, std::size_t offset) {
  if (flag == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  start_request(protocol::CMD_READ_TOUCH_FLAGS);
  if (exchange_frame() != 0) return call.finish(MOVARIS_RC_NO_LINK);
  *flag = protocol::get_u16_le(reply_payload() + offset);
  return call.finish(result_byte());
}

}  // namespace

}  // namespace movaris::sdk

using namespace movaris::sdk;
namespace protocol = movaris::protocol;

extern "C" int movaris_set_output(int word) {
  CallScope call;
  if (!call.held()) return call.refusal();
  // The low 16 bits of word go out little-endian.
  protocol::put_u16_le(static_cast<std::uint32_t>(word), start_request(protocol::CMD_SET_OUTPUT));
  if (exchange_frame() != 0) return call.finish(MOVARIS_RC_NO_LINK);
  // The output word is cached only after a successful exchange.
  state().output_word = word;
  // This trace receives the reply's status byte, unlike the other exports, which pass the export's
  // result.
  trace_call(state().reply[protocol::kStatusByte], "movaris_set_output(movaris_set_output=0x%X)",
             static_cast<unsigned>(word));
  return call.finish(result_byte());
}

extern "C" int movaris_enable_joystick(const double low_speed[3], const double high_speed[3]) {
  if (low_speed == nullptr || high_speed == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  // Only a zero byte is sent. The speed arrays are used only by the trace.
  start_request(protocol::CMD_JOYSTICK_ON)[0] = 0;
  const int result = export_result(exchange_frame());
  trace_call(result,
             "movaris_enable_joystick(low_speed[0]=%.2f,low_speed[1]=%.2f,low_speed[2]=%.2f,high_speed[0]=%.2f,"
             "high_speed[1]=%.2f,high_speed[2]=%.2f)",
             low_speed[0], low_speed[1], low_speed[2], high_speed[0], high_speed[1], high_speed[2]);
  // The joystick box needs this long before the next command reaches it.
  pause_ms(kJoystickOnPauseMs);
  return call.finish(result);
}

extern "C" int movaris_get_joystick_Msg(int message[5]) {
  if (message == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  LibraryState& s = state();
  start_request(protocol::CMD_READ_JOYSTICK);
  const int result = exchange_frame();
  if (result == 0) {
    const std::uint8_t* cursor = reply_payload();
    // The reply holds three 16-bit words for slots 0..2, a fourth kept in slot 5, a fifth for slot
    // 3, then a 32-bit word for slot 4.
    for (int i = 0; i < 3; ++i) s.joystick_cache[static_cast<std::size_t>(i)] = protocol::take_i16_le(cursor);
    s.joystick_cache[5] = protocol::take_i16_le(cursor);  // kept by the library only
    s.joystick_cache[3] = protocol::take_i16_le(cursor);
    s.joystick_cache[4] = protocol::take_i32_le(cursor);
  } else {
    // After a failure, the caller receives zeros in all five slots.
    s.joystick_cache.fill(0);
    trace_failed_read("movaris_get_joystick_Msg", result);
  }
  for (int i = 0; i < kJoystickWords; ++i) message[i] = s.joystick_cache[static_cast<std::size_t>(i)];
  return call.finish(result);
}

extern "C" int movaris_get_joystick_ADC(int adc[3]) {
  if (adc == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  std::uint8_t values[2 * kAdcValues] = {};
  // No CallScope here: the pass-through export takes the lock itself.
  const int result = movaris_super_command(protocol::pass_through_code(protocol::CMD_READ_JOYSTICK_ADC), 0,
                                           sizeof values, nullptr, values);
  // Each value is a big-endian 16-bit word, or 0 when the command failed.
  for (int i = 0; i < kAdcValues; ++i) adc[i] = result == 0 ? protocol::get_u16_be(values + 2 * i) : 0;
  return result;
}

extern "C" int movaris_get_joystick_touch_flag(int* flag) { return read_touch_flag(flag, 0); }

extern "C" int movaris_get_auto_touch_flag(int* flag) { return read_touch_flag(flag, 2); }

extern "C" int movaris_set_joystick_comeback(double speed, double distance) {
  float wire_speed = 0.0f, wire_distance = 0.0f;
  // Both values are checked before the lock is taken, so a bad argument never waits for it.
  if (!to_wire_float(speed, wire_speed) || !to_wire_float(distance, wire_distance)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* cursor = start_request(protocol::CMD_SET_JOY_COMEBACK);
  protocol::append_f32_le(wire_speed, cursor);
  protocol::append_f32_le(wire_distance, cursor);
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_set_joystick_comeback(comeback_speed=%.2f,comeback_distance=%.2f)", speed, distance);
  return call.finish(result);
}

extern "C" int movaris_get_joy_comeback_position(double position[3]) {
  if (position == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  start_request(protocol::CMD_READ_JOY_COMEBACK_POS);
  // A failed exchange reports 31, and position is left unwritten.
  if (exchange_frame() != 0) return call.finish(MOVARIS_RC_NO_LINK);
  const std::uint8_t* cursor = reply_payload();
  // The counts are converted with the cached resolutions of axes 0..2.
  for (int axis = 0; axis < 3; ++axis) position[axis] = counts_to_mm(protocol::take_i32_le(cursor), axis);
  return call.finish(result_byte());
}

extern "C" int movaris_set_motion_probe(int mode) {
  CallScope call;
  if (!call.held()) return call.refusal();
  // The mode is written big-endian, unlike the little-endian setters in this file.
  protocol::put_u16_be(static_cast<std::uint32_t>(mode), start_request(protocol::CMD_SET_PROBE));
  const int exchanged = exchange_frame();
  // The trace receives the exchange result, not the controller's result byte.
  trace_call(exchanged, "movaris_set_motion_probe(probe_set=%d)", mode);
  return call.finish(export_result(exchanged));
}

extern "C" int movaris_set_pulse_count(const int count[4]) {
  if (count == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* payload = start_request(protocol::CMD_SET_PULSE_COUNT);
  for (int axis = 0; axis < kAxisCount; ++axis)
    protocol::put_u32_be(static_cast<std::uint32_t>(count[axis]), payload + 4 * axis);
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_set_pulse_count(count[0]=%d,count[1]=%d,count[2]=%d,count[3]=%d)", count[0], count[1],
             count[2], count[3]);
  return call.finish(result);
}

extern "C" int movaris_set_scale(double x, double y, double z) {
  CallScope call;
  if (!call.held()) return call.refusal();
  // Converted under the lock: the resolutions exist from movaris_initial on.
  std::int32_t counts[3] = {};
  // The function returns through finish so the scope records the refusal. The destructor releases
  // the lock either way.
  if (!mm_to_counts(x, 0, counts[0]) || !mm_to_counts(y, 1, counts[1]) || !mm_to_counts(z, 2, counts[2]))
    return call.finish(MOVARIS_RC_INVALID_ARGUMENT);
  std::uint8_t* cursor = start_request(protocol::CMD_SET_SCALE_XYZ);
  for (const std::int32_t c : counts) protocol::append_i32_le(c, cursor);
  protocol::append_i32_le(0, cursor);  // bytes 12..15 carry nothing
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_set_scale(x_scale=%.4f,y_scale=%.4f,z_scale=%.4f)", x, y, z);
  return call.finish(result);
}

extern "C" int movaris_set_scale2(int axis, double position) {
  if (!valid_axis(axis)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::int32_t counts = 0;
  if (!mm_to_counts(position, axis, counts)) return call.finish(MOVARIS_RC_INVALID_ARGUMENT);
  std::uint8_t* cursor = start_request(protocol::CMD_SET_SCALE_AXIS);
  *cursor++ = static_cast<std::uint8_t>(axis);
  protocol::append_i32_le(counts, cursor);
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_set_scale2(axis=%d,scale_pos=%.4f)", axis, position);
  return call.finish(result);
}

extern "C" int movaris_set_soft_limit(int axis, double positive, double negative) {
  if (!valid_axis(axis)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::int32_t positive_counts = 0, negative_counts = 0;
  if (!mm_to_counts(positive, axis, positive_counts) || !mm_to_counts(negative, axis, negative_counts))
    return call.finish(MOVARIS_RC_INVALID_ARGUMENT);
  std::uint8_t* cursor = start_request(protocol::CMD_SET_SOFT_LIMIT);
  *cursor++ = static_cast<std::uint8_t>(axis);
  protocol::append_i32_le(positive_counts, cursor);
  protocol::append_i32_le(negative_counts, cursor);
  // A failed exchange reports 31 and skips the trace.
  if (exchange_frame() != 0) return call.finish(MOVARIS_RC_NO_LINK);
  const int result = result_byte();
  trace_call(result, "movaris_set_soft_limit(axis=%d,pos_limit=%.2f,neg_limit=%.4f)", axis, positive, negative);
  return call.finish(result);
}

extern "C" int movaris_set_inposition_precision(const double window[4]) {
  if (window == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  // Four entries, of which kAxisCount are filled. Any remaining entry stays 0.0f when all four are
  // sent below.
  float wire[4] = {};
  // Every window is validated before the lock is taken, so a non-finite window changes neither the
  // cache nor the controller.
  for (int axis = 0; axis < kAxisCount; ++axis)
    if (!to_wire_float(window[axis], wire[axis])) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  // The cache holds the new windows whatever the exchange brings.
  for (int axis = 0; axis < kAxisCount; ++axis)
    store_cached_float(axis_param(axis, axis_offset::kInposWindow), wire[axis]);
  std::uint8_t* cursor = start_request(protocol::CMD_SET_INPOS_WINDOW);
  for (const float w : wire) protocol::append_f32_le(w, cursor);
  const int result = export_result(exchange_frame());
  trace_call(result,
             "movaris_set_inposition_precision(precision[0]=%.4f,precision[1]=%.4f,precision[2]=%.4f,"
             "precision[3]=%.4f)",
             window[0], window[1], window[2], window[3]);
  return call.finish(result);
}

extern "C" int movaris_send_coordinate_to_Pavik(const double value[3]) {
  if (value == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  std::int32_t display[3] = {};
  for (int i = 0; i < 3; ++i)
    if (!scaled_to_int32(value[i], kHandheldScale, display[i])) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* cursor = start_request(protocol::CMD_HANDHELD_COORDINATES);
  for (const std::int32_t d : display) protocol::append_i32_le(d, cursor);
  // On success this reports 0 without reading the controller's result byte.
  return call.finish(exchange_frame() != 0 ? MOVARIS_RC_NO_LINK : MOVARIS_RC_OK);
}

extern "C" int movaris_ums_read(int a, int b, int* first, int* second) {
  if (first == nullptr || second == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* cursor = start_request(protocol::CMD_UMS_READ);
  *cursor++ = static_cast<std::uint8_t>(a);
  protocol::append_i32_le(b, cursor);
  if (exchange_frame() != 0) return call.finish(MOVARIS_RC_NO_LINK);
  const std::uint8_t* reply = reply_payload();
  *first = protocol::take_i32_le(reply);
  *second = protocol::take_i32_le(reply);
  return call.finish(result_byte());
}

extern "C" int movaris_ums_write(int a, int b, int c, int d) {
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* cursor = start_request(protocol::CMD_UMS_WRITE);
  *cursor++ = static_cast<std::uint8_t>(a);
  // a goes as one byte, then b, c and d as little-endian words.
  for (const int word : {b, c, d}) protocol::append_i32_le(word, cursor);
  // The output arguments stay unwritten when the exchange fails.
  return call.finish(reply_or_no_link(exchange_frame()));
}

extern "C" int movaris_get_MDSP_param(int group, int words[14]) {
  if (words == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  // The library asks for the first 14 of the block's words.
  const protocol::CommandInfo& info = protocol::command_info(protocol::CMD_READ_MONITOR);
  LibraryState& s = state();
  // The header is written directly, instead of through start_request, to set the monitor request
  // size and a reply length of 4 × kMonitorWords bytes. The group selector follows as the payload.
  protocol::write_header(s.request.data(), info.type, info.command, protocol::kMonitorRequestSize, 4 * kMonitorWords);
  const auto request = protocol::monitor_request(group);
  std::copy(request.begin(), request.end(), s.request.begin() + protocol::kRequestPayload);
  const int result = exchange_frame();
  for (int i = 0; i < kMonitorWords; ++i)
    words[i] = result == 0 ? static_cast<int>(protocol::get_u32_be(reply_payload() + 4 * i)) : 0;
  return call.finish(result);
}
