// The seam under exchange_frame: a link that carries one 64-byte frame each
// way. The exchange owns the rules (attempts, pauses, fall-back, link lost);
// a link owns its handle (the USB device, the socket) and only moves bytes.
// Links answer with the result codes of movaris.h.
//
// Used by the exchange only, under the call lock.
#pragma once

namespace movaris::sdk {

struct LibraryState;

struct AttemptOutcome {
  bool succeeded;
  int result;  // the exchange result if this was the last attempt
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Makes the link ready on its first use (later calls find it ready):
  // MOVARIS_RC_OK, or why it cannot carry frames (MOVARIS_RC_NO_LINK: no
  // controller on USB; MOVARIS_RC_NET_SETUP_FAILED: no socket).
  virtual int open(LibraryState& s) = 0;

  // Runs once per exchange, before its first attempt.
  virtual void start_exchange(LibraryState& s) = 0;

  // Sends LibraryState::send_frame and, when a reply is awaited, reads it into
  // raw_reply and reply. Reply byte 1 holds REPLY_PENDING on entry.
  virtual AttemptOutcome attempt(LibraryState& s, bool await_reply) = 0;

  // Runs after a failed attempt and its pause.
  virtual void after_failed_attempt(LibraryState& s) = 0;

  // Network: silence to some commands counts as success, and a failure
  // during movaris_initial switches the transport off.
  virtual bool is_network() const = 0;
};

}  // namespace movaris::sdk
