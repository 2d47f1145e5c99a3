// A lock whose waiters give up after a time: the storage of the call lock.
//
// Built from std::mutex and std::condition_variable rather than
// std::timed_mutex: libstdc++ waits on a timed_mutex with
// pthread_mutex_clocklock, which ThreadSanitizer (as shipped with g++ 12)
// does not see, so every release would look like an unlock of a free mutex.
// Like the event it stands for, it is released by the thread that holds it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace movaris::sdk {

class TimedLock {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    free_.wait(guard, [this] { return !held_; });
    held_ = true;
  }

  bool try_lock() {
    const std::lock_guard guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }

  bool try_lock_for(std::chrono::milliseconds wait) {
    std::unique_lock guard(mutex_);
    if (!free_.wait_for(guard, wait, [this] { return !held_; })) return false;
    held_ = true;
    return true;
  }

  void unlock() {
    {
      const std::lock_guard guard(mutex_);
      held_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  bool held_ = false;
};

}  // namespace movaris::sdk
