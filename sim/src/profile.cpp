/*
 * Profile describes one-axis motion from a start time as a chain of constant-acceleration pieces,
 * each storing its begin offset, length and starting position and velocity, plus the state left
 * after the last piece. The factories hold, run, brake and move build a chain through add, and
 * move plans its pieces recursively in append_move. at() evaluates the chain at any time and
 * extrapolates at constant velocity past its end. shift and along map the positions, and along
 * also scales velocities and accelerations, without changing any timing.
 */
#include "movaris/sim/profile.h"

#include <algorithm>
#include <cmath>

namespace movaris::sim {

namespace {
// Below this a distance or a speed counts as none.
constexpr double kTiny = 1e-12;
}  // namespace

// No pieces: at() returns the held position both before the start and after it.
Profile Profile::hold(SimTime t, double position) {
  Profile p;
  p.start_ = t;
  p.initial_ = {position, 0.0};
  p.final_position_ = position;
  return p;
}

Profile Profile::pieces(SimTime t, State from) {
  Profile p;
  p.start_ = t;
  p.initial_ = from;
  p.final_position_ = from.position;
  p.final_velocity_ = from.velocity;
  return p;
}

// A non-positive or NaN duration adds nothing, and once the fixed array is full further pieces are
// silently dropped. Each piece begins where the previous one ends, and the running final state is
// integrated exactly: from velocity 2 with accel 1 for 3 s, position grows by 6 + 4.5 = 10.5 and
// velocity ends at 5.
void Profile::add(double seconds, double accel) {
  if (!(seconds > 0.0) || count_ == pieces_.size()) return;
  Piece& piece = pieces_[count_++];
  piece.begin = count_ == 1 ? 0.0 : pieces_[count_ - 2].begin + pieces_[count_ - 2].length;
  piece.length = seconds;
  piece.position = final_position_;
  piece.velocity = final_velocity_;
  piece.accel = accel;
  final_position_ += final_velocity_ * seconds + 0.5 * accel * seconds * seconds;
  final_velocity_ += accel * seconds;
}

void Profile::append(double seconds, double accel) { add(seconds, accel); }

void Profile::finish_at(double position) {
  final_position_ = position;
  final_velocity_ = 0.0;
}

Profile Profile::run(SimTime t, State from, double velocity, double accel) {
  Profile p = pieces(t, from);
  const double change = velocity - from.velocity;
  // The ramp lasts |change| / accel, so accel must be positive: going from 0 to 10 at accel 5 adds
  // one 2 s piece at +5.
  if (std::fabs(change) > kTiny) p.add(std::fabs(change) / accel, change > 0 ? accel : -accel);
  p.final_velocity_ = velocity;  // exactly, whatever the rounding of the ramp
  return p;
}

Profile Profile::brake(SimTime t, State from, double decel) {
  Profile p = run(t, from, 0.0, decel);
  // Pins the final velocity to exactly zero while keeping the position reached by the ramp.
  p.finish_at(p.final_position_);
  return p;
}

Profile Profile::move(SimTime t, State from, double target, double speed, double accel) {
  Profile p = pieces(t, from);
  p.append_move(from, target, speed, accel, 0);
  // Sets the end exactly to the target, so rounding inside the pieces does not leave the axis
  // short or long of it.
  p.finish_at(target);
  return p;
}

void Profile::append_move(State from, double target, double speed, double accel, int depth) {
  const double distance = target - from.position;
  if (std::fabs(distance) <= kTiny && std::fabs(from.velocity) <= kTiny) return;
  // Sign points toward the target. At the target but still moving, it is chosen so that entry
  // comes out negative, which sends that case into the stop-then-return branch.
  const double sign = distance > 0 || (distance == 0 && from.velocity < 0) ? 1.0 : -1.0;
  const double entry = from.velocity * sign;  // speed towards the target
  const double room = std::fabs(distance);
  // The distance needed to stop from entry speed at full deceleration.
  const double stopping = entry * entry / (2 * accel);
  // Depth limits this to two stop-first rounds. After that the move is planned directly even if
  // the stop would overshoot, and the relative 1e-9 keeps rounding from forcing an extra round.
  if (depth < 2 && (entry < -kTiny || stopping > room * (1 + 1e-9) + kTiny)) {
    // Moving away, or too fast to stop in time: to rest first, then back.
    add(std::fabs(entry) / accel, entry < 0 ? sign * accel : -sign * accel);
    // After the stop the axis is at rest at final_position_, so the rest of the move is planned
    // from there.
    append_move({final_position_, 0.0}, target, speed, accel, depth + 1);
    return;
  }
  const double u = std::max(entry, 0.0);
  if (u > speed) {
    // Faster than asked: down to the speed, cruise, stop.
    const double slowing = (u * u - speed * speed) / (2 * accel);
    const double stopping_at_speed = speed * speed / (2 * accel);
    add((u - speed) / accel, -sign * accel);
    // Cruise time is whatever distance the two ramps leave, divided by speed, and never negative.
    add(std::max(0.0, room - slowing - stopping_at_speed) / speed, 0.0);
    add(speed / accel, -sign * accel);
    return;
  }
  // Peak solves (peak² − u²)/2a + peak²/2a = room, so the move is a triangle when the speed limit
  // is not reached. For u 0, accel 1, room 8 this gives √8 ≈ 2.83; with speed 2 the peak is 2,
  // each ramp covers 2 and the cruise lasts (8 − 4) / 2 = 2 s.
  const double peak = std::min(speed, std::sqrt((2 * accel * room + u * u) / 2));
  const double up = (peak * peak - u * u) / (2 * accel);
  const double down = peak * peak / (2 * accel);
  add((peak - u) / accel, sign * accel);
  // Skipped when the peak is zero, which would otherwise divide by zero.
  if (peak > kTiny) add(std::max(0.0, room - up - down) / peak, 0.0);
  add(peak / accel, -sign * accel);
}

Profile::State Profile::at(SimTime t) const {
  // Before the start the profile reports its initial state unchanged.
  const double tau = seconds(t - start_);
  if (tau <= 0.0) return initial_;
  for (std::size_t i = 0; i < count_; ++i) {
    const Piece& piece = pieces_[i];
    const double s = tau - piece.begin;
    // Pieces lie in time order, so the first one still running at tau holds the answer.
    if (s < piece.length)
      return {piece.position + piece.velocity * s + 0.5 * piece.accel * s * s, piece.velocity + piece.accel * s};
  }
  // Past the last piece, or with no pieces at all, motion continues from the final state at
  // constant velocity.
  const double after = count_ == 0 ? tau : tau - (pieces_[count_ - 1].begin + pieces_[count_ - 1].length);
  return {final_position_ + final_velocity_ * after, final_velocity_};
}

SimTime Profile::end() const {
  if (count_ == 0) return start_;
  const Piece& last = pieces_[count_ - 1];
  return start_ + from_seconds(last.begin + last.length);
}

// Moves every stored position by offset; times and velocities are unchanged.
void Profile::shift(double offset) {
  initial_.position += offset;
  for (std::size_t i = 0; i < count_; ++i) pieces_[i].position += offset;
  final_position_ += offset;
}

// Maps each position x to origin + factor·x and scales velocities and accelerations by factor.
// With factor 2 and origin 10, position 3 becomes 16; factor −1 mirrors the motion.
Profile Profile::along(double factor, double origin) const {
  Profile p = *this;
  p.initial_ = {origin + factor * initial_.position, factor * initial_.velocity};
  for (std::size_t i = 0; i < count_; ++i) {
    p.pieces_[i].position = origin + factor * pieces_[i].position;
    p.pieces_[i].velocity = factor * pieces_[i].velocity;
    p.pieces_[i].accel = factor * pieces_[i].accel;
  }
  p.final_position_ = origin + factor * final_position_;
  p.final_velocity_ = factor * final_velocity_;
  return p;
}

}  // namespace movaris::sim
