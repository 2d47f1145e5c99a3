// The library's own version text, and the controller's firmware numbers.
#include <cstdint>

#include "c_format.h"
#include "call_lock.h"
#include "exchange.h"
#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"

namespace {
constexpr std::size_t kVersionTextSize = 8;    // "Ver4.91" and its terminator
constexpr std::size_t kFirmwareTextSize = 50;  // what the caller provides at least
}  // namespace

using namespace movaris::sdk;
namespace protocol = movaris::protocol;

extern "C" int movaris_get_dll_version(char* text) {
  if (text == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  // The 8-byte bound truncates the text to seven characters plus the terminator.
  format_c(text, kVersionTextSize, "Ver%.2f", kLibraryVersionNumber);
  return MOVARIS_RC_OK;
}

extern "C" int movaris_get_firmware(char* text) {
  if (text == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  LibraryState& s = state();
  start_request(protocol::CMD_READ_FIRMWARE);
  const int result = exchange_frame();
  // When the exchange fails, the communication number shows as 0 while FPGA and MDSP come from
  // cached state. The text is still written and the failure is returned through finish.
  const std::uint32_t communication = result == 0 ? protocol::get_u32_be(reply_payload()) : 0;
  format_c(text, kFirmwareTextSize, "Com:%d FPGA:%d MDSP:%d", static_cast<std::int32_t>(communication),
           s.fpga_version.load(), s.mdsp_version.load());
  return call.finish(result);
}
