/*
 * Reads monitor group 0 from the controller with a pass-through command and unpacks its words into
 * a MonitorBlock. format_cpu_serial builds text from that block, so the block must have been read
 * successfully first.
 */
#include "tunewright/monitor_block.h"

#include <cstdlib>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/monitor.h"
#include "tunewright/number_text.h"

namespace tunewright {

namespace proto = movaris::protocol;

int read_monitor_block(Controller& controller, MonitorBlock* block) {
  const auto request = proto::monitor_request(0);
  std::array<std::uint8_t, 64> reply{};
  const int result =
      controller.super_command(proto::pass_through_code(proto::CMD_READ_MONITOR), static_cast<int>(request.size()),
                               proto::kMonitorGroupSize, request.data(), reply.data());
  // On failure the block keeps its earlier words.
  if (result != 0) return result;
  for (std::size_t i = 0; i < block->words.size(); ++i)
    block->words[i] = static_cast<std::int32_t>(proto::monitor_word(reply.data(), static_cast<int>(i)));
  return result;
}

std::string format_cpu_serial(const MonitorBlock& block) {
  std::string text;
  for (std::size_t i = 2; i <= 5; ++i) {
    if (i > 2) text += ',';
    // Each word is widened before llabs, so even the most negative int32 turns positive. Words -5,
    // 7, 0, 3 give "5,7,0,3".
    text += format_int(std::llabs(std::int64_t{block.words[i]}));
  }
  return text;
}

}  // namespace tunewright
