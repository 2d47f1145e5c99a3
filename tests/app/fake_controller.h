// A scripted controller for the tests that look at payload bytes and file
// formats: it keeps parameters for commands 77/78, records every call, and
// fails the calls a test picks. The library exports the main window's
// session makes (stops, lights, motion status, last error, close) are
// recorded in order in `exports`.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "movaris/protocol/byte_order.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"

namespace tunewright::testing {

struct Call {
  int code = 0;
  int in_len = 0;
  int out_len = 0;
  std::vector<std::uint8_t> in;

  // The parameter number of a command 77/78.
  int param() const { return in.size() >= 2 ? movaris::protocol::get_u16_be(in.data()) : -1; }
  std::uint32_t written() const { return in.size() >= 6 ? movaris::protocol::get_u32_be(in.data() + 2) : 0; }
};

class FakeController : public Controller {
 public:
  std::map<int, std::uint32_t> params;
  std::vector<Call> calls;
  int initial_calls = 0;
  std::string firmware_text = "Com:1 FPGA:23 MDSP:45";
  // Result for a call (0: carry it out). Default: everything succeeds.
  std::function<int(const Call&)> fail;
  // Reply bytes for codes other than 77/78.
  std::function<void(const Call&, std::uint8_t* out)> reply;
  std::function<int()> on_initial;
  // Library exports in order: "stop(axis,mode)", "set_light", "get_motion_status", "get_last_err", "close".
  std::vector<std::string> exports;
  std::vector<int> light_levels;  // of the last set_light: the 165 levels the start-up sends
  int motion_flags = 0;
  int last_error = 0;
  int last_error_result = 0;

  void set_float(int number, float value) { params[number] = std::bit_cast<std::uint32_t>(value); }
  void set_int(int number, std::int32_t value) { params[number] = static_cast<std::uint32_t>(value); }
  float get_float(int number) const { return std::bit_cast<float>(value_of(number)); }
  std::int32_t get_int(int number) const { return static_cast<std::int32_t>(value_of(number)); }
  std::uint32_t value_of(int number) const {
    const auto it = params.find(number);
    return it == params.end() ? 0 : it->second;
  }

  std::vector<Call> calls_with(int code) const {
    std::vector<Call> found;
    for (const Call& call : calls)
      if (call.code == code) found.push_back(call);
    return found;
  }

  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    Call call{code, in_len, out_len, std::vector<std::uint8_t>(in, in + std::max(in_len, 0))};
    calls.push_back(call);
    if (fail)
      if (const int result = fail(call); result != 0) return result;
    if (code == 78) {
      movaris::protocol::put_u32_be(value_of(call.param()), out);
    } else if (code == 77) {
      params[call.param()] = call.written();
    } else if (reply) {
      reply(call, out);
    }
    return 0;
  }
  int initial() override {
    ++initial_calls;
    return on_initial ? on_initial() : 0;
  }
  int get_count_status(int* word) override {
    ++get_count_status_calls;
    *word = 0;
    return count_status_result;
  }
  int get_count_status_calls = 0;
  int count_status_result = 0;
  // What the library's cache reads answer: 31 once it has marked the link lost.
  int get_max_speed(double speed[4]) override {
    std::fill_n(speed, 4, 0.0);
    return cache_result;
  }
  int cache_result = 0;
  int stop(int axis, int mode) override {
    exports.push_back("stop(" + std::to_string(axis) + "," + std::to_string(mode) + ")");
    return 0;
  }
  int set_light(const int levels[]) override {
    exports.push_back("set_light");
    light_levels.assign(levels, levels + 165);
    return 0;
  }
  int get_motion_status(int* flags) override {
    exports.push_back("get_motion_status");
    *flags = motion_flags;
    return 0;
  }
  int get_last_err(int* code) override {
    exports.push_back("get_last_err");
    *code = last_error;
    return last_error_result;
  }
  int close() override {
    exports.push_back("close");
    return 0;
  }
  int get_firmware(char* text) override {
    Call call{-1, 0, 0, {}};
    if (fail)
      if (const int result = fail(call); result != 0) return result;
    std::memset(text, 0, kFirmwareTextSize);
    std::memcpy(text, firmware_text.data(), std::min<std::size_t>(firmware_text.size(), kFirmwareTextSize - 1));
    return 0;
  }
};

// A fixed local time; waits pass at once and are added up.
class FakeClock : public Clock {
 public:
  std::tm now{};
  std::vector<std::chrono::milliseconds> sleeps;

  FakeClock() { set(2024, 3, 4, 9, 8, 7); }
  void set(int year, int month, int day, int hour, int minute, int second) {
    now = {};
    now.tm_year = year - 1900;
    now.tm_mon = month - 1;
    now.tm_mday = day;
    now.tm_hour = hour;
    now.tm_min = minute;
    now.tm_sec = second;
  }
  std::tm local_time() override { return now; }
  void sleep_for(std::chrono::milliseconds duration) override { sleeps.push_back(duration); }
  std::chrono::milliseconds slept() const {
    std::chrono::milliseconds total{0};
    for (const auto s : sleeps) total += s;
    return total;
  }
};

inline std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

}  // namespace tunewright::testing
