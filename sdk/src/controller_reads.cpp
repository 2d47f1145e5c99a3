/*
 * Runs the status, axis-status, scale and pulse-count reads and decodes their replies into caches
 * in LibraryState, under a call lock the caller already holds. Each read builds its request with
 * start_request, runs exchange_frame, then takes its fields from reply_payload, or zeroes its
 * cache when the exchange fails. The status read can also move the alternative controller type's
 * flag bits into the common layout, and it sets the completion bit for every type.
 */
#include "controller_reads.h"

#include "axis_units.h"
#include "c_format.h"
#include "exchange.h"
#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "trace_log.h"

namespace movaris::sdk {

namespace {

// The alternative type's flag bits and where the common layout has them.
struct FlagMove {
  int from;
  int to;
};
// Pairs of source and target bit positions; e.g. raw bit 21 becomes flag bit 9, and bit 18 stays
// at 18.
constexpr FlagMove kAlternativeFlagMoves[] = {{21, 9}, {14, 10}, {20, 11}, {17, 13}, {29, 15}, {18, 18}};
constexpr std::uint32_t kKeptLowFlags = 0xFF;
constexpr std::uint32_t kProbeBits = 0xF0;
constexpr std::uint32_t kCompleteBit = 0x01;
constexpr std::uint16_t kFailedReadErrorCode = MOVARIS_RC_NO_LINK;
static_assert(kAlternativeControllerType == MOVARIS_CONTROLLER_TYPE_ALTERNATIVE);
static_assert(kDefaultControllerType == MOVARIS_CONTROLLER_TYPE_DEFAULT);

}  // namespace

std::uint32_t remap_alternative_flags(std::uint32_t raw) {
  // Bits 0..7 pass through unchanged. Any higher bit survives only if one of the moves lists it,
  // at its new position.
  std::uint32_t flags = raw & kKeptLowFlags;
  for (const FlagMove& move : kAlternativeFlagMoves)
    if (raw & (1u << move.from)) flags |= 1u << move.to;
  return flags;
}

std::uint32_t complete_motion_flags(std::uint32_t flags) {
  // For example, 0xF0 becomes 0xF1, while 0x70 stays 0x70.
  return (flags & kProbeBits) == kProbeBits ? flags | kCompleteBit : flags;
}

int read_status_block(FlagRules rules) {
  LibraryState& s = state();
  start_request(protocol::CMD_READ_STATUS);
  const int result = exchange_frame();
  if (result != 0) {
    s.motion_flags = 0;
    s.count_status = 0;
    s.error_code = kFailedReadErrorCode;
    return result;
  }
  const std::uint8_t* p = reply_payload();
  std::uint32_t flags = protocol::get_u32_le(p);
  // Only the motion-status read translates the flags, and only for the alternative type.
  // complete_motion_flags applies to every read.
  if (rules == FlagRules::remap_and_complete && s.controller_type.load() == kAlternativeControllerType)
    flags = remap_alternative_flags(flags);
  s.motion_flags = complete_motion_flags(flags);
  s.count_status = protocol::get_u16_le(p + 4);
  s.error_code = protocol::get_u16_le(p + 6);
  s.input_word = protocol::get_u16_le(p + 8);
  // A code is traced only when it changes, so a code that persists is logged once. The 31 written
  // by a failed read is not traced, but it is not recorded as traced either, so the next
  // successful read compares against the last code that was traced.
  if (s.error_code != s.last_traced_error) {
    trace_call(0, "lError_code:%d;", int{s.error_code});
    s.last_traced_error = s.error_code;
  }
  return 0;
}

int read_axis_status(const char* failure_text) {
  LibraryState& s = state();
  start_request(protocol::CMD_READ_AXIS_STATUS);
  const int result = exchange_frame();
  const std::uint8_t* cursor = reply_payload();
  // take_u16_le advances the cursor word by word. On a failed exchange, every word becomes 0
  // without the reply being read.
  for (int& word : s.axis_status) word = result == 0 ? protocol::take_u16_le(cursor) : 0;
  if (result != 0) trace_failed_read(failure_text, result);
  return result;
}

int read_scale(const char* failure_text) {
  LibraryState& s = state();
  start_request(protocol::CMD_READ_SCALE);
  const int result = exchange_frame();
  const std::uint8_t* cursor = reply_payload();
  for (int axis = 0; axis < kAxisCount; ++axis)
    s.positions[static_cast<std::size_t>(axis)] = result == 0 ? counts_to_mm(protocol::take_i32_le(cursor), axis) : 0.0;
  if (result != 0) trace_failed_read(failure_text, result);
  return result;
}

int read_pulse_count(const char* failure_text) {
  LibraryState& s = state();
  start_request(protocol::CMD_READ_PULSE_COUNT);
  const int result = exchange_frame();
  const std::uint8_t* cursor = reply_payload();
  // Each count is a little-endian int32 taken in order, or 0 when the exchange failed.
  for (std::int32_t& count : s.pulse_counts) count = result == 0 ? protocol::take_i32_le(cursor) : 0;
  if (result != 0) trace_failed_read(failure_text, result);
  return result;
}

void trace_failed_read(const char* text, int result) {
  // A lost link (100) is not traced; every other failure is.
  if (result != MOVARIS_RC_LINK_LOST) write_error_log(text, result);
}

}  // namespace movaris::sdk
