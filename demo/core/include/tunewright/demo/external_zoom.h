// The external zoom controller behind the machine's controller: homing and
// moves to a target position. Results are returned, never shown. Any thread
// (the library serialises exchanges); the demo window calls it on its own.
#pragma once

#include <cstdint>

#include "tunewright/controller.h"

namespace tunewright {

// CMD_ZOOM_HOME with its one byte 0.
int zoom_go_home(Controller& controller);
// CMD_ZOOM_MOVE with the target as 32 bits big-endian.
int zoom_move_to(Controller& controller, std::int32_t target);

}  // namespace tunewright
