// One tick of the demo window's 80 ms poll, without the window: the
// controller reads of a tick and what they show (lamps, input list,
// positions, command counts, flags, speeds, monitor words, probe captures,
// the last error and its tone), the gating of the motion buttons, and the
// burn-in step. It writes no program state: the last error it read comes
// back in the view. The window owns it, with the probe log and burn-in runner it
// feeds, and applies the view each tick returns; user-interface thread.
//
// A failed status, position, counter or monitor read (or the burn-in's
// motion-status read) stops polling: later ticks read nothing until the
// window resumes it (the main window has set the link up again).
//
// The homing and moves the window starts wait under the long-job rule
// (job_watch.h) through the reads the tick makes anyway: a following error,
// the limit an axis travels towards, an error code that was not standing when
// the motion began, an axis past twice its travel over its speed, or a failed
// read stops every axis and puts the reason on the status line; so does an
// end of the burn-in for any of these.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "movaris/protocol/monitor.h"
#include "tunewright/beeper.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/demo/burn_in.h"
#include "tunewright/demo/demo_texts.h"
#include "tunewright/demo/demo_view.h"
#include "tunewright/demo/light_group.h"
#include "tunewright/demo/motion_actions.h"
#include "tunewright/demo/probe_log.h"
#include "tunewright/job_watch.h"

namespace tunewright {

// Error tone: 450 Hz for 100 ms on five ticks out of six while an error is pending.
inline constexpr int kErrorToneHz = 450;
inline constexpr std::chrono::milliseconds kErrorToneLength{100};

// What the window tells each tick.
struct PollInputs {
  bool connected = false;     // g_connected: gate the motion buttons
  bool u_axis_fitted = true;  // without a fourth axis its buttons stay disabled
  std::int32_t monitor_group = 0;
  std::string light_model;  // as the last refresh read it
  UUnits u_units;
  AxisValues max_speeds{};  // for the burn-in moves
  double speed_ratio = 0.5;
};

// The monitor text of a monitor group's words and the input word.
using MonitorWords = std::array<std::uint32_t, movaris::protocol::kMonitorGroupWords>;
std::string monitor_text(const MonitorWords& words, int input_word);
// "0x" and at least four upper-case hex digits.
std::string hex_word(std::uint32_t word);

class StatusPoll {
 public:
  StatusPoll(Controller& controller, Clock& clock, Beeper& beeper, const DemoTexts& texts, ProbeLog& probe_log,
             BurnInRunner& burn_in);

  DemoView tick(const PollInputs& inputs);

  // After the window started a motion that returned 0: homing at speed, or
  // a move of the axes in mask (bit a) to targets at speed (the speed of the
  // coordinated move for several).
  void watch_homing(int axis, double speed);
  void watch_motion(unsigned axes, const AxisValues& targets, double speed);
  // The engineer stopped the axes: the motions are over.
  void release_motions() { motion_watch_.release_all(); }
  bool motions_watched() const { return motion_watch_.any(); }
  // Polls again after polling stopped (the link is back).
  void resume() { polling_allowed_ = true; }

  bool polling_allowed() const { return polling_allowed_; }
  const std::array<int, 4>& axis_status() const { return axis_status_; }

 private:
  void stop_polling(DemoView& view, int result, std::string_view call);
  void show_inputs(int input_word, DemoView& view) const;
  void show_lift(DemoView& view);
  // The motion and count status words, and what follows from them; the
  // motion status word.
  std::uint32_t show_flags(DemoView& view);
  // The pending error: its code, the jobs it ends, the tone.
  void report_error(DemoView& view);
  // Ends the watched motions and a running burn-in: every axis stopped, the
  // reason on the status line.
  void end_jobs(const JobEnd& end, DemoView& view);
  void show_lamps(int axis, DemoView& view) const;
  void gate_axis_buttons(int axis, DemoView& view, bool u_axis_fitted);
  void show_speeds(const AxisValues& positions, const std::array<int, 4>& counts, const UUnits& units, DemoView& view);
  bool show_monitor(const PollInputs& inputs, int input_word, DemoView& view);

  Controller& controller_;
  Clock& clock_;
  Beeper& beeper_;
  const DemoTexts& texts_;
  ProbeLog& probe_log_;
  BurnInRunner& burn_in_;

  bool polling_allowed_ = true;
  std::array<int, 4> axis_status_{};
  // Button gating: per axis whether the buttons were last enabled or disabled.
  std::array<bool, 4> gate_enabled_{};
  std::array<bool, 4> gate_disabled_{};
  // Speed display: every sixth tick, from the values of the last computation.
  int speed_ticks_ = 0;
  bool speed_base_taken_ = false;
  std::chrono::milliseconds speed_time_{0};
  std::array<double, 3> speed_positions_{};
  int speed_u_count_ = 0;
  int error_tone_count_ = 0;
  // The homing and moves under way, and what they are judged by: the last
  // positions read, the error code flagged at the last tick.
  JobWatch motion_watch_;
  std::optional<AxisValues> positions_;
  std::optional<int> pending_error_;
  // A job the flagged error ended: its line stands for the error's while
  // the error is flagged.
  std::optional<std::pair<int, std::string>> error_ended_job_;
  std::string shown_monitor_;
  bool monitor_shown_ = false;
};

}  // namespace tunewright
