/*
 * Sends a stop to every axis plus a jog stop, and keeps one atomic record of a stop that did not
 * fully succeed so that it can be sent again later. stop_every_axis records the mode of a failed
 * stop, send_owed_stops takes that mode, resends it and records it again if it fails, and
 * forget_owed_stops drops it.
 */
#include "tunewright/axis_stops.h"

#include <algorithm>
#include <atomic>

#include "movaris/protocol/controller_params.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr int kNothingOwed = -1;
// The mode of the owed stops, or kNothingOwed.
std::atomic<int> owed_mode{kNothingOwed};

// Raises owed_mode only when mode is higher. The compare-exchange loop lets concurrent callers
// settle on the largest mode, and a lower mode never replaces a higher one.
void owe(int mode) {
  // Immediate is the firmer stop: once asked for, it stays.
  int current = owed_mode.load();
  while (current < mode && !owed_mode.compare_exchange_weak(current, mode)) {
  }
}

// Every axis gets its stop even after an earlier one fails; sum adds up all the per-axis result
// codes.
StopOutcome send_stops(Controller& controller, int mode) {
  StopOutcome outcome;
  for (int axis = 0; axis < proto::kAxisCount; ++axis) {
    outcome.results[static_cast<std::size_t>(axis)] = controller.stop(axis, mode);
    outcome.sum += outcome.results[static_cast<std::size_t>(axis)];
  }
  outcome.jog_result = controller.jog_stop();
  return outcome;
}

}  // namespace

bool StopOutcome::ok() const {
  return jog_result == 0 && std::all_of(results.begin(), results.end(), [](int result) { return result == 0; });
}

StopOutcome stop_every_axis(Controller& controller, int mode) {
  const StopOutcome outcome = send_stops(controller, mode);
  if (!outcome.ok()) owe(mode);
  return outcome;
}

bool stops_owed() { return owed_mode.load() != kNothingOwed; }

bool send_owed_stops(Controller& controller) {
  // The exchange reads the owed mode and clears it in one step, so two callers cannot both resend
  // the same stop; a failed resend is owed again.
  const int mode = owed_mode.exchange(kNothingOwed);
  if (mode == kNothingOwed) return true;
  if (send_stops(controller, mode).ok()) return true;
  owe(mode);
  return false;
}

void forget_owed_stops() { owed_mode.store(kNothingOwed); }

}  // namespace tunewright
