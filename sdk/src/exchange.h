// exchange_frame: the one routine that sends a request frame and reads the
// reply, with the attempts, pauses, USB -> network fall-back and link-lost
// rules written once over the Transport seam.
//
// Callers hold the call lock, build LibraryState::request (start_request),
// run exchange_frame() and read LibraryState::reply.
#pragma once

#include <cstdint>

#include "library_state.h"
#include "movaris/protocol/catalogue.h"

namespace movaris::sdk {

inline constexpr int kAttempts = 5;
inline constexpr int kEarlyAttempts = 2;  // the first two exchanges after movaris_initial
inline constexpr int kAttemptPauseMs = 100;

struct AttemptOutcome {
  bool succeeded;
  int result;  // the exchange result if this was the last attempt
};

// A link that carries one 64-byte frame each way.
class Transport {
 public:
  virtual ~Transport() = default;
  // Sends LibraryState::send_frame and, unless no_reply is set, reads the
  // reply into raw_reply / reply. Reply byte 1 holds REPLY_PENDING on entry.
  virtual AttemptOutcome attempt(LibraryState& s) = 0;
  // Runs after a failed attempt and its pause.
  virtual void after_failed_attempt(LibraryState& s) = 0;
  // Network: silence to the long commands counts as success, and a failure
  // during movaris_initial switches the transport off.
  virtual bool is_network() const = 0;
};

// Result codes as described in movaris.h; on 0, reply holds the reply frame.
int exchange_frame();

// Writes the header of a catalogue command into the request (frame type,
// command, bare payload lengths) and returns the payload area.
std::uint8_t* start_request(protocol::Command id);

// An export's result: the exchange result when the exchange failed, else the
// controller's result byte.
int export_result(int exchange_result);

}  // namespace movaris::sdk
