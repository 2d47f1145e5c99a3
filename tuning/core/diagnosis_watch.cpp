#include "tunewright/tuning/diagnosis_watch.h"

#include <algorithm>
#include <cmath>

#include "diagnosis_common.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/error_poll.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// A bound is a safety net, not a schedule.
constexpr double kLongestBoundMs = 86400000.0;

}  // namespace

std::chrono::milliseconds wait_bound(double travel, double speed) {
  const double seconds = std::isfinite(speed) && speed > 0.0 ? 2.0 * std::fabs(travel) / speed : 0.0;
  const double ms = std::isfinite(seconds) ? std::min(seconds * 1000.0, kLongestBoundMs) : kLongestBoundMs;
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms)) + kWaitMargin;
}

double machine_travel(double positive_soft_limit, double negative_soft_limit) {
  const double span = positive_soft_limit - negative_soft_limit;
  if (!std::isfinite(span) || span <= 0.0 || span > kLargestMachineTravel) return kUnknownMachineTravel;
  return span;
}

void DiagnosisWatch::begin(const DiagnosisWait& wait, std::chrono::milliseconds now) {
  wait_ = wait;
  started_ = now;
  limits_at_start_.reset();
}

std::optional<DiagnosisEnd> DiagnosisWatch::check(int status, std::chrono::milliseconds now) {
  const int limits = status & diagnosis::kEitherLimit;
  if (!limits_at_start_) limits_at_start_ = limits;
  if ((status & proto::AXIS_FOLLOWING_ERROR) != 0) return DiagnosisEnd{DiagnosisEndReason::following_error};
  if (wait_.direction != 0) {
    const int behind = wait_.direction > 0 ? proto::AXIS_NEGATIVE_LIMIT : proto::AXIS_POSITIVE_LIMIT;
    if ((limits & behind) != 0 && (*limits_at_start_ & behind) == 0)
      return DiagnosisEnd{DiagnosisEndReason::limit_mismatch};
  }
  const auto waited = now - started_;
  if (wait_.jogging && diagnosis::complete(status) && waited >= kStandstillGrace)
    return DiagnosisEnd{DiagnosisEndReason::stopped};
  if (waited > wait_.bound) return DiagnosisEnd{DiagnosisEndReason::no_progress, wait_.bound};
  return std::nullopt;
}

std::string diagnosis_end_text(const DiagnosisEnd& end) {
  const auto text = [](std::string_view key) { return lookup_text(diagnosis::kSection, key); };
  switch (end.reason) {
    case DiagnosisEndReason::trial_following_error:
      return text("Diagnosis trial following error");
    case DiagnosisEndReason::following_error:
      return text("Diagnosis following error");
    case DiagnosisEndReason::limit_mismatch:
      return text("Diagnosis limit mismatch");
    case DiagnosisEndReason::stopped:
      if (end.error_code == 0) return text("Diagnosis axis stopped");
      return join(text("Diagnosis axis stopped"), error_text(end.error_code), "\r\n");
    case DiagnosisEndReason::no_progress: {
      // Whole seconds, rounded up: the axis had at least that long.
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(end.bound);
      return fill_in(text("Diagnosis no progress"), {format_int(seconds.count())});
    }
  }
  return {};
}

}  // namespace tunewright
