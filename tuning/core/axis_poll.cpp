/*
 * Takes one display snapshot of an axis: the status words, any pending error code, the scale
 * position and, below loop mode 2, the command pulse count. A failed status read marks the link
 * lost and skips every other read.
 */
#include "tunewright/tuning/axis_poll.h"

#include "movaris/protocol/status_bits.h"

namespace tunewright {

namespace proto = movaris::protocol;

AxisPollView poll_axis(Controller& controller, int axis, std::int32_t loop_mode) {
  AxisPollView view;
  auto& status = view.axis_status;
  const auto a = static_cast<std::size_t>(axis);
  if (controller.get_axis_status(status.data()) != 0) {
    view.link_lost = true;
  } else {
    int flags = 0;
    controller.get_motion_status(&flags);
    if ((static_cast<std::uint32_t>(flags) & proto::motion_flags::kErrorPending) != 0) {
      int code = 0;
      controller.get_last_err(&code);
      view.last_error = code;
    }
    std::array<double, 3> scale{};
    controller.get_scale(&scale[0], &scale[1], &scale[2]);
    // An axis beyond the three scale slots, or the four pulse slots below, reads as zero.
    view.scale_position = a < scale.size() ? scale[a] : 0.0;
    if (loop_mode < 2) {
      std::array<int, 4> pulses{};
      controller.get_pulse_count(pulses.data());
      view.command_count = a < pulses.size() ? pulses[a] : 0;
    }
  }
  // Set even on a lost link, from the status array as it then stands.
  view.limit_active =
      a < status.size() && (status[a] & (proto::axis_status::kPositiveLimit | proto::axis_status::kNegativeLimit)) != 0;
  return view;
}

}  // namespace tunewright
