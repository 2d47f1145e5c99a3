// The planned motion of one axis in the controller's millimetres: pieces of
// constant acceleration from a start time. After the last piece the plan
// keeps its final speed: zero for a move, which then holds its end position
// exactly, or the jog speed for a jog. Values; the axis owns its plan.
#pragma once

#include <array>
#include <cstddef>

#include "movaris/sim/clock.h"

namespace movaris::sim {

class Profile {
 public:
  struct State {
    double position = 0.0;
    double velocity = 0.0;
  };

  Profile() = default;  // holding at 0 from time 0
  static Profile hold(SimTime t, double position);
  // From `from` to a steady `velocity`, changing speed at `accel` (> 0).
  static Profile run(SimTime t, State from, double velocity, double accel);
  // From `from` to rest at `target`, no faster than `speed` (> 0, or the
  // entry speed while that is higher), accelerating at `accel` (> 0).
  static Profile move(SimTime t, State from, double target, double speed, double accel);
  // From `from` to rest, decelerating at `decel` (> 0).
  static Profile brake(SimTime t, State from, double decel);
  // Hand-built pieces (the ramp test): appended in order from `from`.
  static Profile pieces(SimTime t, State from);
  void append(double seconds, double accel);

  State at(SimTime t) const;
  // The plan has come to rest for good (never for a running jog).
  bool done(SimTime t) const { return final_velocity_ == 0.0 && t >= end(); }
  SimTime end() const;
  double final_velocity() const { return final_velocity_; }
  double final_position() const { return final_position_; }

  // The same motion, every position moved by `offset` (the scale was set).
  void shift(double offset);
  // One axis of a straight-line move: positions `origin + factor * s` and
  // speeds `factor * v` of this plan of the path length s.
  Profile along(double factor, double origin) const;

 private:
  struct Piece {
    double begin = 0.0;  // seconds from the start
    double length = 0.0;
    double position = 0.0;  // at its beginning
    double velocity = 0.0;
    double accel = 0.0;
  };
  void add(double seconds, double accel);
  void finish_at(double position);  // a move: exactly there at rest
  void append_move(State from, double target, double speed, double accel, int depth);

  SimTime start_{0};
  State initial_;
  std::array<Piece, 6> pieces_{};
  std::size_t count_ = 0;
  double final_position_ = 0.0;
  double final_velocity_ = 0.0;
};

}  // namespace movaris::sim
