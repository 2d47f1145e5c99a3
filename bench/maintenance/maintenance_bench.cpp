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

#include "simulator_bench.h"
#include "temp_dir.h"
#include "tunewright/backup_file.h"
#include "tunewright/param_import.h"

namespace {

using movaris::bench::Seconds;

constexpr int kRoundTrips = 2000;

struct Setup : movaris::bench::SimulatorBench {
  tunewright::Controller& controller = tunewright::library_controller();
  tunewright::testing::TempDir dir;
  std::filesystem::path file = dir / "maintenance_bench_backup.ini";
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
    s.server().clear_journal();
    const auto start = std::chrono::steady_clock::now();
    if (!sequence(s)) {
      state.SkipWithError("the sequence failed");
      return;
    }
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    sequence_total += elapsed;
    raw_total += s.raw_round_trips(kRoundTrips);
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
  run_against_raw(
      state, [](Setup& ready) { return tunewright::ParamImport(ready.controller, ready.clock).run(ready.file).ok(); });
}

BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
