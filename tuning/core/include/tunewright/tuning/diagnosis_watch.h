// When a wait of the auto-diagnosis ends before the state it waits for, and
// what the log then says: the one place that computes the bounds of the
// diagnosis's waits and names the reason.
//
// A wait ends when its state comes (the machine decides that), or when the
// controller shows why it will not come:
//   - the axis stopped with a following error,
//   - a limit switch answered on the side the axis moves away from,
//   - a jogged axis stands still short of what it was sent to,
//   - the wait outlasted its bound: twice the travel over the speed plus a
//     margin, the travel being the machine's (the soft limits as loaded
//     before the start opened them; kUnknownMachineTravel when they tell
//     nothing), never the opened soft limits,
// or when a read fails (the run's reads end it themselves, "Communication
// error"). The run then stops every axis, logs diagnosis_end_text and ends
// through the page's stop.
//
// Plain values: no controller, no window, no clock of its own. The run holds
// one watch for the wait of its current state; a poll inside a step has a
// watch of its own. User-interface thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tunewright {

enum class DiagnosisEndReason {
  trial_following_error,  // the trial jog tripped a following error
  following_error,        // the axis stopped with a following error later on
  limit_mismatch,         // the limit switch seen does not match the direction of travel
  stopped,                // a jogged axis stands still short of its goal
  no_progress,            // the wait outlasted its bound
};

struct DiagnosisEnd {
  DiagnosisEndReason reason = DiagnosisEndReason::no_progress;
  std::chrono::milliseconds bound{0};  // no_progress: the time the axis had
  int error_code = 0;                  // stopped: the controller's error code, 0 when none is flagged

  bool operator==(const DiagnosisEnd&) const = default;
};

// What an axis may take beyond twice its travel over its speed: ramps,
// settling, the controller's own pauses.
inline constexpr std::chrono::milliseconds kWaitMargin{5000};
// Twice travel (mm, either sign) over speed (mm/s) plus the margin; the
// margin alone for a speed that is no positive number; a day at most.
std::chrono::milliseconds wait_bound(double travel, double speed);

// The travel of a machine whose soft limits tell nothing (opened by an
// earlier run that was stopped, never set, or U's, which are always open):
// generous for the machines this program serves.
inline constexpr double kUnknownMachineTravel = 2000.0;
// Soft limits further apart than this (mm) are open, not a machine's travel.
inline constexpr double kLargestMachineTravel = 10000.0;
// The machine's travel in mm between its soft limits, or kUnknownMachineTravel.
double machine_travel(double positive_soft_limit, double negative_soft_limit);

// A jogged axis that reports motion complete for this long after its wait
// began has stopped: the controller had time to start the jog.
inline constexpr std::chrono::milliseconds kStandstillGrace{500};

struct DiagnosisWait {
  // Where the axis is sent: +1, -1, or 0 (either way, or a move that ends by
  // itself): a limit that becomes active on the other side ends the wait.
  int direction = 0;
  // The axis is jogged towards the awaited state: motion complete before it
  // comes ends the wait.
  bool jogging = false;
  std::chrono::milliseconds bound{kWaitMargin};
};

class DiagnosisWatch {
 public:
  // A new wait, from now.
  void begin(const DiagnosisWait& wait, std::chrono::milliseconds now);
  // One look at the axis's status word while the awaited state has not
  // come: nothing while the wait goes on, else why it ends (in this order:
  // following error, a limit behind, standing still, the bound).
  std::optional<DiagnosisEnd> check(int status, std::chrono::milliseconds now);

 private:
  DiagnosisWait wait_;
  std::chrono::milliseconds started_{0};
  // The limit bits at the first look: the one the axis leaves is not news.
  std::optional<int> limits_at_start_;
};

// The log's text for an end, in the user's language (section "Setting guide
// step1"), with the controller's error text when it flagged one.
std::string diagnosis_end_text(const DiagnosisEnd& end);

}  // namespace tunewright
