/*
 * Keeps simulated time, scaled from the steady clock or frozen as virtual time, and converts
 * SimTime to and from seconds. The clock stores an anchor pair (real instant, simulated time);
 * every member takes mutex_, and changes of scale or mode re-anchor first so the simulated time
 * does not jump.
 */
#include "movaris/sim/clock.h"

#include <cmath>
#include <stdexcept>

namespace movaris::sim {

namespace {
// The negated comparison also rejects NaN.
void check_scale(double factor) {
  if (!(factor > 0.0) || !std::isfinite(factor)) throw std::invalid_argument("time scale must be a positive number");
}
}  // namespace

double seconds(SimTime t) { return std::chrono::duration<double>(t).count(); }

SimTime from_seconds(double s) {
  // Saturate: a jog has no end, and a far-away end must not overflow.
  constexpr double kLimit = 1e9;
  // Infinity and NaN also take this branch, giving 1e18 ns.
  if (!(s < kLimit)) return SimTime{static_cast<SimTime::rep>(kLimit * 1e9)};
  return std::chrono::duration_cast<SimTime>(std::chrono::duration<double>(s));
}

SimClock::SimClock(double time_scale) : anchor_real_(std::chrono::steady_clock::now()), scale_(time_scale) {
  check_scale(time_scale);
}

// The caller holds mutex_. With scale 2, three real seconds after the anchor give anchor_sim_ + 6
// s.
SimTime SimClock::now_locked() const {
  if (virtual_) return anchor_sim_;
  const auto real = std::chrono::steady_clock::now() - anchor_real_;
  return anchor_sim_ + from_seconds(std::chrono::duration<double>(real).count() * scale_);
}

SimTime SimClock::now() const {
  std::lock_guard lock(mutex_);
  return now_locked();
}

void SimClock::set_time_scale(double factor) {
  check_scale(factor);
  std::lock_guard lock(mutex_);
  // Re-anchoring first counts time already elapsed at the old scale.
  anchor_sim_ = now_locked();
  anchor_real_ = std::chrono::steady_clock::now();
  scale_ = factor;
}

double SimClock::time_scale() const {
  std::lock_guard lock(mutex_);
  return scale_;
}

void SimClock::use_virtual_time() {
  std::lock_guard lock(mutex_);
  // Freezes the simulated time at its present value; from then on, only advance() moves it.
  anchor_sim_ = now_locked();
  virtual_ = true;
}

bool SimClock::virtual_time() const {
  std::lock_guard lock(mutex_);
  return virtual_;
}

void SimClock::advance(SimTime step) {
  std::lock_guard lock(mutex_);
  if (!virtual_) throw std::logic_error("advance() needs virtual time");
  anchor_sim_ += step;
}

}  // namespace movaris::sim
