// Wall-clock time and waits of the maintenance sequences, from one source.
//
// Sequences never call the system clock themselves: tests hand them a clock
// that returns a fixed date and lets waits pass at once.
#pragma once

#include <chrono>
#include <ctime>

namespace tunewright {

class Clock {
 public:
  virtual ~Clock() = default;
  // The PC's local date and time.
  virtual std::tm local_time() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

// localtime_r and std::this_thread::sleep_for.
Clock& system_clock();

}  // namespace tunewright
