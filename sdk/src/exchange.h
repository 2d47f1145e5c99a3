// exchange_frame: the one routine that sends a request frame and reads the
// reply, with the attempts, pauses, USB -> network fall-back and link-lost
// rules written once over the Transport seam (transport.h).
//
// Callers hold the call lock, build LibraryState::request (start_request),
// run exchange_frame() and read LibraryState::reply (reply_payload).
#pragma once

#include <cstdint>

#include "library_state.h"
#include "movaris/protocol/catalogue.h"
#include "transport.h"

namespace movaris::sdk {

inline constexpr int kAttempts = 5;
inline constexpr int kEarlyAttempts = 2;  // the first two exchanges after movaris_initial
inline constexpr int kAttemptPauseMs = 100;

// Result codes as described in movaris.h; on 0, reply holds the reply frame.
// How long a link waits, whether a reply is awaited and whether silence
// counts come from the catalogue row of the request (frame type, command).
int exchange_frame();

// Writes the header of a catalogue command into the request (frame type,
// command, bare payload lengths) and returns the payload area.
std::uint8_t* start_request(protocol::Command id);

// The reply payload (reply byte 2 on).
const std::uint8_t* reply_payload();

// An export's result: the exchange result when the exchange failed, else the
// controller's result byte.
int export_result(int exchange_result);

}  // namespace movaris::sdk
