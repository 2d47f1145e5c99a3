/*
 * Implements the test fixtures: a FakeClock that records each nominal pause under a mutex and can
 * forward it to a hook or really sleep, a reset of the library's process-global record to a fresh
 * program's values, and fixtures that install the fake clock around the simulator.
 * LibraryTest::SetUp resets the state first and only then points the library at the fake clock,
 * and TearDown points it back before the fixture and its clock are destroyed. Every register
 * helper goes through movaris_super_command; cache registers are big-endian and info registers
 * little-endian. ScopedWorkingDirectory and read_lines let tests inspect files, such as the trace
 * log, written into a throwaway current directory.
 */
#include "library_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"

namespace movaris::testing {

// The pause is recorded and the hook and sleep flag are copied under the lock, but the hook runs
// after the lock is released, so a hook may call pauses(), set_time() or on_pause() on this same
// clock without deadlocking on the non-recursive mutex.
void FakeClock::pause(std::chrono::milliseconds nominal) {
  bool sleeping = false;
  std::function<void(int)> hook;
  {
    const std::lock_guard lock(mutex_);
    pauses_.push_back(static_cast<int>(nominal.count()));
    sleeping = sleeping_;
    hook = hook_;
  }
  if (hook) hook(static_cast<int>(nominal.count()));
  if (sleeping) std::this_thread::sleep_for(std::chrono::milliseconds(sdk::scaled_ms(int(nominal.count()))));
}

sdk::LocalTime FakeClock::local_time() {
  const std::lock_guard lock(mutex_);
  return time_;
}

std::vector<int> FakeClock::pauses() const {
  const std::lock_guard lock(mutex_);
  return pauses_;
}

void FakeClock::clear_pauses() {
  const std::lock_guard lock(mutex_);
  pauses_.clear();
}

void FakeClock::set_time(const sdk::LocalTime& time) {
  const std::lock_guard lock(mutex_);
  time_ = time;
}

void FakeClock::on_pause(std::function<void(int)> hook) {
  const std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void FakeClock::set_sleeping(bool sleeping) {
  const std::lock_guard lock(mutex_);
  sleeping_ = sleeping;
}

// Fields are set one by one rather than replaced, because the record also holds atomics and a
// mutex; the clock goes back to the system clock here, so fixtures that want the fake clock must
// set it after this call.
void reset_library_state() {
  sdk::LibraryState& s = sdk::state();
  s.call_lock_ready = false;
  s.connected = 0;
  s.initialising = 0;
  s.lCommunicationCount = 0;
  s.iRead_Err_count = 0;
  s.iWrite_Err_count = 0;
  s.usb_timeout_ms = protocol::kReplyWaitMs;
  s.net_timeout_ms = protocol::kReplyWaitMs;
  s.request = {};
  s.send_frame = {};
  s.raw_reply = {};
  s.reply = {};
  s.mdsp_version = 0;
  s.fpga_version = 0;
  s.identity_word3 = 0;
  s.controller_type = sdk::kDefaultControllerType;
  s.rtc_date = 20181025;
  s.rtc_time = 1030;
  s.rtc_third = 0;
  for (auto& word : s.monitor_copy) word = 0;
  for (auto& value : s.ParamCache) value = 0;
  for (auto& value : s.info_registers) value = 0;
  for (auto& value : s.axis_accel_time) value = 0.0;
  for (auto& value : s.axis_max_speed) value = 0.0;
  s.homed_since_move = 0;
  s.jog_max_speed = {};
  s.motion_flags = 0;
  s.count_status = 0;
  s.error_code = 0;
  s.last_traced_error = 0;
  s.input_word = 0xFFFF;
  s.output_word = 0xFFFF;
  s.axis_status = {};
  s.positions = {};
  s.pulse_counts = {};
  s.joystick_cache = {};
  s.time_scale = 1.0;
  s.clock = &sdk::system_clock();
  // The trace file is created anew, in the working directory of the test.
  const std::lock_guard lock(s.trace.mutex);
  // Closing and forgetting the stream, and clearing file_attempted, lets the next trace write open
  // a new file in whatever directory is current then, such as one made by ScopedWorkingDirectory.
  if (s.trace.stream != nullptr) std::fclose(s.trace.stream);
  s.trace.stream = nullptr;
  s.trace.file_attempted = false;
  s.trace.header_written = false;
  s.trace.request_counter = 0;
  s.trace.written_entries = 0;
  s.trace.last_message.clear();
}

// The threadsafe death-test style re-executes the test binary for this one test, so body runs in a
// new process; std::_Exit skips static destructors and buffered output, hence the fflush, and an
// exit code of 1 on any failure inside makes ExitedWithCode(0) fail the test in the parent.
void in_fresh_process(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

void LibraryTest::SetUp() {
  SimulatorTest::SetUp();
  reset_library_state();
  sdk::state().clock = &clock_;
}

// The order matters: configure_controller scripts the simulator before movaris_initial reads it,
// and the journal and pauses are cleared afterwards so the initialisation's own frames and pauses
// never appear in a test's expectations. A failed ASSERT here returns from SetUp before the
// clearing.
void ConnectedLibraryTest::SetUp() {
  LibraryTest::SetUp();
  configure_controller();
  ASSERT_EQ(movaris_initial(), 0);
  sim().clear_journal();
  clock().clear_pauses();
}

// The library is pointed back at the system clock before the base teardown, because clock_ is a
// member that dies with the fixture.
void LibraryTest::TearDown() {
  sdk::state().clock = &sdk::system_clock();
  SimulatorTest::TearDown();
}

// Type and command alone can match several catalogue rows; the out_len check keeps only frames of
// the requested row.
std::vector<sim::JournalEntry> LibraryTest::frames_of(protocol::Command id) {
  const protocol::CommandInfo& info = protocol::command_info(id);
  std::vector<sim::JournalEntry> frames;
  for (const sim::JournalEntry& entry : sim().journal())
    if (entry.type == info.type && entry.command == info.command && info.accepts_out_len(entry.out_len))
      frames.push_back(entry);
  return frames;
}

// Polls every millisecond for up to five seconds and returns false rather than failing, leaving
// the verdict to the caller.
bool LibraryTest::wait_for_journal(std::size_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (sim().journal().size() < n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The reply buffer is zeroed, so a failed call yields 0 in value unless the library wrote into it;
// the parameter number goes out as two big-endian bytes, e.g. 1234 as 0x04 0xD2.
int LibraryTest::read_param(int number, std::int32_t& value) {
  std::uint8_t request[2];
  std::uint8_t reply[4] = {};
  protocol::put_u16_be(static_cast<std::uint32_t>(number), request);
  const int result = movaris_super_command(78, 2, 4, request, reply);
  value = static_cast<std::int32_t>(protocol::get_u32_be(reply));
  return result;
}

std::int32_t LibraryTest::cache_register(int number) {
  std::uint8_t out[4] = {};
  EXPECT_EQ(movaris_super_command(250 + number, 0, 4, nullptr, out), 0);
  return static_cast<std::int32_t>(protocol::get_u32_be(out));
}

void LibraryTest::set_cache_register(int number, std::int32_t value) {
  std::uint8_t in[4];
  protocol::put_u32_be(static_cast<std::uint32_t>(value), in);
  EXPECT_EQ(movaris_super_command(250 + number, 4, 0, in, nullptr), 0);
}

// The out length passed is 0 although four bytes come back, and they are read little-endian,
// unlike cache_register.
std::int32_t LibraryTest::info_register(int code) {
  std::uint8_t out[4] = {};
  EXPECT_EQ(movaris_super_command(code, 0, 0, nullptr, out), 0);
  return static_cast<std::int32_t>(protocol::get_u32_le(out));
}

void LibraryTest::set_info_register(int code, std::int32_t value) {
  std::uint8_t in[4];
  std::uint8_t out[4];
  protocol::put_u32_le(static_cast<std::uint32_t>(value), in);
  EXPECT_EQ(movaris_super_command(code, 4, 0, in, out), 0);
}

void LibraryTest::set_controller_param(int number, std::uint32_t value) {
  sim().with_model([&](sim::Model& m) { m.parameters.working()[static_cast<std::size_t>(number)] = value; });
}

// previous_ is captured in the initialiser before the directory changes; mkdtemp rewrites the
// XXXXXX in place, so the string then names the new directory, and failure throws before the
// current directory is touched.
ScopedWorkingDirectory::ScopedWorkingDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "movaris-sdk-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  std::filesystem::current_path(dir_);
}

// The error_code overloads keep the destructor from throwing; the old directory is restored first
// so the temporary one is not current while it is removed.
ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::filesystem::path> ScopedWorkingDirectory::files() const {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) found.push_back(entry.path());
  return found;
}

// Binary mode keeps CRLF endings intact so the trailing carriage return can be stripped here; a
// last line without a newline is still returned, and an unopenable file gives an empty vector.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace movaris::testing
