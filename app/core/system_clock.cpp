#include <thread>

#include "tunewright/clock.h"

namespace tunewright {

namespace {

class SystemClock final : public Clock {
 public:
  std::tm local_time() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
  }
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace tunewright
