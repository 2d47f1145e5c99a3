// The simulator's one clock: motion, boot time and every other wait of the
// simulated controller read it. It follows the steady clock scaled by a time
// factor, or stands still until a test advances it (virtual time).
// Thread-safe: the server thread reads it while tests adjust it.
#pragma once

#include <chrono>
#include <mutex>

namespace movaris::sim {

// Controller time since the clock was made.
using SimTime = std::chrono::nanoseconds;

class SimClock {
 public:
  explicit SimClock(double time_scale = 1.0);

  SimTime now() const;

  // Changing the factor keeps the controller time continuous.
  void set_time_scale(double factor);
  double time_scale() const;

  // From now on only advance() moves the time.
  void use_virtual_time();
  bool virtual_time() const;
  void advance(SimTime step);

 private:
  SimTime now_locked() const;

  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point anchor_real_;
  SimTime anchor_sim_{0};
  double scale_;
  bool virtual_ = false;
};

double seconds(SimTime t);
SimTime from_seconds(double s);

}  // namespace movaris::sim
