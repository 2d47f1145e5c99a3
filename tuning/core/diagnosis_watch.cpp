/*
 * Watches one diagnosis wait against each status read. begin records the axis, the wait and its
 * start, clears the limit baseline and hands the bound to the job rule. check takes the limits of
 * its first call as the baseline. It ends on a following error first, then on a limit behind the
 * travel that was not set at the start, then on a jog standing still, then on any other job end.
 * diagnosis_end_text turns an end into looked-up text.
 */
#include "tunewright/tuning/diagnosis_watch.h"

#include <array>

#include "diagnosis_common.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/error_poll.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

void DiagnosisWatch::begin(int axis, const DiagnosisWait& wait, std::chrono::milliseconds now) {
  axis_ = axis;
  wait_ = wait;
  started_ = now;
  limits_at_start_.reset();
  // Whatever the job rule watched before is released, so only this axis counts.
  job_.release_all();
  // The limit ahead is what the diagnosis looks for: the job rule watches
  // the following error and the bound, the limit behind is checked here.
  job_.watch(axis, kTravelEither, wait.bound, now);
}

std::optional<DiagnosisEnd> DiagnosisWatch::check(int status, std::chrono::milliseconds now) {
  const int limits = status & diagnosis::kEitherLimit;
  // A limit already set at the first check is the baseline, so starting on a switch is no
  // mismatch.
  if (!limits_at_start_) limits_at_start_ = limits;
  std::array<int, 4> axis_status{};
  // Only the watched axis gets the status. The other slots stay 0, and an axis out of range leaves
  // all four at 0.
  if (axis_ >= 0 && axis_ < proto::kAxisCount) axis_status[static_cast<std::size_t>(axis_)] = status;
  std::optional<JobEnd> job_end = job_.check(axis_status, std::nullopt, now);
  // A following error ranks ahead of every other end.
  if (job_end && job_end->reason == JobEndReason::following_error)
    return DiagnosisEnd{DiagnosisEndReason::job, *job_end};
  if (wait_.direction != kTravelEither) {
    // With direction +1 the negative limit is behind. It counts only if it was clear at the
    // baseline.
    const int behind = wait_.direction > 0 ? proto::axis_status::kNegativeLimit : proto::axis_status::kPositiveLimit;
    if ((limits & behind) != 0 && (*limits_at_start_ & behind) == 0)
      return DiagnosisEnd{DiagnosisEndReason::limit_mismatch};
  }
  // Standing still ends a jog only once kStandstillGrace has passed since begin, so a complete
  // status right at the start does not.
  if (wait_.jogging && diagnosis::complete(status) && now - started_ >= kStandstillGrace)
    return DiagnosisEnd{DiagnosisEndReason::stopped};
  if (job_end) return DiagnosisEnd{DiagnosisEndReason::job, *job_end};
  return std::nullopt;
}

std::string diagnosis_end_text(const DiagnosisEnd& end) {
  const auto text = [](std::string_view key) { return lookup_text(diagnosis::kSection, key); };
  switch (end.reason) {
    case DiagnosisEndReason::job:
      // A following error in the diagnosis says more than the job rule can:
      // where a miswired machine trips it.
      if (end.job.reason == JobEndReason::following_error) return text("Diagnosis following error");
      return join(job_end_text(end.job), "\r\n");
    case DiagnosisEndReason::trial_following_error:
      return text("Diagnosis trial following error");
    case DiagnosisEndReason::limit_mismatch:
      return text("Diagnosis limit mismatch");
    case DiagnosisEndReason::stopped:
      if (end.error_code == 0) return text("Diagnosis axis stopped");
      // A nonzero error_code adds its text on a line after the stopped message.
      return join(text("Diagnosis axis stopped"), error_text(end.error_code), "\r\n");
  }
  // This is reached only for a reason outside the cases above.
  return {};
}

}  // namespace tunewright
