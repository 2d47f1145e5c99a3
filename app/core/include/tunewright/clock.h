// Wall-clock time and waits of the program's sequences, from one source.
//
// Sequences and tool windows never call the system clock themselves: tests
// hand them a clock that returns a fixed date and lets waits pass at once, or
// one that runs in the simulator's virtual time.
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
  // Monotonic milliseconds since an arbitrary start (what the tick counter
  // gives): time-outs and speed measurements are differences of it.
  virtual std::chrono::milliseconds tick_count();
};

// localtime_r, std::this_thread::sleep_for and the steady clock.
Clock& system_clock();

}  // namespace tunewright
