// A whole Apply of the X axis (authentication, re-initialisation, access
// code, the axis and global writes, CMD_APPLY_PARAMS and the flash save)
// through the library over UDP to the in-process simulator, without the wait
// dialog's fixed three seconds. Each iteration also times as many raw round
// trips (CMD_READ_PARAM from a bare UDP client) as the Apply sent frames,
// right beside it; the counter "ratio" is Apply time / raw time: the goal is
// at most 1.3.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "simulator_bench.h"
#include "tunewright/flash_save.h"
#include "tunewright/tuning/apply_params.h"

namespace {

// The page's ports without a window: every question answered Yes, the flash
// save run in place of the save behind the wait dialog.
class Ports final : public tunewright::ApplyPorts {
 public:
  Ports(tunewright::Controller& controller, tunewright::Clock& clock) : controller_(controller), clock_(clock) {}
  void show(const tunewright::Notice&) override { ++notices; }
  bool ask(const tunewright::Notice&) override { return true; }
  tunewright::FlashSaveResult store_to_flash() override { return tunewright::flash_save_thread(controller_, clock_); }
  int notices = 0;

 private:
  tunewright::Controller& controller_;
  tunewright::Clock& clock_;
};

struct Setup : movaris::bench::SimulatorBench {
  tunewright::Controller& controller = tunewright::library_controller();
  Ports ports{controller, clock};
  tunewright::AxisSetupLoad loaded = tunewright::load_axis_setup(controller, tunewright::AxisSetup{});

  bool apply() {
    tunewright::AxisSetup values = loaded.values;
    values.decel_distance += 0.5f;
    const tunewright::ApplyInput input{values, &loaded, 8406, {}, "Tunewright"};
    return tunewright::apply_params(controller, input, ports).end == tunewright::ApplyEnd::applied &&
           ports.notices == 0;
  }
};

void BM_ApplyXAxis(benchmark::State& state) {
  static Setup s;
  movaris::bench::time_against_raw_round_trips(state, s, [] { return s.apply(); });
}

BENCHMARK(BM_ApplyXAxis)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
