// One tick of the axis set-up page's 100 ms status poll, without the page:
// the axis status of all four axes, the last error when the controller flags
// one, the scale position and the command count of the selected axis. The
// page owns it and applies the view each tick returns; user-interface thread.
// The status words stay for the page's limit mask between ticks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tunewright/controller.h"

namespace tunewright {

struct AxisPollView {
  // The status read failed: the link is gone, so no further poll and no
  // further diagnosis step; nothing else was read.
  bool link_lost = false;
  // The controller's last error word, when it flagged one.
  std::optional<int> last_error;
  // The selected axis's scale position, mm (0 for U, which has none).
  std::optional<double> scale_position;
  // Its command count, in open and closed loop.
  std::optional<std::int64_t> command_count;
  // A limit switch of the selected axis is active, as the last status read
  // showed: the limit mask goes off.
  bool limit_active = false;
};

class AxisPoll {
 public:
  // The page's controller as it is at this tick.
  AxisPollView tick(Controller& controller, int axis, std::int32_t loop_mode);

  // The status words of X, Y, Z, U as the last read left them.
  const std::array<int, 4>& axis_status() const { return axis_status_; }

 private:
  std::array<int, 4> axis_status_{};
};

}  // namespace tunewright
