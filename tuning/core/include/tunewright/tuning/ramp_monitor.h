// The ramp test's run: start, stop, and the monitor worker that supervises a
// running test (following error, progress, reading and converting the
// capture, the move back to the start).
//
// The PID page owns one RampMonitor for its lifetime and keeps its selection
// (axis, quantities, speed and start texts) current; the monitor reads only
// that copy, never a control. What the monitor shows (the log text of edit
// 1531, the curves) goes through RampView, which it calls on its worker: the
// page hands those calls to its own thread. start, stop and the selection
// run on the page's thread. The destructor (or shutdown) asks the worker to
// stop, joins it and stops the axis when a test was still under way.
//
// A running test waits under the long-job rule (job_watch.h): it ends early
// when the link fails, when the axis meets the limit it travels towards,
// when the capture stops counting and the controller flags an error, or when
// the test is past twice its travel over its speed; then every axis stops
// and the log says why (that the axes were stopped only when every stop was
// answered). The healthy test's frames stay those of the test.
//
// A test claims its axis (axis_claims.h) from its start until it is over
// (stopped, ended, or read and moved back): a start while another job holds
// the axis is refused with a notice naming that job, and sends nothing.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "tunewright/axis_claims.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/job_watch.h"
#include "tunewright/notice.h"
#include "tunewright/tuning/ramp_test.h"
#include "tunewright/worker.h"

namespace tunewright {

// The page's choices as the monitor needs them.
struct RampSelection {
  int axis = 0;
  int blue_quantity = 0;
  int red_quantity = 2;
  std::string speed_text;  // edit 1071
  std::string start_text;  // edit 1529
};

struct RampCurves {
  std::vector<double> blue;
  std::vector<double> red;
  float dt_ms = 0.0f;
  int count() const { return static_cast<int>(blue.size()); }
};

// Called on the monitor's worker.
class RampView {
 public:
  virtual ~RampView() = default;
  // The whole text of the log edit.
  virtual void show_log(const std::string& text) = 0;
  virtual void plot(RampCurves curves) = 0;
};

struct RampInput {
  float speed = 0.0f;         // mm/s
  float acceleration = 0.0f;  // mm/s^2
  float target = 0.0f;        // mm
};

enum class RampStartEnd {
  started,
  busy,     // a test runs or the last capture is still being read
  refused,  // the profile cannot be sent, or another job holds the axis (notice)
  failed,   // the controller refused the start (notice)
};
struct RampStartOutcome {
  RampStartEnd end = RampStartEnd::busy;
  std::optional<Notice> notice;
};

// Waits of the monitor.
inline constexpr std::chrono::milliseconds kRampIdlePoll{50};
inline constexpr std::chrono::milliseconds kRampCycle{2000};
inline constexpr std::chrono::milliseconds kRampStopPause{100};

class RampMonitor {
 public:
  // caption: the page title, the caption of its message boxes.
  RampMonitor(Controller& controller, Clock& clock, RampView& view, std::string caption);
  ~RampMonitor();
  RampMonitor(const RampMonitor&) = delete;
  RampMonitor& operator=(const RampMonitor&) = delete;

  // Starts the worker (once).
  void start_monitor();
  // Asks the worker to stop, joins it, and stops the test's axis when a test
  // was running or being read. Idempotent.
  void shutdown();

  void set_selection(const RampSelection& selection);
  RampSelection selection() const;

  // Button 1501: clears the axis's status and sends the test.
  RampStartOutcome start(const RampInput& input);
  // Button 1073 (also while idle): ends the test without the move back,
  // stops the axis decelerating, then at once.
  void stop();

  bool running() const;
  // Running, or the monitor still reading the last capture and moving back
  // (or stopping the axes of a test it ended early).
  bool busy() const;
  int decimation() const;
  int sample_count() const;
  std::string test_log() const;

 private:
  void monitor(std::stop_token stop);
  // One cycle of a running test; false when the worker must end.
  bool run_cycle(std::stop_token stop);
  // 0 or the failing read's result.
  int read_and_plot(int axis);
  // The test's wait under the long-job rule (job_watch.h).
  std::optional<JobEnd> watch_check(const std::array<int, 4>& status, std::optional<int> error_code);
  // A status read failed without losing the link: ends the test only when
  // it is past its bound.
  bool end_if_out_of_time(std::stop_token stop, std::uint64_t test, int axis);
  // Whether the capture counted nothing since the last cycle.
  bool stalled(std::int32_t captured);
  // The controller's error code when it flags one.
  std::optional<int> pending_error();
  // Ends the test for the reason given: every axis stopped, the reason in
  // the log; false when the worker must end.
  bool end_test(std::stop_token stop, std::uint64_t test, int axis, const JobEnd& end);
  void stop_axis(int axis);
  void append_log(const std::string& text);
  void show_log_with(const std::string& suffix);
  // The axis is free once the test is neither running nor being read (the
  // lock held).
  void settle_claim();

  Controller& controller_;
  Clock& clock_;
  RampView& view_;
  std::string caption_;

  mutable std::mutex mutex_;
  RampSelection selection_;
  bool running_ = false;
  bool reading_ = false;
  bool stopped_by_user_ = false;
  int test_axis_ = 0;
  float test_speed_ = 0.0f;
  int decimation_ = 0;
  int sample_count_ = 0;
  // Each start counts up; the monitor announces each test once.
  std::uint64_t test_number_ = 0;
  std::uint64_t announced_test_ = 0;
  std::string test_log_;
  JobWatch watch_;
  std::int32_t last_captured_ = -1;
  MotionClaim claim_;

  bool monitor_started_ = false;
  bool shut_down_ = false;
  Worker worker_;
};

}  // namespace tunewright
