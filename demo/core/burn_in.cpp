/*
 * Runs the burn-in cycle one poll step at a time. Each step reads the motion and axis status, lets
 * the job watch end the run on a fault, and waits until X, Y and Z are complete and the dwell has
 * counted down before starting the next half. Phase 0 reads positions into a record's start half
 * and moves to the end set; phase 1 writes the full record once, then moves back and counts the
 * cycle. A failed move keeps the phase, so a later step retries the same half, while failed reads
 * end the run through end_by.
 */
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

// For example, selecting X, Y and U with X going 0 to 10, Y unchanged and U going 0 to 5 gives
// bits 0 and 3, that is 9.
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
  // With the count at the set count, the next step that gets past the rest and dwell checks treats
  // the run as finished.
  actual_count_ = plan_.set_count;
  running_ = false;
  watch_.release_all();
}

void BurnInRunner::end_by(const JobEnd& end, DemoView& view) {
  if (!running_) return;
  // All axes are stopped before the run is completed and reported.
  stop_every_axis(controller_);
  complete();
  view.text(demo_id::kStatusLine, texts_.job_ended(end));
}

std::optional<std::string> BurnInRunner::positions_text(DemoView& view) {
  double x = 0, y = 0, z = 0;
  if (const int result = controller_.get_scale(&x, &y, &z); result != 0) {
    // The library hands zeros for a failed read: never a position of the record.
    end_by(failed_read(controller_, result, "movaris_get_scale"), view);
    return std::nullopt;
  }
  last_read_ = {x, y, z};
  // For example, 1.5, -2 and 0 give 1.5000, -2.0000 and 0.0000 separated by tabs.
  return join(format_fixed(x, 4), "\t", format_fixed(y, 4), "\t", format_fixed(z, 4));
}

std::string BurnInRunner::local_time_text() {
  std::tm now = clock_.local_time();
  std::array<char, 64> buffer{};
  // strftime returns 0 when the text does not fit, which gives an empty string; this format needs
  // 19 characters.
  const std::size_t length = std::strftime(buffer.data(), buffer.size(), "%Y-%m-%d %H:%M:%S", &now);
  return std::string(buffer.data(), length);
}

bool BurnInRunner::move_masked(AxisValues from, const AxisValues& targets, const AxisValues& max_speeds, double ratio,
                               DemoView& view) {
  // Where X, Y and Z stood when the half was read: the first run after the
  // window opened starts wherever the axes are.
  if (last_read_) std::copy(last_read_->begin(), last_read_->end(), from.begin());
  for (int axis = 0; axis < 4; ++axis) {
    if ((plan_.axis_mask & (1u << axis)) == 0) continue;
    const double speed = ratio * max_speeds[axis];
    const int result = controller_.single_move_to(axis, speed, targets[axis]);
    // When a later axis fails, the axes before it in the loop are already moving and watched.
    if (result != 0) {
      view.text(demo_id::kStatusLine, texts_.report(result, kMoveFailure[axis]));
      return false;
    }
    // Each moving axis gets a time bound from its distance and speed, counted from the current
    // tick.
    watch_.watch(axis, travel_direction(from[axis], targets[axis]), job_bound(targets[axis] - from[axis], speed),
                 clock_.tick_count());
    view.text(demo_id::kStatusLine, texts_.report(0, "movaris_single_move_to"));
  }
  return true;
}

BurnInStep BurnInRunner::step(const AxisValues& max_speeds, double ratio) {
  BurnInStep step;
  DemoView& view = step.view;

  int flags = 0;
  if (const int result = controller_.get_motion_status(&flags); result != 0) {
    end_by(failed_read(controller_, result, "movaris_get_motion_status"), view);
    step.read_failed = true;
    return step;
  }
  std::array<int, 4> status{};
  if (const int result = controller_.get_axis_status(status.data()); result != 0) {
    // Zeros would read as axes still moving, for ever.
    end_by(failed_read(controller_, result, "movaris_get_axis_status"), view);
    step.read_failed = true;
    return step;
  }
  // A fault found by the watch ends the run here, before any move starts.
  if (const auto end = watch_.check(status, std::nullopt, clock_.tick_count())) {
    end_by(*end, view);
    return step;
  }
  watch_.release_complete(status);
  for (int axis = 0; axis < 4; ++axis)
    if ((status[axis] & movaris::protocol::axis_status::kMotionComplete) != 0) moving_[axis] = false;
  // U is not waited for: only X, Y and Z hold back the next half.
  if (moving_[0] || moving_[1] || moving_[2]) return step;
  if (dwell_ticks_ > 0) {
    --dwell_ticks_;
    return step;
  }

  // Both the rest and the dwell are armed again before the count check, so the next half, or the
  // next run, waits for both; a dwell_ms of 500 gives 6 ticks.
  moving_.fill(true);
  dwell_ticks_ = dwell_ticks_of(plan_.dwell_ms);
  // Reached when the last cycle has been counted, or after complete or end_by set the count. The
  // run then stops, waits kDwellAfterRun ticks and starts again at phase 0.
  if (actual_count_ >= plan_.set_count) {
    running_ = false;
    dwell_ticks_ = kDwellAfterRun;
    phase_ = 0;
    view.enable(demo_id::kBurnInStart, true);
    view.text(demo_id::kActualCount, format_int(actual_count_));
    return step;
  }

  if (phase_ == 0) {
    const std::optional<std::string> positions = positions_text(view);
    if (!positions) return step;
    // A retried half replaces the start half it tried before.
    start_half_ = join(format_int(actual_count_), "\t start:\t", *positions);
    record_written_ = false;
    // On failure phase_ stays 0, so a later step reads the positions again and retries this half.
    if (!move_masked(plan_.start, plan_.end, max_speeds, ratio, view)) return step;
    phase_ = 1;
  } else {
    // A retried return half must not write its record a second time.
    if (!record_written_) {
      const std::optional<std::string> positions = positions_text(view);
      if (!positions) return step;
      // The whole record in one write: the file never ends in half a line.
      data_file_ << join(start_half_, "\t end:\t", *positions, "\t", local_time_text(), kLineEnd);
      data_file_.flush();
      record_written_ = true;
    }
    if (!move_masked(plan_.end, plan_.start, max_speeds, ratio, view)) return step;
    // A cycle counts only once its return half has started moving.
    ++actual_count_;
    phase_ = 0;
  }
  // The count is shown after every half that started.
  view.text(demo_id::kActualCount, format_int(actual_count_));
  return step;
}

}  // namespace tunewright
