// The read side: status block, axis status, positions, command counters,
// last error, probe capture and controller clock (locked, one exchange each),
// and the cache reads that need no exchange and take no lock.
#include <cstdint>

#include "axis_units.h"
#include "call_lock.h"
#include "controller_reads.h"
#include "exchange.h"
#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "trace_log.h"

namespace movaris::sdk {

namespace {

// Written to the caller's code when the last-error exchange fails, so a failed read never hands
// out reply bytes of an earlier exchange.
constexpr int kFailedLastError = MOVARIS_RC_NO_LINK;

// The probe capture in mm: counts at reply payload bytes 0..11.
void take_probe_position(double* x, double* y, double* z) {
  // Reads X, Y and Z as little-endian 32-bit counts, the cursor moving four bytes each, and
  // converts each one with its own axis's conversion.
  const std::uint8_t* cursor = reply_payload();
  double* out[] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis) *out[axis] = counts_to_mm(protocol::take_i32_le(cursor), axis);
}

}  // namespace

}  // namespace movaris::sdk

using namespace movaris::sdk;
namespace protocol = movaris::protocol;

// The null check comes before the lock, so a bad pointer costs no exchange. Whatever the read
// returns, the flags are copied from the cached state, so after a failure the caller gets the last
// known value. Only this export uses the remapping flag rule.
extern "C" int movaris_get_motion_status(int* flags) {
  if (flags == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  const int result = read_status_block(FlagRules::remap_and_complete);
  if (result != 0) trace_failed_read("movaris_get_motion_status", result);
  *flags = static_cast<int>(state().motion_flags);
  return call.finish(result);
}

extern "C" int movaris_get_count_status(int* word) {
  if (word == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  // Same pattern as the motion status, but the flags are only completed, not remapped; a failure
  // is traced and the cached count word is still returned.
  const int result = read_status_block(FlagRules::complete_only);
  if (result != 0) trace_failed_read("movaris_get_count_status", result);
  *word = state().count_status;
  return call.finish(result);
}

extern "C" int movaris_get_input(int* word) {
  if (word == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  const int result = read_status_block(FlagRules::complete_only);
  // Traced even when the link is lost: the program polls the inputs.
  if (result != 0) write_error_log("movaris_get_input, rtn:", result);
  *word = state().input_word;
  return call.finish(result);
}

extern "C" int movaris_get_axis_status(int status[4]) {
  if (status == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  // The helper traces under the name it is given; all kAxisCount cached entries are copied even
  // when it fails.
  const int result = read_axis_status("movaris_get_axis_status");
  for (int axis = 0; axis < kAxisCount; ++axis) status[axis] = state().axis_status[static_cast<std::size_t>(axis)];
  return call.finish(result);
}

extern "C" int movaris_get_scale(double* x, double* y, double* z) {
  if (x == nullptr || y == nullptr || z == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  // Only the first three cached positions are handed out here; movaris_get_all_scale below returns
  // every axis from the same read.
  const int result = read_scale("movaris_get_scale");
  const LibraryState& s = state();
  *x = s.positions[0];
  *y = s.positions[1];
  *z = s.positions[2];
  return call.finish(result);
}

extern "C" int movaris_get_all_scale(double position[4]) {
  if (position == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  const int result = read_scale("movaris_get_all_scale");
  for (int axis = 0; axis < kAxisCount; ++axis) position[axis] = state().positions[static_cast<std::size_t>(axis)];
  return call.finish(result);
}

extern "C" int movaris_get_pulse_count(int count[4]) {
  if (count == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  const int result = read_pulse_count("movaris_get_pulse_count");
  for (int axis = 0; axis < kAxisCount; ++axis) count[axis] = state().pulse_counts[static_cast<std::size_t>(axis)];
  return call.finish(result);
}

extern "C" int movaris_get_last_err(int* code) {
  if (code == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  start_request(protocol::CMD_READ_LAST_ERROR);
  const int result = exchange_frame();
  *code = result == 0 ? protocol::get_u16_be(reply_payload()) : kFailedLastError;
  return call.finish(result);
}

extern "C" int movaris_get_probe_capture(double* x, double* y, double* z) {
  if (x == nullptr || y == nullptr || z == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  start_request(protocol::CMD_READ_PROBE_CAPTURE);
  // Any exchange failure becomes MOVARIS_RC_NO_LINK and leaves the outputs untouched. After a good
  // exchange the outputs are filled first and the controller's result byte is returned, so they
  // are filled even when that byte reports an error.
  if (exchange_frame() != 0) return call.finish(MOVARIS_RC_NO_LINK);
  take_probe_position(x, y, z);
  return call.finish(state().reply[protocol::kResultByte]);
}

extern "C" int movaris_get_probe_capture_ijk(double* x, double* y, double* z, double* i, double* j, double* k) {
  if (x == nullptr || y == nullptr || z == nullptr || i == nullptr || j == nullptr || k == nullptr)
    return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  start_request(protocol::CMD_READ_PROBE_CAPTURE);
  if (exchange_frame() != 0) return call.finish(MOVARIS_RC_NO_LINK);
  take_probe_position(x, y, z);
  // I, J and K follow as little-endian floats at payload bytes 16, 20 and 24.
  const std::uint8_t* cursor = reply_payload() + 16;  // behind X, Y, Z and an unused word
  *i = protocol::take_f32_le(cursor);
  *j = protocol::take_f32_le(cursor);
  *k = protocol::take_f32_le(cursor);
  return call.finish(state().reply[protocol::kResultByte]);
}

extern "C" int movaris_get_time(int* year, int* month, int* day, int* hour, int* minute, int* second, int* third) {
  if (year == nullptr || month == nullptr || day == nullptr || hour == nullptr || minute == nullptr ||
      second == nullptr || third == nullptr)
    return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  LibraryState& s = state();
  start_request(protocol::CMD_READ_CLOCK);
  const int result = exchange_frame();
  // Only a good reply updates the cached clock. The outputs always come from the cache, so a
  // failed read returns the last clock read, with its third field as stored.
  if (result == 0) {
    const std::uint8_t* cursor = reply_payload();
    s.rtc_date = protocol::take_i32_le(cursor);
    s.rtc_time = protocol::take_i32_le(cursor);
    s.rtc_third = protocol::take_i32_le(cursor);
  }
  const protocol::DateTimeParts clock = protocol::unpack_date_time({s.rtc_date.load(), s.rtc_time.load()});
  *year = clock.year;
  *month = clock.month;
  *day = clock.day;
  *hour = clock.hour;
  *minute = clock.minute;
  *second = clock.second;
  *third = s.rtc_third.load();
  return call.finish(result);
}

// ---- cache reads: no lock, no I/O.

extern "C" int movaris_get_function_describe(int config[20]) {
  if (config == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  // Copies kFunctionConfigCount consecutive cached parameters starting at kFunctionConfigFirst;
  // the caller's array is declared with 20 entries.
  for (int i = 0; i < protocol::kFunctionConfigCount; ++i)
    config[i] = state().param(protocol::kFunctionConfigFirst + i);
  return cache_result();
}

extern "C" int movaris_get_scale_resolution(double resolution_mm[3]) {
  if (resolution_mm == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  // Three axes only; resolution() supplies each value from the cache.
  for (int axis = 0; axis < 3; ++axis) resolution_mm[axis] = resolution(axis);
  return cache_result();
}

extern "C" int movaris_get_soft_limit(int axis, double* positive, double* negative) {
  // The axis is checked before the pointers. Both limits are cached as counts and converted with
  // that axis's conversion.
  if (!valid_axis(axis) || positive == nullptr || negative == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  *positive = counts_to_mm(state().param(axis_param(axis, axis_offset::kSoftLimitPositive)), axis);
  *negative = counts_to_mm(state().param(axis_param(axis, axis_offset::kSoftLimitNegative)), axis);
  return cache_result();
}

extern "C" int movaris_get_inposition_precision(double window[4]) {
  if (window == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  for (int axis = 0; axis < kAxisCount; ++axis)
    window[axis] = cached_float(axis_param(axis, axis_offset::kInposWindow));
  return cache_result();
}

extern "C" int movaris_get_output(int* word) {
  if (word == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  *word = state().output_word.load();
  return cache_result();
}
