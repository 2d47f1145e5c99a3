/*
 * Tells when a running job on one or more axes must end, and why. JobWatch keeps one entry per
 * axis, holding whether it is armed, its travel direction, its bound, its deadline and the error
 * code already standing when it was armed. watch arms an entry, and release, release_all and
 * release_complete disarm entries. check is given the latest axis status words, an optional
 * controller error and the time, and returns the first reason found: a following error, a limit
 * ahead in the direction of travel, a new controller error, then a passed deadline. failed_read
 * sorts out failed reads, and job_end_text turns each ending into text from the "Job end" section.
 */
#include "tunewright/job_watch.h"

#include <algorithm>
#include <cmath>

#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/error_poll.h"
#include "tunewright/link_recovery.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr std::string_view kSection = "Job end";
// A bound is a safety net, not a schedule.
constexpr double kLongestBoundMs = 86400000.0;

std::string axis_letter(int axis) {
  return axis >= 0 && axis < proto::kAxisCount ? std::string(1, proto::kAxisLetters[static_cast<std::size_t>(axis)])
                                               : "?";
}

// The reason's text; the one that says the stops could not be sent when they
// were not all answered.
std::string text(std::string_view key, bool stopped) {
  // When the stops were not all answered, " unsent" is appended to the key, so "Link lost" becomes
  // "Link lost unsent". The language file needs both forms of every key.
  return lookup_text(kSection, stopped ? std::string(key) : join(key, " unsent"));
}

JobEnd ended(JobEndReason reason, int axis = -1, int code = 0) {
  JobEnd end;
  end.reason = reason;
  end.axis = axis;
  end.code = code;
  return end;
}

}  // namespace

std::chrono::milliseconds job_bound(double travel, double speed) {
  // The bound is twice the time the travel takes at this speed. A travel of 50 at speed 10 gives
  // 10 s, so 10000 ms plus kJobBoundMargin. A non-finite or non-positive speed gives 0 s, which
  // leaves only the margin.
  const double seconds = std::isfinite(speed) && speed > 0.0 ? 2.0 * std::fabs(travel) / speed : 0.0;
  // A NaN or infinite time, from a NaN or infinite travel, becomes the one-day cap, as does any
  // longer time.
  const double ms = std::isfinite(seconds) ? std::min(seconds * 1000.0, kLongestBoundMs) : kLongestBoundMs;
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms)) + kJobBoundMargin;
}

double machine_travel(Controller& controller, int axis) {
  double positive = 0.0, negative = 0.0;
  // A failed read of the soft limits cannot describe the machine, so the travel is reported as
  // unknown.
  if (controller.get_soft_limit(axis, &positive, &negative) != 0) return kUnknownMachineTravel;
  const double span = positive - negative;
  // Limits opened for a search (or left crossed) describe no machine.
  if (!std::isfinite(span) || span <= 0.0 || span > kLargestMachineTravel) return kUnknownMachineTravel;
  return span;
}

int travel_direction(double from, double to) {
  // A NaN position or no movement gives kTravelEither, and check then watches no limit for that
  // axis.
  if (!(std::isfinite(from) && std::isfinite(to)) || from == to) return kTravelEither;
  return to > from ? 1 : -1;
}

void JobWatch::watch(int axis, int direction, std::chrono::milliseconds bound, std::chrono::milliseconds now,
                     std::optional<int> standing_error) {
  if (axis < 0 || axis >= proto::kAxisCount) return;
  // The deadline is fixed when the axis is armed. Arming an axis again replaces its whole entry,
  // deadline included.
  axes_[static_cast<std::size_t>(axis)] = Entry{true, direction, bound, now + bound, standing_error};
}

void JobWatch::release(int axis) {
  if (axis >= 0 && axis < proto::kAxisCount) axes_[static_cast<std::size_t>(axis)].on = false;
}

void JobWatch::release_all() {
  for (Entry& entry : axes_) entry.on = false;
}

void JobWatch::release_complete(const std::array<int, 4>& axis_status) {
  // Status word a belongs to axis a. Only axes whose status reports motion complete are released.
  for (std::size_t a = 0; a < axes_.size(); ++a)
    if ((axis_status[a] & proto::axis_status::kMotionComplete) != 0) axes_[a].on = false;
}

