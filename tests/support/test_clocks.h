// Clocks for the program's tests.
//
// FastClock lets waits pass twenty times faster than asked. SimulatorClock
// runs the program's waits in the simulator's virtual time: a wait advances
// the controller's clock by its length and returns at once, and the tick
// count is the controller's time, so a whole sequence of timed steps runs in
// a moment of wall time. Both report the same fixed local date.
#pragma once

#include <chrono>
#include <ctime>
#include <thread>

#include "movaris/sim/clock.h"
#include "tunewright/clock.h"

namespace tunewright::testing {

// 2024-03-04 00:00:00.
std::tm fixed_local_time();

class FastClock : public Clock {
 public:
  std::tm local_time() override { return fixed_local_time(); }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration / 20); }
};

class SimulatorClock : public Clock {
 public:
  // Switches the simulator's clock to virtual time.
  explicit SimulatorClock(movaris::sim::SimClock& clock);

  std::tm local_time() override { return fixed_local_time(); }
  void sleep_for(std::chrono::milliseconds duration) override;
  std::chrono::milliseconds tick_count() override;

 private:
  movaris::sim::SimClock& clock_;
};

}  // namespace tunewright::testing
