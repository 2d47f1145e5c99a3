// Start-up of the main window: construction, the connection, the controller
// report and the start-up commands, until the status text shows the report.
// Each iteration also times movaris_initial alone right beside it; the
// counter "ratio" is window start-up / movaris_initial: the goal is at most 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <string>

#include "movaris.h"
#include "simulator_folder.h"
#include "tunewright/ui/main_window.h"
#include "tunewright/widgets/program_state.h"

namespace {

using Seconds = std::chrono::duration<double>;

struct Setup {
  movaris::bench::SimulatorFolder folder;

  Setup() {
    tunewright::theApp.apply_settings(tunewright::load_program_settings(QString()));
    tunewright::theApp.timings.close_pause = std::chrono::milliseconds(0);
  }
};

void BM_MainWindowStartUp(benchmark::State& state) {
  static Setup setup;
  Seconds window_total{0};
  Seconds initial_total{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto window = std::make_unique<tunewright::CTunewrightDlg>();
    window->OnInitDialog();
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    if (window->status_text().find("CPU SN:") == std::string::npos) {
      state.SkipWithError("the window did not connect");
      return;
    }
    state.SetIterationTime(elapsed.count());
    window_total += elapsed;
    window->reject();
    window.reset();

    const auto initial_start = std::chrono::steady_clock::now();
    if (movaris_initial() != 0) {
      state.SkipWithError("movaris_initial failed");
      return;
    }
    initial_total += std::chrono::steady_clock::now() - initial_start;
    movaris_close();
  }
  state.counters["ratio"] = window_total / initial_total;
  state.counters["initial_ms"] = 1000.0 * initial_total.count() / static_cast<double>(state.iterations());
}

void BM_WindowConstructionOnly(benchmark::State& state) {
  static Setup setup;
  for (auto _ : state) {
    auto window = std::make_unique<tunewright::CTunewrightDlg>();
    benchmark::DoNotOptimize(window.get());
  }
}
BENCHMARK(BM_WindowConstructionOnly)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MainWindowStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
