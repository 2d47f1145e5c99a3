/*
 * Provides the test clocks: a fixed calendar date, and a clock that makes waits advance the
 * simulator's virtual time instead of sleeping.
 */
#include "test_clocks.h"

namespace tunewright::testing {

std::tm fixed_local_time() {
  // Fields left unset stay zero, so the time is midnight.
  std::tm now{};
  now.tm_year = 124;
  now.tm_mon = 2;
  now.tm_mday = 4;
  return now;
}

// Switching to virtual time in the constructor means no wait can run on wall time.
SimulatorClock::SimulatorClock(movaris::sim::SimClock& clock) : clock_(clock) { clock_.use_virtual_time(); }

void SimulatorClock::sleep_for(std::chrono::milliseconds duration) {
  // Zero or negative durations leave the clock unchanged.
  if (duration.count() > 0) clock_.advance(duration);
}

std::chrono::milliseconds SimulatorClock::tick_count() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now());
}

}  // namespace tunewright::testing
