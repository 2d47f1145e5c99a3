// The end of a ramp test as the PID page's monitor runs it: both capture
// channels read block by block (2 x 184 exchanges for 2750 samples), the
// resolution read once per conversion, both curves converted and plotted on
// the page's chart. Each iteration also times as many raw round trips
// (CMD_READ_PARAM from a bare UDP client) as it sent frames, right beside
// it; the counter "ratio" is read-and-plot time / raw time: the goal is at
// most 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "movaris/protocol/axis_params.h"
#include "simulator_bench.h"
#include "tunewright/param_access.h"
#include "tunewright/tuning/oscope_chart.h"
#include "tunewright/tuning/ramp_test.h"

namespace {

struct Setup : movaris::bench::SimulatorBench {
  tunewright::Controller& controller = tunewright::library_controller();
  movaris::chart::CChartWindow chart;
  tunewright::OscopeChart series;

  Setup() {
    chart.resize(760, 420);
    series = tunewright::setup_oscope_chart(chart);
    // A test whose capture the reads then find.
    const tunewright::RampPlan plan = tunewright::ramp_time_points(10, 5, 30, "");
    if (!plan.times || tunewright::ramp_start(controller, {0, 28, 52, 10, 30, *plan.times}).result != 0) std::abort();
  }

  bool read_and_plot() {
    std::vector<std::int32_t> blue, red;
    if (tunewright::read_capture(controller, 0, tunewright::kRampMaxSamples, blue) != 0) return false;
    if (tunewright::read_capture(controller, 1, tunewright::kRampMaxSamples, red) != 0) return false;
    const int resolution_param = movaris::protocol::axis_param(0, movaris::protocol::axis_offset::kResolution);
    tunewright::RampCurves curves;
    curves.blue =
        tunewright::convert_capture(0, blue, tunewright::read_param_f32(controller, resolution_param).value_or(0));
    curves.red =
        tunewright::convert_capture(1, red, tunewright::read_param_f32(controller, resolution_param).value_or(0));
    curves.dt_ms = tunewright::sample_period_ms(4);
    tunewright::plot_capture(chart, series, curves);
    return series.blue->point_count() == static_cast<unsigned>(tunewright::kRampMaxSamples);
  }
};

void BM_ReadAndPlotCapture(benchmark::State& state) {
  static Setup s;
  movaris::bench::time_against_raw_round_trips(
      state, s, [] { return s.read_and_plot(); }, movaris::bench::RawBaseline::same_frames);
}

BENCHMARK(BM_ReadAndPlotCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The chart's share: plotting the two curves alone.
void BM_PlotCapture(benchmark::State& state) {
  movaris::chart::CChartWindow chart;
  chart.resize(760, 420);
  const tunewright::OscopeChart series = tunewright::setup_oscope_chart(chart);
  tunewright::RampCurves curves;
  for (int i = 0; i < tunewright::kRampMaxSamples; ++i) {
    curves.blue.push_back(i < 1000 ? i / 100.0 : 10.0);
    curves.red.push_back(0.001 * (i % 50));
  }
  curves.dt_ms = tunewright::sample_period_ms(4);
  for (auto _ : state) tunewright::plot_capture(chart, series, curves);
}

BENCHMARK(BM_PlotCapture)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
