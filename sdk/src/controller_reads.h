// The exchanging reads behind the status, position and motion exports, for
// callers that already hold the call lock (the exports take it; the
// coordinated moves read through these while they hold it for the move).
//
// Each updates its cache in LibraryState from the reply, or clears it on a
// failed exchange and traces failure_text with the result (a lost link, 100,
// is not traced, so it cannot flood the log). All return the exchange result.
#pragma once

#include <cstdint>

namespace movaris::sdk {

// How the status read completes the motion flags.
enum class FlagRules {
  remap_and_complete,  // movaris_get_motion_status
  complete_only,       // movaris_get_count_status, movaris_get_input
};

// Motion flags of the alternative controller type in the common layout.
std::uint32_t remap_alternative_flags(std::uint32_t raw);
// Bits 4..7 all set mean bit 0 too, for every controller type.
std::uint32_t complete_motion_flags(std::uint32_t flags);

// CMD_READ_STATUS: motion flags, count status, error code, input word. On
// failure flags and count status become 0, the error code 31, the input word
// stays. A changed error code is traced as "lError_code:<code>;".
int read_status_block(FlagRules rules);

// CMD_READ_AXIS_STATUS into LibraryState::axis_status.
int read_axis_status(const char* failure_text);

// CMD_READ_SCALE into LibraryState::positions (mm).
int read_scale(const char* failure_text);

// CMD_READ_PULSE_COUNT into LibraryState::pulse_counts.
int read_pulse_count(const char* failure_text);

// Traces a failed read's fixed text unless the link is lost.
void trace_failed_read(const char* text, int result);

}  // namespace movaris::sdk
