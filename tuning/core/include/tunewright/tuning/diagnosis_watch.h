// The program's long-job rule (job_watch.h) applied to the waits of the
// auto-diagnosis, with what a diagnosis knows beyond it.
//
// A wait ends when its state comes (the machine decides that), or when the
// controller shows why it will not come:
//   - the axis stopped with a following error (the job rule),
//   - a limit switch answered on the side the axis moves away from: the
//     diagnosis searches the limits, so the one ahead is what it waits for,
//     the one behind does not fit the direction of travel,
//   - a jogged axis stands still short of what it was sent to,
//   - the wait outlasted its bound (the job rule: job_bound of the machine's
//     travel, machine_travel as the start found the soft limits, never the
//     opened ones),
// or when a read fails (the run's reads end it themselves, "Communication
// error"). The run then stops every axis, logs diagnosis_end_text and ends
// through the page's stop.
//
// No controller, no window, no clock of its own. The run holds one watch for
// the wait of its current state; a poll inside a step has a watch of its own.
// User-interface thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "tunewright/job_watch.h"

namespace tunewright {

enum class DiagnosisEndReason {
  job,                    // the job rule ended it (a following error, no progress): DiagnosisEnd::job
  trial_following_error,  // the trial jog tripped a following error
  limit_mismatch,         // the limit switch seen does not match the direction of travel
  stopped,                // a jogged axis stands still short of its goal
};

struct DiagnosisEnd {
  DiagnosisEndReason reason = DiagnosisEndReason::job;
  JobEnd job{};        // job: the job rule's end
  int error_code = 0;  // stopped: the controller's error code, 0 when none is flagged

  bool operator==(const DiagnosisEnd&) const = default;
};

// A jogged axis that reports motion complete for this long after its wait
// began has stopped: the controller had time to start the jog.
inline constexpr std::chrono::milliseconds kStandstillGrace{500};

struct DiagnosisWait {
  // Where the axis is sent: +1, -1, or kTravelEither (either way, or a move
  // that ends by itself): a limit that becomes active on the other side ends
  // the wait.
  int direction = kTravelEither;
  // The axis is jogged towards the awaited state: motion complete before it
  // comes ends the wait.
  bool jogging = false;
  std::chrono::milliseconds bound{kJobBoundMargin};
};

class DiagnosisWatch {
 public:
  // A new wait of axis, from now.
  void begin(int axis, const DiagnosisWait& wait, std::chrono::milliseconds now);
  // One look at the axis's status word while the awaited state has not
  // come: nothing while the wait goes on, else why it ends (in this order:
  // following error, a limit behind, standing still, the bound).
  std::optional<DiagnosisEnd> check(int status, std::chrono::milliseconds now);

 private:
  JobWatch job_;
  int axis_ = 0;
  DiagnosisWait wait_;
  std::chrono::milliseconds started_{0};
  // The limit bits at the first look: the one the axis leaves is not news.
  std::optional<int> limits_at_start_;
};

// The log's text for an end, in the user's language; stopped: every stop
// was answered (the job rule's texts say so, the others leave it to a line
// of their own).
std::string diagnosis_end_text(const DiagnosisEnd& end, bool stopped);

}  // namespace tunewright
