// Motion at constant speed, computed from the simulator clock on demand: an
// axis (or the light lift) is either at rest or on one straight segment that
// ends at a target or, for a jog, runs until it is stopped.
#pragma once

#include <cstdint>

#include "movaris/sim/clock.h"

namespace movaris::sim {

// Travel time of a move, in whole microseconds: float resolutions must not
// leave a move a few nanoseconds short of or past its nominal end.
SimTime travel_time(double seconds);

class LinearMotion {
 public:
  // Position in the mover's own units (scale counts for axes).
  double position(SimTime now) const;
  bool at_rest(SimTime now) const;
  // Units per second while moving, 0 at rest.
  double velocity(SimTime now) const;

  // Straight to target, arriving after duration (an immediate jump for 0).
  void move_to(SimTime now, double target, SimTime duration);
  // Straight to target at speed (units per second, > 0).
  void move_at_speed(SimTime now, double target, double speed);
  // Constant velocity until stop(); 0 stands still.
  void run(SimTime now, double velocity);
  void stop(SimTime now);
  // Places the mover at a position; a running segment continues from there.
  void set_position(SimTime now, double position);

 private:
  double start_position_ = 0.0;
  double end_position_ = 0.0;
  SimTime start_{0};
  double velocity_ = 0.0;
  SimTime end_{0};  // velocity_ applies in [start_, end_)
};

}  // namespace movaris::sim
