#include "exchange.h"

#include "movaris.h"
#include "net_link.h"
#include "usb_link.h"

namespace movaris::sdk {

namespace {

// The waiting rules of the request's catalogue row; a command outside the
// catalogue is awaited normally.
struct ReplyRules {
  bool await_reply = true;
  bool silence_is_success = false;
};

ReplyRules rules_of(const protocol::Frame& request) {
  const protocol::CommandInfo* row =
      protocol::wire_command_info(request[protocol::kTypeByte], request[protocol::kCommandByte]);
  if (row == nullptr) return {};
  return {row->replies, row->silence_is_success};
}

// Attempts with pauses. apply_link_rules is false for the USB attempts of the
// exchange that falls back to the network: they were bound to fail.
int run_attempts(LibraryState& s, Transport& link, int attempts, bool apply_link_rules) {
  protocol::put_checksum(s.request.data());
  s.send_frame = s.request;
  const ReplyRules rules = rules_of(s.request);
  link.start_exchange(s);
  int result = MOVARIS_RC_OK;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    s.reply[protocol::kStatusByte] = protocol::REPLY_PENDING;
    const AttemptOutcome outcome = link.attempt(s, rules.await_reply);
    result = outcome.result;
    if (outcome.succeeded) return MOVARIS_RC_OK;
    pause_ms(kAttemptPauseMs);
    if (link.is_network() && rules.silence_is_success) return MOVARIS_RC_OK;
    link.after_failed_attempt(s);
  }
  if (result != MOVARIS_RC_OK && apply_link_rules) {
    if (s.initialising.load() == 0) s.connected.store(0);
    // Kept as the controller's side expects: a controller that stays silent
    // while movaris_initial runs switches the network off until register 247
    // selects it again (register 248 keeps it, for a restart in progress).
    else if (link.is_network() && !s.keep_network())
      s.set_transport(TRANSPORT_NONE);
  }
  return result;
}

}  // namespace

int exchange_frame() {
  LibraryState& s = state();
  const int count = ++s.lCommunicationCount;
  if (s.connected.load() == 0) return MOVARIS_RC_LINK_LOST;
  protocol::add_length_bias(s.request.data());
  const int attempts = count < 3 ? kEarlyAttempts : kAttempts;

  const std::int32_t entry = s.transport();
  if (entry != TRANSPORT_USB && entry != TRANSPORT_NETWORK) return MOVARIS_RC_NO_LINK;

  int result = MOVARIS_RC_OK;
  if (entry == TRANSPORT_USB) {
    Transport& usb = usb_link();
    // The first scan decides: without a controller on USB the network serves
    // from now on. This exchange still makes its USB attempts (they fail at
    // once).
    const bool opened = usb.open(s) == MOVARIS_RC_OK;
    if (!opened) s.set_transport(TRANSPORT_NETWORK);
    result = run_attempts(s, usb, attempts, opened);
  }
  if (s.transport() == TRANSPORT_NETWORK) {
    Transport& net = net_link();
    if (const int failed = net.open(s); failed != MOVARIS_RC_OK) {
      s.set_transport(TRANSPORT_NONE);
      return failed;
    }
    result = run_attempts(s, net, attempts, true);
  }
  return result;
}

std::uint8_t* start_request(protocol::Command id) {
  const protocol::CommandInfo& info = protocol::command_info(id);
  LibraryState& s = state();
  protocol::write_header(s.request.data(), info.type, info.command, info.out_min, info.back);
  return s.request.data() + protocol::kRequestPayload;
}

const std::uint8_t* reply_payload() { return state().reply.data() + protocol::kReplyPayload; }

int export_result(int exchange_result) {
  return exchange_result != MOVARIS_RC_OK ? exchange_result : state().reply[protocol::kResultByte];
}

}  // namespace movaris::sdk
