// One tick of the axis set-up page's 100 ms status poll, without the page:
// the axis status of all four axes, the last error when the controller flags
// one, the scale position and the command count of the selected axis. It
// keeps nothing between ticks, so the page runs it on its poll worker and
// applies the view on the user-interface thread; the page keeps the status
// words for its limit mask.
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
  // The status words of X, Y, Z, U as the read left them.
  std::array<int, 4> axis_status{};
};

// Reads through the controller given; any thread.
AxisPollView poll_axis(Controller& controller, int axis, std::int32_t loop_mode);

}  // namespace tunewright
