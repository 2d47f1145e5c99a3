// Stopping every axis, and the stops the controller never got.
//
// A job that ends stops X, Y, Z and U and the jog. Only a stop the
// controller answered is a stop: when any of them was not answered (the link
// is gone, a pulled cable), the stops are owed, and the program sends them
// again as soon as the link is back, before anything else it sends (the
// main window's poll and its reconnection, controller_session.h). What a job
// tells the engineer follows the outcome: "all axes were stopped" only when
// every stop was answered.
//
// Process-wide, like the library's link; any thread may call.
#pragma once

#include <array>

#include "tunewright/controller.h"

namespace tunewright {

struct StopOutcome {
  std::array<int, 4> results{};  // movaris_stop of X, Y, Z, U
  int jog_result = 0;            // movaris_jog_stop
  int sum = 0;                   // of the four stops

  // Every stop and the jog stop answered.
  bool ok() const;
};

// movaris_stop(a, mode) for a = X, Y, Z, U in this order (mode 0 decelerate,
// 1 immediate), then movaris_jog_stop. A stop that was not answered leaves
// the stops owed, in the firmer of the modes asked for.
StopOutcome stop_every_axis(Controller& controller, int mode);

// Whether stops are owed since a stop went unanswered.
bool stops_owed();
// Sends the owed stops once more; they stay owed until all are answered.
// No frame when none are owed. True when none are owed afterwards.
bool send_owed_stops(Controller& controller);
// Drops what is owed without sending it (a program that starts afresh).
void forget_owed_stops();

}  // namespace tunewright
