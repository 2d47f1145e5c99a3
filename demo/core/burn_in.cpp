#include "tunewright/demo/burn_in.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "movaris/protocol/status_bits.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"

namespace tunewright {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The status-line names of a failed move, by axis.
constexpr std::array<std::string_view, 4> kMoveFailure{
    "movaris_single_move_to(0,10000,End_pos[0]);",
    "movaris_single_move_to(1,10000,End_pos[1]);",
    "movaris_single_move_to(2,10000,End_pos[2]);",
    "movaris_single_move_to(3,10000,End_pos[3]);",
};

}  // namespace

unsigned burn_in_axis_mask(const std::array<bool, 4>& selected, const AxisValues& start, const AxisValues& end) {
  unsigned mask = 0;
  for (int axis = 0; axis < 4; ++axis)
    if (selected[axis] && start[axis] != end[axis]) mask |= 1u << axis;
  return mask;
}

void BurnInRunner::start(const BurnInPlan& plan) {
  plan_ = plan;
  running_ = true;
  actual_count_ = 0;
}

void BurnInRunner::complete() {
  actual_count_ = plan_.set_count;
  running_ = false;
}

std::string BurnInRunner::positions_text() {
  double x = 0, y = 0, z = 0;
  controller_.get_scale(&x, &y, &z);
  return join(format_fixed(x, 4), "\t", format_fixed(y, 4), "\t", format_fixed(z, 4));
}

std::string BurnInRunner::local_time_text() {
  std::tm now = clock_.local_time();
  std::array<char, 64> buffer{};
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d %H:%M:%S", &now);
  return std::string(buffer.data(), length);
}

bool BurnInRunner::move_masked(const AxisValues& targets, const AxisValues& max_speeds, double ratio, DemoView& view) {
  for (int axis = 0; axis < 4; ++axis) {
    if ((plan_.axis_mask & (1u << axis)) == 0) continue;
    const int result = controller_.single_move_to(axis, ratio * max_speeds[axis], targets[axis]);
    if (result != 0) {
      view.text(demo_id::kStatusLine, texts_.report(result, kMoveFailure[axis]));
      return false;
    }
    view.text(demo_id::kStatusLine, texts_.report(0, "movaris_single_move_to"));
  }
  return true;
}

BurnInStep BurnInRunner::step(const AxisValues& max_speeds, double ratio) {
  BurnInStep step;
  DemoView& view = step.view;

  int flags = 0;
  if (const int result = controller_.get_motion_status(&flags); result != 0) {
    view.text(demo_id::kStatusLine, texts_.report(result, "movaris_get_motion_status"));
    step.read_failed = true;
    return step;
  }
  std::array<int, 4> status{};
  controller_.get_axis_status(status.data());
  for (int axis = 0; axis < 4; ++axis)
    if ((status[axis] & movaris::protocol::AXIS_MOTION_COMPLETE) != 0) moving_[axis] = false;
  if (moving_[0] || moving_[1] || moving_[2]) return step;
  if (dwell_ticks_ > 0) {
    --dwell_ticks_;
    return step;
  }

  moving_.fill(true);
  dwell_ticks_ = dwell_ticks_of(plan_.dwell_ms);
  if (actual_count_ >= plan_.set_count) {
    running_ = false;
    dwell_ticks_ = kDwellAfterRun;
    phase_ = 0;
    view.enable(demo_id::kBurnInStart, true);
    view.text(demo_id::kActualCount, format_int(actual_count_));
    return step;
  }

  if (phase_ == 0) {
    // A retried half replaces the start half it tried before.
    start_half_ = join(format_int(actual_count_), "\t start:\t", positions_text());
    record_written_ = false;
    if (!move_masked(plan_.end, max_speeds, ratio, view)) return step;
    phase_ = 1;
  } else {
    if (!record_written_) {
      // The whole record in one write: the file never ends in half a line.
      data_file_ << join(start_half_, "\t end:\t", positions_text(), "\t", local_time_text(), kLineEnd);
      data_file_.flush();
      record_written_ = true;
    }
    if (!move_masked(plan_.start, max_speeds, ratio, view)) return step;
    ++actual_count_;
    phase_ = 0;
  }
  view.text(demo_id::kActualCount, format_int(actual_count_));
  return step;
}

}  // namespace tunewright
