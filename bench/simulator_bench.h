// The simulator folder of the benchmarks that run a sequence against raw
// round trips: the library connected to the simulator, a bare UDP client of
// it for the raw baseline, and a clock whose waits pass at once. Made once
// per benchmark program (a function-local static).
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/frame.h"
#include "movaris/sim/journal.h"
#include "raw_client.h"
#include "simulator_folder.h"
#include "tunewright/clock.h"

namespace movaris::bench {

using Seconds = std::chrono::duration<double>;

class InstantClock final : public tunewright::Clock {
 public:
  std::tm local_time() override { return std::tm{}; }
  void sleep_for(std::chrono::milliseconds) override {}
};

struct SimulatorBench {
  SimulatorFolder folder;
  testing::RawClient raw{folder.server().port()};
  InstantClock clock;

  SimulatorBench() {
    if (movaris_initial() != 0) std::abort();
  }
  sim::Server& server() { return folder.server(); }

  // CMD_READ_PARAM of P0, P1, ... in turn, straight over UDP.
  Seconds raw_round_trips(std::size_t count) {
    std::array<std::uint8_t, 2> number{};
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t n = 0; n < count; ++n) {
      protocol::put_u16_be(static_cast<std::uint32_t>(n % protocol::kParameterCount), number.data());
      if (!raw.call(protocol::CMD_READ_PARAM, number)) std::abort();
    }
    return std::chrono::steady_clock::now() - start;
  }

  // The very frames of the journal, again, straight over UDP: the raw cost of
  // what a run asked, where its requests cost the controller more than a
  // parameter read.
  Seconds replay_round_trips(const std::vector<sim::JournalEntry>& journal) {
    std::vector<protocol::Frame> requests;
    requests.reserve(journal.size());
    for (const sim::JournalEntry& entry : journal)
      requests.push_back(protocol::build_request(entry.type, entry.command, entry.payload,
                                                 static_cast<std::uint8_t>(entry.back_len),
                                                 static_cast<std::uint8_t>(entry.out_len)));
    const auto start = std::chrono::steady_clock::now();
    for (const protocol::Frame& request : requests)
      if (!raw.exchange(request)) std::abort();
    return std::chrono::steady_clock::now() - start;
  }
};

// What a run is timed against.
enum class RawBaseline { parameter_reads, same_frames };

// Times run() per iteration (false ends the benchmark with an error) and, right
// beside it, as many raw round trips as it sent. Counters: "ratio" = run time /
// raw time, "frames" per run, "raw_ms" per iteration.
template <class Run>
void time_against_raw_round_trips(benchmark::State& state, SimulatorBench& s, Run run,
                                  RawBaseline baseline = RawBaseline::parameter_reads) {
  Seconds run_total{0};
  Seconds raw_total{0};
  std::size_t frames = 0;
  for (auto _ : state) {
    s.server().clear_journal();
    const std::size_t before = s.server().frames_received();
    const auto start = std::chrono::steady_clock::now();
    if (!run()) {
      state.SkipWithError("the run did not complete");
      return;
    }
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    run_total += elapsed;
    frames = s.server().frames_received() - before;
    raw_total +=
        baseline == RawBaseline::same_frames ? s.replay_round_trips(s.server().journal()) : s.raw_round_trips(frames);
  }
  state.counters["ratio"] = run_total / raw_total;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["raw_ms"] = 1000.0 * raw_total.count() / static_cast<double>(state.iterations());
}

}  // namespace movaris::bench
