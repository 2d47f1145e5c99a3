// One worker thread for a long maintenance sequence. The owner joins it
// before it dies (the destructor does); callbacks run on the worker, so a
// window posts what it shows back to its own thread.
#pragma once

#include <functional>
#include <thread>

namespace tunewright {

class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() { join(); }

  // Joins a finished earlier run first.
  void start(std::function<void()> work) {
    join();
    thread_ = std::jthread(std::move(work));
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::jthread thread_;
};

}  // namespace tunewright
