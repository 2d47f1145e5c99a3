// The controller's monitor block (command 39, group 0): fifteen big-endian
// words; words 2..5 are the CPU serial number.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "movaris/protocol/monitor.h"
#include "tunewright/controller.h"

namespace tunewright {

struct MonitorBlock {
  std::array<std::int32_t, movaris::protocol::kMonitorGroupWords> words{};
};

// The result of the pass-through call; a failed read leaves the block as it was.
int read_monitor_block(Controller& controller, MonitorBlock* block);

// "%d,%d,%d,%d" with the absolute values of words 2..5 (2147483648 for the
// most negative word).
std::string format_cpu_serial(const MonitorBlock& block);

}  // namespace tunewright
