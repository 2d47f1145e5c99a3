/*
 * LinearMotion describes a position that moves at constant velocity from start_ to end_ and is
 * evaluated in closed form at any time, not integrated. move_to and move_at_speed plan a move to a
 * target, run starts an open-ended motion at a given velocity, and stop is run at zero.
 * set_position shifts the whole path without changing its timing.
 */
#include "movaris/sim/motion.h"

#include <algorithm>
#include <cmath>

namespace movaris::sim {

namespace {
// A quarter of the maximum, so adding durations to it cannot overflow.
constexpr SimTime kForever = SimTime::max() / 4;
}

// Converts seconds to microseconds from the absolute value, saturating at 1e9 s.
SimTime travel_time(double s) {
  constexpr double kLimit = 1e9;  // saturate far beyond any real move
  const double micros = std::round(std::min(std::fabs(s), kLimit) * 1e6);
  return std::chrono::microseconds(static_cast<std::int64_t>(micros));
}

double LinearMotion::position(SimTime now) const {
  if (velocity_ == 0.0 || now <= start_) return start_position_;
  // A finished move returns the exact target instead of start + velocity * time.
  if (now >= end_) return end_position_;  // exactly on target, no rounding drift
  return start_position_ + velocity_ * seconds(now - start_);
}

bool LinearMotion::at_rest(SimTime now) const { return velocity_ == 0.0 || now >= end_; }

double LinearMotion::velocity(SimTime now) const { return at_rest(now) ? 0.0 : velocity_; }

void LinearMotion::move_to(SimTime now, double target, SimTime duration) {
  const double from = position(now);
  start_ = now;
  if (duration <= SimTime{0} || target == from) {
    start_position_ = target;
    velocity_ = 0.0;
    end_ = now;
    return;
  }
  start_position_ = from;
  end_position_ = target;
  velocity_ = (target - from) / seconds(duration);
  end_ = now + duration;
}

void LinearMotion::move_at_speed(SimTime now, double target, double speed) {
  // The duration is distance over speed; 10 mm at 5 mm/s gives 2 s.
  move_to(now, target, travel_time(std::fabs(target - position(now)) / speed));
}

void LinearMotion::run(SimTime now, double velocity) {
  start_position_ = position(now);
  start_ = now;
  velocity_ = velocity;
  // An open-ended run ends at kForever, so at_rest stays false while the velocity is nonzero.
  end_ = velocity == 0.0 ? now : kForever;
}

void LinearMotion::stop(SimTime now) { run(now, 0.0); }

// Both ends shift by the same amount, so a running move keeps its velocity and end time.
void LinearMotion::set_position(SimTime now, double position_now) {
  const double shift = position_now - position(now);
  start_position_ += shift;
  end_position_ += shift;
}

}  // namespace movaris::sim