bool JobWatch::watching(int axis) const {
  return axis >= 0 && axis < proto::kAxisCount && axes_[static_cast<std::size_t>(axis)].on;
}

bool JobWatch::any() const {
  return std::any_of(axes_.begin(), axes_.end(), [](const Entry& entry) { return entry.on; });
}

std::optional<JobEnd> JobWatch::check(const std::array<int, 4>& axis_status, std::optional<int> error_code,
                                      std::chrono::milliseconds now) const {
  // The order of these loops sets which reason wins when several hold at once. Within one loop,
  // the lowest axis index is reported.
  for (int a = 0; a < proto::kAxisCount; ++a) {
    const Entry& entry = axes_[static_cast<std::size_t>(a)];
    if (entry.on && (axis_status[static_cast<std::size_t>(a)] & proto::axis_status::kFollowingError) != 0)
      return ended(JobEndReason::following_error, a);
  }
  for (int a = 0; a < proto::kAxisCount; ++a) {
    const Entry& entry = axes_[static_cast<std::size_t>(a)];
    if (!entry.on || entry.direction == kTravelEither) continue;
    // Only the limit the axis is moving toward counts. A limit behind it, for example one it has
    // just left, does not end the job.
    const int ahead = entry.direction > 0 ? proto::axis_status::kPositiveLimit : proto::axis_status::kNegativeLimit;
    if ((axis_status[static_cast<std::size_t>(a)] & ahead) != 0) return ended(JobEndReason::unexpected_limit, a);
  }
  // A non-zero error ends the job only if some armed axis did not already see that same code when
  // it was armed. An entry with no standing error and a code of 5 compares unequal, so the job
  // ends.
  if (error_code && *error_code != 0) {
    for (const Entry& entry : axes_)
      if (entry.on && entry.standing_error != error_code) return ended(JobEndReason::controller_error, -1, *error_code);
  }
  for (int a = 0; a < proto::kAxisCount; ++a) {
    const Entry& entry = axes_[static_cast<std::size_t>(a)];
    // An axis that reaches its deadline exactly counts as having made no progress.
    if (entry.on && now >= entry.deadline) {
      JobEnd end = ended(JobEndReason::no_progress, a);
      end.bound = entry.bound;
      return end;
    }
  }
  return std::nullopt;
}

JobEnd failed_read(Controller& controller, int result, std::string_view call) {
  // link_lost decides whether the failure was a lost link or a plain read failure. The result and
  // the name of the call are kept for the text.
  const JobEndReason reason = link_lost(controller, result) ? JobEndReason::link_failed : JobEndReason::read_failed;
  JobEnd end = ended(reason, -1, result);
  end.call = std::string(call);
  return end;
}

std::string job_end_text(const JobEnd& end, bool stopped) {
  switch (end.reason) {
    case JobEndReason::link_failed:
      return fill_in(text("Link lost", stopped), {join(format_int(end.code), "=", end.call)});
    case JobEndReason::read_failed:
      return fill_in(text("Read failed", stopped), {join(format_int(end.code), "=", end.call)});
    case JobEndReason::following_error:
      return fill_in(text("Following error", stopped), {axis_letter(end.axis)});
    case JobEndReason::controller_error:
      return fill_in(text("Controller error", stopped), {error_text(end.code)});
    case JobEndReason::unexpected_limit:
      return fill_in(text("Unexpected limit", stopped), {axis_letter(end.axis)});
    case JobEndReason::no_progress: {
      // The bound is rounded up to whole seconds: 10500 ms plus 999 is 11499 ms, which shows as 11
      // s, while 10000 ms shows as 10 s.
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(end.bound + std::chrono::milliseconds(999));
      return fill_in(text("No progress", stopped), {axis_letter(end.axis), format_int(seconds.count())});
    }
  }
  return {};
}

// Every axis is stopped with deceleration. The result is true only when the stop result reports
// ok.
bool stop_job_axes(Controller& controller) { return stop_every_axis(controller, proto::stop_mode::kDecelerate).ok(); }

}  // namespace tunewright
