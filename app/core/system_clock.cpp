#include <thread>

#include "tunewright/clock.h"

namespace tunewright {

std::chrono::milliseconds Clock::tick_count() {
  // steady_clock does not follow wall-clock changes, and its epoch is unspecified, so only
  // differences between ticks mean anything.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

namespace {

class SystemClock final : public Clock {
 public:
  std::tm local_time() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct instead of shared static storage.
    localtime_r(&now, &local);
    return local;
  }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& system_clock() {
  // A function-local static is built once, thread-safely, and every caller shares it.
  static SystemClock clock;
  return clock;
}

}  // namespace tunewright
