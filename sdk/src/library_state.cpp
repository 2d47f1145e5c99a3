/*
 * Supplies the never-destroyed state record and the real clock, plus helpers that scale nominal
 * waits by time_scale and report cache reads from the link flag.
 */
#include "library_state.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "movaris.h"

namespace movaris::sdk {

namespace {

class SystemClock final : public Clock {
 public:
  void pause(std::chrono::milliseconds nominal) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(scaled_ms(static_cast<int>(nominal.count()))));
  }

  LocalTime local_time() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    // tm counts years from 1900 and months from 0, and the nanoseconds are truncated to whole
    // milliseconds.
    return LocalTime{parts.tm_year + 1900,
                     parts.tm_mon + 1,
                     parts.tm_mday,
                     parts.tm_hour,
                     parts.tm_min,
                     parts.tm_sec,
                     static_cast<int>(now.tv_nsec / 1000000)};
  }
};

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

LibraryState& state() {
  // Never destroyed: threads of the program may still call in while the
  // process runs its exit handlers.
  static LibraryState& record = *new LibraryState;
  return record;
}

int cache_result() { return state().connected.load() != 0 ? MOVARIS_RC_OK : MOVARIS_RC_NO_LINK; }

// Rounds nominal times time_scale and floors it at 1, so 3 ms at scale 0.1 gives round(0.3) = 0,
// which is raised to 1.
int scaled_ms(int nominal_ms) {
  const double scaled = std::round(nominal_ms * state().time_scale.load());
  return std::max(1, static_cast<int>(scaled));
}

void pause_ms(int nominal_ms) { state().clock->pause(std::chrono::milliseconds(nominal_ms)); }

}  // namespace movaris::sdk
