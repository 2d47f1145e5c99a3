// One worker thread for a long maintenance sequence or a window's monitor.
// The owner joins it before it dies (the destructor asks it to stop and
// joins); callbacks run on the worker, so a window posts what it shows back
// to its own thread. A stoppable run gets the stop token: its waits end early
// when the owner asks it to stop (sleep_until_stopped).
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include "tunewright/clock.h"

namespace tunewright {

class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    request_stop();
    join();
  }

  // Joins a finished earlier run first.
  void start(std::function<void()> work) {
    join();
    thread_ = std::jthread(std::move(work));
  }
  void start(std::function<void(std::stop_token)> work) {
    join();
    thread_ = std::jthread(std::move(work));
  }
  void request_stop() { thread_.request_stop(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::jthread thread_;
};

// The longest piece of a stoppable wait: how late a stop request may be seen.
inline constexpr std::chrono::milliseconds kStopCheckPeriod{10};

// Waits duration on the clock in pieces of kStopCheckPeriod; false as soon as
// a stop is requested (the rest of the wait is skipped).
inline bool sleep_until_stopped(Clock& clock, std::stop_token stop, std::chrono::milliseconds duration) {
  while (duration.count() > 0) {
    if (stop.stop_requested()) return false;
    const auto piece = std::min(duration, kStopCheckPeriod);
    clock.sleep_for(piece);
    duration -= piece;
  }
  return !stop.stop_requested();
}

}  // namespace tunewright
