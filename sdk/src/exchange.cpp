#include "exchange.h"

#include "movaris.h"
#include "net_link.h"
#include "usb_link.h"

namespace movaris::sdk {

namespace {

using protocol::command_info;

// Commands whose silence on the network counts as success: the controller may
// be busy storing or restarting and never answer.
bool silence_is_success(std::uint8_t command) {
  return command == command_info(protocol::CMD_SET_ADMIN_PASSWORD).command ||
         command == command_info(protocol::CMD_RESTART).command ||
         command == command_info(protocol::CMD_STORE_FLASH).command ||
         command == command_info(protocol::CMD_UPDATE_SETTING).command;
}

void seal_request(LibraryState& s) {
  protocol::put_checksum(s.request.data());
  s.send_frame = s.request;
}

// Attempts with pauses. apply_link_rules is false for the USB attempts of the
// exchange that falls back to the network: they were bound to fail.
int run_attempts(LibraryState& s, Transport& link, int attempts, bool apply_link_rules) {
  int result = 0;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    s.reply[protocol::kStatusByte] = protocol::REPLY_PENDING;
    const AttemptOutcome outcome = link.attempt(s);
    result = outcome.result;
    if (outcome.succeeded) return 0;
    pause_ms(kAttemptPauseMs);
    if (link.is_network() && silence_is_success(s.request[protocol::kCommandByte])) return 0;
    link.after_failed_attempt(s);
  }
  if (result != 0 && apply_link_rules) {
    if (s.initialising.load() == 0)
      s.connected.store(0);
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

  int result = 0;
  if (entry == TRANSPORT_USB) {
    UsbLink& usb = usb_link();
    usb.prepare(s);
    const bool falling_back = s.transport() != TRANSPORT_USB;
    seal_request(s);
    result = run_attempts(s, usb, attempts, !falling_back);
  }
  if (s.transport() == TRANSPORT_NETWORK) {
    NetLink& net = net_link();
    if (!net.prepare(s)) {
      s.set_transport(TRANSPORT_NONE);
      return MOVARIS_RC_NET_SETUP_FAILED;
    }
    seal_request(s);
    result = run_attempts(s, net, attempts, true);
  }
  return result;
}

std::uint8_t* start_request(protocol::Command id) {
  const protocol::CommandInfo& info = command_info(id);
  LibraryState& s = state();
  protocol::write_header(s.request.data(), info.type, info.command, info.out_min, info.back);
  return s.request.data() + protocol::kRequestPayload;
}

int export_result(int exchange_result) {
  return exchange_result != 0 ? exchange_result : state().reply[protocol::kResultByte];
}

}  // namespace movaris::sdk
