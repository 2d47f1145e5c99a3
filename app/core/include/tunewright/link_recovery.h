// Setting the link to the controller up again after it was away.
//
// A failed exchange leaves the library without a link until movaris_initial
// runs again, and a failed movaris_initial over the network leaves its
// transport choice at "none", so a later movaris_initial alone never reaches
// the controller. Every place that re-initialises goes through reinitialise:
// a transport choice left at none goes back to automatic (library register
// 247), then movaris_initial. Registers never reach the controller: on a
// healthy link the frames and their timing are those of movaris_initial.
//
// Threads: any thread may call. Two reinitialise calls never overlap (the
// library leaves that to its callers): a second one waits for the first.
#pragma once

#include "tunewright/controller.h"

namespace tunewright {

// movaris_initial's result: 0 when connected.
int reinitialise(Controller& controller);

// Whether a failed call means that nothing reaches the controller until
// reinitialise: the library has no transport (31, 131) or has marked the link
// lost (its cache reads answer "no link"). A controller's own refusal or a
// call-lock time-out is no loss. Costs no frame.
bool link_lost(Controller& controller, int result);

}  // namespace tunewright
