// movaris_super_command: raw controller commands by code, and the library's
// own registers (info registers 230..249, parameter cache 250..2250).
#include <algorithm>
#include <cstring>

#include "call_lock.h"
#include "exchange.h"
#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"

namespace movaris::sdk {

namespace {

using protocol::CodeRoute;
using protocol::CodeTarget;

constexpr int kRegisterBytes = 4;

// Lengths the frame and the caller's buffers can hold. A register value is
// 4 bytes: a shorter declared buffer would be read or written past its end.
bool arguments_fit(const CodeRoute& route, int in_len, int out_len, const std::uint8_t* in, const std::uint8_t* out) {
  const int max_len = static_cast<int>(protocol::kMaxDeclaredRequestPayload);
  if (in_len < 0 || out_len < 0 || in_len > max_len || out_len > max_len) return false;
  if (in_len > 0 && in == nullptr) return false;
  switch (route.target) {
    case CodeTarget::info_register:
      return out != nullptr && (in_len == 0 || in_len >= kRegisterBytes);
    case CodeTarget::param_register:
      return (in_len == 0 || in_len >= kRegisterBytes) &&
             (out_len == 0 || (out_len >= kRegisterBytes && out != nullptr));
    case CodeTarget::controller:
      return out_len == 0 || out != nullptr;
  }
  return false;
}

int controller_command(const CodeRoute& route, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) {
  LibraryState& s = state();
  protocol::write_header(s.request.data(), route.type, route.command, static_cast<std::uint8_t>(in_len),
                         static_cast<std::uint8_t>(out_len));
  // Declared lengths up to 60 are allowed; only 58 bytes fit before the checksum.
  const auto copied = std::min<std::size_t>(static_cast<std::size_t>(in_len), protocol::kRequestPayloadRoom);
  if (copied > 0) std::memcpy(s.request.data() + protocol::kRequestPayload, in, copied);

  const protocol::CommandInfo* row = protocol::wire_command_info(route.type, route.command);
  if (row != nullptr && !row->replies) {
    // The controller restarts without answering; the time-outs stay.
    exchange_frame();
    return std::max(in_len, 0);
  }
  // Chosen for this exchange and, kept as specified, for the exchanges of
  // the other exports until the next pass-through chooses again.
  const int timeout = row != nullptr && row->waits_long ? protocol::kLongReplyWaitMs : protocol::kReplyWaitMs;
  s.usb_timeout_ms = timeout;
  s.net_timeout_ms = timeout;
  const int result = exchange_frame();
  if (result != 0) return result;
  if (s.reply[protocol::kStatusByte] != 0) return s.reply[protocol::kStatusByte];
  if (out_len > 0) std::memcpy(out, reply_payload(), static_cast<std::size_t>(out_len));
  return s.reply[protocol::kResultByte];
}

}  // namespace

}  // namespace movaris::sdk

extern "C" int movaris_super_command(int code, int in_len, int out_len, const uint8_t* in, uint8_t* out) {
  using namespace movaris::sdk;
  namespace protocol = movaris::protocol;
  const CodeRoute route = protocol::route_code(static_cast<std::uint32_t>(code));
  if (!arguments_fit(route, in_len, out_len, in, out)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call(LockResults::pass_through);
  if (!call.held()) return call.refusal();

  LibraryState& s = state();
  switch (route.target) {
    case CodeTarget::param_register: {
      auto& slot = s.param_slot(route.index);
      if (in_len > 0) slot.store(static_cast<std::int32_t>(protocol::get_u32_be(in)));
      if (out_len > 0) protocol::put_u32_be(static_cast<std::uint32_t>(slot.load()), out);
      return call.finish(0);
    }
    case CodeTarget::info_register: {
      auto& slot = s.info_registers[static_cast<std::size_t>(route.index)];
      if (in_len > 0) slot.store(static_cast<std::int32_t>(protocol::get_u32_le(in)));
      protocol::put_u32_le(static_cast<std::uint32_t>(slot.load()), out);
      return call.finish(0);
    }
    case CodeTarget::controller:
      break;
  }
  return call.finish(controller_command(route, in_len, out_len, in, out));
}
