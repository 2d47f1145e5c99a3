// A named pipe nobody writes to: whoever opens it for reading, or reads from
// it, waits for a writer. A test that chooses it as a file frees a reader
// that hangs on it (an end of file), so that the test fails instead of
// hanging itself.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stop_token>
#include <thread>
#include <utility>

namespace tunewright::testing {

class NamedPipe {
 public:
  explicit NamedPipe(std::filesystem::path path) : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
  }
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  bool made() const { return made_; }
  const std::filesystem::path& path() const { return path_; }
  // Still a named pipe: nobody put a file in its place.
  bool intact() const {
    struct stat status {};
    return ::stat(path_.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
  }
  // A writer that opens and closes at once: a reader waiting in open or read
  // goes on and meets the end of the file.
  void free_readers() const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

// Runs work on a thread of its own and says whether it ended within timeout;
// a reader left hanging on pipe is freed until it ends.
template <class Work>
bool ends_within(std::chrono::milliseconds timeout, const NamedPipe& pipe, Work&& work) {
  auto done = std::async(std::launch::async, std::forward<Work>(work));
  if (done.wait_for(timeout) == std::future_status::ready) return true;
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) pipe.free_readers();
  return false;
}

// While it lives, frees the pipe's readers from timeout on: a test whose own
// thread hangs on the pipe goes on, and fails on the time it took.
class HangBreaker {
 public:
  HangBreaker(const NamedPipe& pipe, std::chrono::milliseconds timeout)
      : thread_([&pipe, timeout](std::stop_token stop) {
          const auto until = std::chrono::steady_clock::now() + timeout;
          while (!stop.stop_requested()) {
            if (std::chrono::steady_clock::now() >= until) pipe.free_readers();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}

 private:
  std::jthread thread_;
};

}  // namespace tunewright::testing
