// A whole auto-diagnosis of X (trial, both limits, homing, soft limits, back
// to 0, the stores and the result) against the in-process simulator in
// virtual time, ticked as the page's timer would tick it. Each iteration also
// times as many raw round trips (CMD_READ_PARAM from a bare UDP client) as
// the run sent frames, right beside it; the counter "ratio" is run time / raw
// time: the goal is at most 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "movaris/sim/model.h"
#include "simulator_bench.h"
#include "test_clocks.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/diagnosis.h"

namespace {

using movaris::bench::Seconds;

// Every box answered OK or Yes.
class Answering final : public tunewright::PromptPort {
 public:
  tunewright::PromptAnswer message(const tunewright::Notice&, tunewright::PromptButtons buttons) override {
    return buttons == tunewright::PromptButtons::yes_no ? tunewright::PromptAnswer::yes : tunewright::PromptAnswer::ok;
  }
};

class Silent final : public tunewright::Beeper {
 public:
  void beep(int, std::chrono::milliseconds) override {}
};

// The page's values as loaded, without controls.
class Page final : public tunewright::DiagnosisWindow {
 public:
  explicit Page(tunewright::Controller& controller) : controller_(controller) { reload(); }
  void apply_params() override {}
  tunewright::AxisSetup values() override { return values_; }
  std::optional<tunewright::AxisSetup> take_values() override { return values_; }
  void show_values(const tunewright::AxisSetup& values) override { values_ = values; }
  void set_edit_text(int id, const std::string& text) override { edits_[id % 2] = text; }
  std::string edit_text(int id) override { return edits_[id % 2]; }
  void enable_edit(int, bool) override {}
  void enable_run_controls(bool) override {}
  void show_log(const std::string&) override {}
  void reload() override { values_ = tunewright::load_axis_setup(controller_, values_).values; }
  bool soft_limit_extension() override { return true; }

 private:
  tunewright::Controller& controller_;
  tunewright::AxisSetup values_;
  std::string edits_[2];
};

struct Setup : movaris::bench::SimulatorBench {
  tunewright::Controller& controller = tunewright::library_controller();
  tunewright::testing::SimulatorClock virtual_clock{server().clock()};
  Answering prompt;
  Silent beeper;
  Page page{controller};
  tunewright::DiagnosisSession session{tunewright::DiagnosisPorts{controller, prompt, virtual_clock, beeper, page},
                                       tunewright::DiagnosisContext{8406, {}, 20230906, "Tunewright"}};
  tunewright::XyzDiagnosis machine{session};

  bool run() {
    server().with_model([](movaris::sim::Model& m) { m.place(0, 150.0); });
    session.on_start_diagnosis();
    for (int tick = 0; tick < 20000 && session.running(); ++tick) {
      machine.step();
      session.count_tick();
      virtual_clock.sleep_for(std::chrono::milliseconds(100));
    }
    const std::string ok = tunewright::lookup_text("Setting guide step1", "Diagnosis finished_OK");
    const std::string& log = session.log();
    return !session.running() && log.size() >= ok.size() && log.compare(log.size() - ok.size(), ok.size(), ok) == 0;
  }
};

void BM_DiagnoseXAxis(benchmark::State& state) {
  static Setup s;
  Seconds run_total{0};
  Seconds raw_total{0};
  std::size_t frames = 0;
  for (auto _ : state) {
    const std::size_t before = s.server().frames_received();
    const auto start = std::chrono::steady_clock::now();
    if (!s.run()) {
      state.SkipWithError("the diagnosis did not finish");
      return;
    }
    const Seconds elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    run_total += elapsed;
    frames = s.server().frames_received() - before;
    raw_total += s.raw_round_trips(frames);
    s.server().clear_journal();
  }
  state.counters["ratio"] = run_total / raw_total;
  state.counters["frames"] = static_cast<double>(frames);
}

BENCHMARK(BM_DiagnoseXAxis)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
