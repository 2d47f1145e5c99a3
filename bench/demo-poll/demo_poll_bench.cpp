// The demo window's poll tick.
//
// BM_PollTick: StatusPoll::tick against the in-process simulator (axis status,
// input, positions, command counts, motion and count status, monitor group:
// seven exchanges), and right beside it in each iteration the same seven
// requests as raw UDP round trips. Counter "ratio" = tick / raw; the goal is
// at most 1.3.
//
// BM_WindowTickWithoutExchanges: Cdemo::OnTimer over a controller that
// answers at once with changing values, so every text, lamp and the monitor
// field are written: the window's own part of a tick. Counter
// "period_share" = its time / 80 ms; the goal is below 0.05.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <streambuf>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "raw_client.h"
#include "simulator_folder.h"
#include "tunewright/demo/demo_window.h"
#include "tunewright/widgets/program_state.h"

namespace {

using Seconds = std::chrono::duration<double>;
using movaris::protocol::Command;
using movaris::testing::RawClient;
namespace proto = movaris::protocol;

movaris::bench::SimulatorFolder& surroundings() {
  static movaris::bench::SimulatorFolder folder;
  return folder;
}

class SilentBeeper : public tunewright::Beeper {
 public:
  void beep(int, std::chrono::milliseconds) override {}
};

// A stream that keeps nothing: the records of "data.txt".
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

void BM_PollTick(benchmark::State& state) {
  movaris::bench::SimulatorFolder& setup = surroundings();
  if (movaris_initial() != 0) {
    state.SkipWithError("movaris_initial failed");
    return;
  }
  NullBuffer nothing;
  std::ostream data_file(&nothing);
  SilentBeeper beeper;
  const tunewright::DemoTexts texts = tunewright::DemoTexts::load();
  tunewright::Controller& controller = tunewright::library_controller();
  tunewright::ProbeLog log(data_file);
  tunewright::BurnInRunner runner(controller, tunewright::system_clock(), data_file, texts);
  tunewright::StatusPoll poll(controller, tunewright::system_clock(), beeper, texts, log, runner);
  tunewright::PollInputs inputs;
  inputs.connected = true;

  RawClient client(setup.server().port());
  const std::uint8_t group[2] = {0, 1};
  const proto::Frame raw[] = {
      RawClient::request(proto::CMD_READ_AXIS_STATUS),    RawClient::request(proto::CMD_READ_STATUS),
      RawClient::request(proto::CMD_READ_SCALE),          RawClient::request(proto::CMD_READ_PULSE_COUNT),
      RawClient::request(proto::CMD_READ_STATUS),         RawClient::request(proto::CMD_READ_STATUS),
      RawClient::request(proto::CMD_READ_MONITOR, group),
  };

  Seconds tick_total{0}, raw_total{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const tunewright::DemoView view = poll.tick(inputs);
    const Seconds tick = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(view);
    if (!poll.polling_allowed()) {
      state.SkipWithError("a poll read failed");
      return;
    }
    state.SetIterationTime(tick.count());
    tick_total += tick;

    const auto raw_start = std::chrono::steady_clock::now();
    for (const proto::Frame& request : raw)
      if (!client.exchange(request)) {
        state.SkipWithError("no raw reply");
        return;
      }
    raw_total += std::chrono::steady_clock::now() - raw_start;
  }
  state.counters["ratio"] = tick_total / raw_total;
  state.counters["raw_us"] = 1e6 * raw_total.count() / static_cast<double>(state.iterations());
  movaris_close();
}

// Answers every read of a tick at once; the values move on each tick.
class CannedController : public tunewright::Controller {
 public:
  int n = 0;
  int super_command(int code, int, int out_len, const std::uint8_t*, std::uint8_t* out) override {
    std::fill_n(out, out_len, 0);
    if (code == proto::pass_through_code(proto::CMD_READ_MONITOR))
      for (int w = 0; w < 15; ++w) proto::put_u32_be(static_cast<std::uint32_t>(n * 15 + w), out + 4 * w);
    return 0;
  }
  int initial() override { return 0; }
  int get_count_status(int* word) override {
    *word = 0;
    return 0;
  }
  int get_motion_status(int* flags) override {
    *flags = (n % 2) != 0 ? 0x09 : 0x01;
    return 0;
  }
  int get_axis_status(int status[4]) override {
    for (int a = 0; a < 4; ++a) status[a] = (n + a) % 2 != 0 ? 0x400 | 0x800 : 0x20;
    return 0;
  }
  int get_input(int* word) override {
    *word = n & 0xFFFF;
    return 0;
  }
  int get_all_scale(double position[4]) override {
    for (int a = 0; a < 4; ++a) position[a] = 0.001 * n + a;
    return 0;
  }
  int get_pulse_count(int count[4]) override {
    for (int a = 0; a < 4; ++a) count[a] = 100 * n + a;
    return 0;
  }
  int get_max_speed(double speed[4]) override {
    for (int a = 0; a < 4; ++a) speed[a] = 100.0;
    return 0;
  }
  int get_firmware(char* text) override {
    text[0] = '\0';
    return 0;
  }
};

void BM_WindowTickWithoutExchanges(benchmark::State& state) {
  surroundings();
  CannedController canned;
  SilentBeeper beeper;
  tunewright::theApp.controller = &canned;
  tunewright::theApp.beeper = &beeper;
  tunewright::g_connected = 1;
  tunewright::g_function_describe[5] = 1;
  auto* window = new tunewright::Cdemo(nullptr);

  Seconds total{0};
  for (auto _ : state) {
    ++canned.n;
    const auto start = std::chrono::steady_clock::now();
    window->OnTimer();
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    total += elapsed;
  }
  if (!window->poll().polling_allowed()) state.SkipWithError("polling stopped");
  state.counters["period_share"] =
      total / static_cast<double>(state.iterations()) / Seconds(tunewright::kDemoPollMs / 1000.0);
  delete window;
  tunewright::theApp.controller = &tunewright::library_controller();
  tunewright::theApp.beeper = &tunewright::desktop_beeper();
}

BENCHMARK(BM_PollTick)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_WindowTickWithoutExchanges)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
