// Fixtures for the library's tests: the simulator of tests/support plus a
// clock that records the library's pauses instead of sleeping them and shows
// a fixed local time.
//
// The library keeps process-global state; ctest runs every test in a process
// of its own, so each test starts from a freshly loaded library.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "library_state.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/server.h"
#include "sim_fixture.h"

namespace movaris::testing {

class FakeClock final : public sdk::Clock {
 public:
  void pause(std::chrono::milliseconds nominal) override;
  sdk::LocalTime local_time() override;

  std::vector<int> pauses() const;
  void clear_pauses();
  void set_time(const sdk::LocalTime& time);
  // Sleep the pauses for real (scaled by the library's time_scale) as well.
  void set_sleeping(bool sleeping);
  // Called with each nominal pause, on the pausing thread.
  void on_pause(std::function<void(int)> hook);

 private:
  mutable std::mutex mutex_;
  std::vector<int> pauses_;
  sdk::LocalTime time_{2023, 9, 6, 14, 5, 7, 89};
  bool sleeping_ = false;
  std::function<void(int)> hook_;
};

// The library's record as a fresh program has it, before its first
// movaris_initial: the tests of one test program share the process, and each
// starts where a program starts. The transports keep their sockets and
// devices.
void reset_library_state();

// Runs body in a process of its own in which nothing ran before: the test
// program started again for this test alone. For what only the first
// exchange of a process does (the transports choose once per process). The
// test fails when body fails there.
void in_fresh_process(const std::function<void()>& body);

// A test of the library before anything was initialised.
class FreshLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_library_state(); }
};

class LibraryTest : public SimulatorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  FakeClock& clock() { return clock_; }

  // Journal entries of one catalogue row (by type, command and lengths).
  std::vector<sim::JournalEntry> frames_of(protocol::Command id);
  std::size_t count_of(protocol::Command id) { return frames_of(id).size(); }
  // Waits (up to a few seconds) until the journal holds at least n frames:
  // for frames the library sends without awaiting a reply.
  bool wait_for_journal(std::size_t n);

  // Through movaris_super_command.
  int read_param(int number, std::int32_t& value);
  std::int32_t cache_register(int number);  // P<number> from the library's cache
  void set_cache_register(int number, std::int32_t value);
  std::int32_t info_register(int code);  // 230..249
  void set_info_register(int code, std::int32_t value);

  // Sets a controller parameter in the simulator's working copy.
  void set_controller_param(int number, std::uint32_t value);

 private:
  FakeClock clock_;
};

// A library connected to the simulator by movaris_initial, with the journal
// and the recorded pauses cleared, so a test sees only its own frames.
class ConnectedLibraryTest : public LibraryTest {
 protected:
  void SetUp() override;
  // Runs before movaris_initial, to script the controller.
  virtual void configure_controller() {}
};

// Makes a fresh temporary directory the current directory for the life of
// the object (the trace log is written there).
class ScopedWorkingDirectory {
 public:
  ScopedWorkingDirectory();
  ~ScopedWorkingDirectory();
  const std::filesystem::path& path() const { return dir_; }
  std::vector<std::filesystem::path> files() const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

std::vector<std::string> read_lines(const std::filesystem::path& file);

}  // namespace movaris::testing
