// The burn-in runner: moves the chosen axes between two position sets again
// and again, one half per poll tick once the axes have come to rest and the
// dwell has passed, and writes one record per cycle to "data.txt". The
// window owns it and steps it from its 80 ms poll on the user-interface
// thread; everything it sends goes through the Controller given.
//
// Each half waits under the long-job rule (job_watch.h): a following error,
// the limit an axis travels towards, an axis past twice its travel over its
// speed, or a failed read ends the run (every axis stopped, the reason on the
// status line). A record holds only positions read: a failed position read
// writes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/demo/demo_texts.h"
#include "tunewright/demo/demo_view.h"
#include "tunewright/demo/motion_actions.h"
#include "tunewright/job_watch.h"

namespace tunewright {

// The poll's period, which the dwell is counted in.
inline constexpr int kDemoPollMs = 80;
// Ticks a run waits after it reached its count, before the next may start.
inline constexpr int kDwellAfterRun = 8;

struct BurnInPlan {
  std::int32_t set_count = 0;
  std::int32_t dwell_ms = 0;
  unsigned axis_mask = 0;  // bit 0 X .. bit 3 U
  AxisValues start{};
  AxisValues end{};
};

// Bit a when axis a is selected and its start and end differ.
unsigned burn_in_axis_mask(const std::array<bool, 4>& selected, const AxisValues& start, const AxisValues& end);

// Whole poll ticks of a dwell: 500 ms give 6.
constexpr int dwell_ticks_of(std::int32_t dwell_ms) { return dwell_ms / kDemoPollMs; }

struct BurnInStep {
  DemoView view;
  bool read_failed = false;  // a status read failed: polling stops
};

class BurnInRunner {
 public:
  BurnInRunner(Controller& controller, Clock& clock, std::ostream& data_file, const DemoTexts& texts)
      : controller_(controller), clock_(clock), data_file_(data_file), texts_(texts) {}

  // Running, actual count 0; the half that is due, the dwell left and which
  // axes still move carry over from the run before.
  void start(const BurnInPlan& plan);
  // Actual count := set count, not running (stop buttons, controller error).
  void complete();
  // Ends a running run for the reason given (the poll's failed read, the
  // controller's error): every axis stopped, complete, the reason on the
  // status line. Nothing when no run is on.
  void end_by(const JobEnd& end, DemoView& view);

  // One step: waits for X, Y, Z to rest and the dwell to pass, then moves the
  // axes of the mask at ratio x their maximum speed to the other position set.
  BurnInStep step(const AxisValues& max_speeds, double ratio);

  bool running() const { return running_; }
  std::int32_t actual_count() const { return actual_count_; }
  std::int32_t set_count() const { return plan_.set_count; }
  int dwell_ticks() const { return dwell_ticks_; }
  int phase() const { return phase_; }

 private:
  // Moves the masked axes from `from` to targets, watching each axis that
  // goes; false after the first failure.
  bool move_masked(AxisValues from, const AxisValues& targets, const AxisValues& max_speeds, double ratio,
                   DemoView& view);
  // X, Y, Z read now, "%.4f" and tabs; nothing (the run ended) when the read failed.
  std::optional<std::string> positions_text(DemoView& view);
  std::string local_time_text();

  Controller& controller_;
  Clock& clock_;
  std::ostream& data_file_;
  const DemoTexts& texts_;

  BurnInPlan plan_;
  bool running_ = false;
  std::int32_t actual_count_ = 0;
  std::array<bool, 4> moving_{};  // set when a half starts, cleared once the axis is complete
  int dwell_ticks_ = 0;
  int phase_ = 0;  // 0: to the end positions, 1: back to the start positions
  // The record's start half, written together with its end half.
  std::string start_half_;
  bool record_written_ = false;
  // The axes of the half under way, and X, Y, Z as last read for a record.
  JobWatch watch_;
  std::optional<std::array<double, 3>> last_read_;
};

}  // namespace tunewright
