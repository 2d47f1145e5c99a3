// Backup of all 2000 parameters and import of that backup, through the
// library over UDP to the in-process simulator. Each iteration also times
// 2000 raw round trips (CMD_READ_PARAM from a bare UDP client) right beside
// the sequence, and the counter "ratio" is sequence time / raw time: the
// goal is at most 1.3 for both.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/server.h"
#include "raw_client.h"
#include "temp_dir.h"
#include "tunewright/backup_file.h"
#include "tunewright/param_import.h"

namespace {

namespace proto = movaris::protocol;
using Seconds = std::chrono::duration<double>;

constexpr int kRoundTrips = 2000;

class FixedClock final : public tunewright::Clock {
 public:
  std::tm local_time() override { return std::tm{}; }
  void sleep_for(std::chrono::milliseconds) override {}
};

struct Setup {
  movaris::sim::Server server{[] {
    movaris::sim::ServerOptions options;
    options.port = 0;
    return options;
  }()};
  movaris::testing::RawClient raw{server.port()};
  tunewright::Controller& controller = tunewright::library_controller();
  FixedClock clock;
  tunewright::testing::TempDir dir;
  std::filesystem::path file = dir / "maintenance_bench_backup.ini";

  Setup() {
    ::setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
    ::setenv("MOVARIS_NET_PORT", std::to_string(server.port()).c_str(), 1);
    if (movaris_initial() != 0) std::abort();
  }

  Seconds raw_round_trips() {
    std::array<std::uint8_t, 2> number{};
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kRoundTrips; ++n) {
      proto::put_u16_be(static_cast<std::uint32_t>(n), number.data());
      if (!raw.call(proto::CMD_READ_PARAM, number)) std::abort();
    }
    return std::chrono::steady_clock::now() - start;
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

template <class Sequence>
void run_against_raw(benchmark::State& state, Sequence sequence) {
  Setup& s = setup();
  Seconds sequence_total{0};
  Seconds raw_total{0};
  for (auto _ : state) {
    s.server.clear_journal();
    const auto start = std::chrono::steady_clock::now();
    if (!sequence(s)) {
      state.SkipWithError("the sequence failed");
      return;
    }
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    sequence_total += elapsed;
    raw_total += s.raw_round_trips();
  }
  state.counters["ratio"] = sequence_total / raw_total;
  state.counters["raw_ms"] = 1000.0 * raw_total.count() / static_cast<double>(state.iterations());
}

void BM_Backup(benchmark::State& state) {
  run_against_raw(state, [](Setup& s) { return tunewright::ParameterBackup(s.controller, s.clock).run(s.file).ok(); });
}

void BM_Import(benchmark::State& state) {
  Setup& s = setup();
  if (!tunewright::ParameterBackup(s.controller, s.clock).run(s.file).ok()) {
    state.SkipWithError("no backup to import");
    return;
  }
  run_against_raw(state, [](Setup& s) { return tunewright::ParamImport(s.controller, s.clock).run(s.file).ok(); });
}

BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
