// Chart drawing costs. A line series drawn in full is compared with the same
// points drawn by one bare QPainter::drawPolyline on an image of the same
// size in the same run, and the whole chart's redraw with a QCustomPlot
// replot of the same points at the same size (adaptive sampling on, its
// default; two points show what the frame, axes and labels cost alone); a
// dashed line is drawn in full; the PID page's chart is redrawn in full;
// one point is appended to a small and to a large series with a manual
// range; a million points are added at once; a click is hit-tested on a
// million points.
// QCustomPlot is a peer for this comparison only: nothing else links it.
// Run a Release build; the ratios are printed after the table, from each
// benchmark's fastest repetition (--benchmark_repetitions=5 steadies them
// on a busy machine).
#include <benchmark/benchmark.h>

#include <qcustomplot.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "movaris/chart/chart_window.h"

namespace mc = movaris::chart;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 400;

enum Shape { kSmooth = 0, kNoise = 1 };

// A captured curve (three periods of a sine) or noise that jumps across
// the plot at every sample (nothing to merge).
std::vector<double> curve(int n, Shape shape) {
  std::vector<double> y(n);
  std::uint32_t state = 12345;
  for (int i = 0; i < n; ++i) {
    if (shape == kSmooth) {
      y[i] = std::sin(2 * M_PI * 3 * i / n);
    } else {
      state = state * 1664525u + 1013904223u;
      y[i] = (state >> 8) / double(1u << 24) * 2 - 1;
    }
  }
  return y;
}

struct LineChart {
  explicit LineChart(int n, Shape shape) : chart(std::make_unique<mc::CChartWindow>()) {
    chart->resize(kWidth, kHeight);
    chart->show();
    chart->enable_redraw(false);
    chart->add_standard_axis(mc::kBottomAxis)->set_range(0, n);
    chart->add_standard_axis(mc::kLeftAxis)->set_range(-1.1, 1.1);
    series = chart->add_line_series(false, false);
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) x[i] = i;
    const std::vector<double> y = curve(n, shape);
    series->set_points(x.data(), y.data(), n);
    chart->enable_redraw(true);
  }
  std::unique_ptr<mc::CChartWindow> chart;
  mc::CChartLineSerie* series = nullptr;
};

void BM_LineSeriesFullDraw(benchmark::State& state) {
  LineChart line(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  for (auto _ : state) line.series->draw_all(painter);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BarePolyline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LineChart line(n, static_cast<Shape>(state.range(1)));
  QPolygon pixels(n);
  for (int i = 0; i < n; ++i) pixels[i] = line.series->point_screen_position(i);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setClipRect(line.chart->plotting_rect().to_qrect());
  painter.setPen(mc::series_pen(line.series->colour(), 1, 0, false));
  for (auto _ : state) painter.drawPolyline(pixels);
  state.SetItemsProcessed(state.iterations() * n);
}

void line_sizes(benchmark::internal::Benchmark* b) {
  for (const int shape : {kSmooth, kNoise}) {
    for (const int n : {1'000, 10'000, 100'000, 1'000'000}) b->Args({n, shape});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_LineSeriesFullDraw)->Apply(line_sizes);
BENCHMARK(BM_BarePolyline)->Apply(line_sizes);

// The same line dashed: the dashes run along every vertex, so a noisy line
// has dashes along every jump (a million noisy points take seconds; left out).
void BM_DashedLineFullDraw(benchmark::State& state) {
  LineChart line(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  line.series->set_pen_style(1);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  for (auto _ : state) line.series->draw_all(painter);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void dashed_sizes(benchmark::internal::Benchmark* b) {
  b->Args({100'000, kSmooth})->Args({1'000'000, kSmooth})->Args({100'000, kNoise});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_DashedLineFullDraw)->Apply(dashed_sizes);

// The whole chart: background, axes with labels and grids, the series.
void BM_ChartRedraw(benchmark::State& state) {
  LineChart line(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  for (auto _ : state) line.chart->redraw();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same points, ranges and size in QCustomPlot.
void BM_QCustomPlotReplot(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  plot.show();
  QVector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = i;
  const std::vector<double> y = curve(n, static_cast<Shape>(state.range(1)));
  plot.addGraph()->setData(x, QVector<double>(y.begin(), y.end()), true);
  plot.graph(0)->setPen(QPen(Qt::red));
  plot.xAxis->setRange(0, n);
  plot.yAxis->setRange(-1.1, 1.1);
  plot.replot();
  for (auto _ : state) plot.replot();
  state.SetItemsProcessed(state.iterations() * n);
}

void peer_sizes(benchmark::internal::Benchmark* b) {
  for (const int shape : {kSmooth, kNoise}) {
    for (const int n : {2, 100'000, 1'000'000}) b->Args({n, shape});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ChartRedraw)->Apply(peer_sizes);
BENCHMARK(BM_QCustomPlotReplot)->Apply(peer_sizes);

// A million noisy points added to an empty series at once: copied, the
// extents widened, the new line drawn into the back buffer.
void BM_AddMillionPoints(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  LineChart line(2, kNoise);
  line.chart->bottom_axis()->set_range(0, kPoints);
  std::vector<double> x(kPoints);
  for (int i = 0; i < kPoints; ++i) x[i] = i;
  const std::vector<double> y = curve(kPoints, kNoise);
  for (auto _ : state) {
    state.PauseTiming();
    line.series->clear_points();
    state.ResumeTiming();
    line.series->add_points(x.data(), y.data(), kPoints);
  }
}
BENCHMARK(BM_AddMillionPoints)->Unit(benchmark::kMillisecond);

// A click on a noisy line of a million points, all of them visible.
void BM_HitTestMillionPoints(benchmark::State& state) {
  LineChart line(1'000'000, kNoise);
  line.chart->redraw();
  const mc::ChartRect plot = line.chart->plotting_rect();
  const QPoint click((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
  unsigned index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(line.series->hit_test(click, &index));
}
BENCHMARK(BM_HitTestMillionPoints)->Unit(benchmark::kMicrosecond);

// The PID page's chart: title, three axes, two line series on the bottom
// axis and the left or right axis, 2,750 points each.
struct PidChart {
  static constexpr int kPoints = 2750;
  PidChart() : x(kPoints), speed(curve(kPoints, kSmooth)), error(curve(kPoints, kNoise)) {
    chart.resize(760, 380);
    chart.enable_redraw(false);
    chart.title->add_line("参数优化曲线");
    chart.title->set_colour(0xFFFFFF);
    for (const int position : {mc::kBottomAxis, mc::kLeftAxis, mc::kRightAxis}) {
      chart.add_standard_axis(position)->set_range(0, 10);
    }
    chart.background_colour = 0;
    chart.edge_type = 0;
    blue = chart.add_line_series(false, false);
    red = chart.add_line_series(false, true);
    blue->set_point_order(mc::kNoOrder);
    red->set_point_order(mc::kNoOrder);
    for (int i = 0; i < kPoints; ++i) x[i] = static_cast<float>(i * 0.25f);
    chart.enable_redraw(true);
    plot_capture();
  }
  // As the page plots a capture: one redraw at the end of the hold.
  void plot_capture() {
    chart.enable_redraw(false);
    blue->clear_points();
    red->clear_points();
    blue->add_points(x.data(), speed.data(), kPoints);
    red->add_points(x.data(), error.data(), kPoints);
    for (mc::CChartAxis* axis : {chart.left_axis(), chart.bottom_axis(), chart.right_axis()}) {
      axis->set_auto_range(true);
    }
    chart.enable_redraw(true);
  }
  mc::CChartWindow chart;
  mc::CChartLineSerie* blue = nullptr;
  mc::CChartLineSerie* red = nullptr;
  std::vector<double> x;
  std::vector<double> speed;
  std::vector<double> error;
};

void BM_PidChartRedraw(benchmark::State& state) {
  PidChart pid;
  for (auto _ : state) pid.chart.redraw();
}
BENCHMARK(BM_PidChartRedraw)->Unit(benchmark::kMicrosecond);

void BM_PidPlotCapture(benchmark::State& state) {
  PidChart pid;
  for (auto _ : state) pid.plot_capture();
}
BENCHMARK(BM_PidPlotCapture)->Unit(benchmark::kMicrosecond);

// One point appended to a series of n points on a manual range: only the
// new segment is drawn. The series is put back to n points every 1000
// appends, outside the timing.
void BM_AppendPoint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kBatch = 1000;
  LineChart line(n, kSmooth);
  line.chart->bottom_axis()->set_range(0, n + kBatch);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = i;
  const std::vector<double> y = curve(n, kSmooth);
  int added = 0;
  for (auto _ : state) {
    line.series->add_point(n + added, 0.5);
    if (++added == kBatch) {
      state.PauseTiming();
      line.series->set_points(x.data(), y.data(), n);
      added = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_AppendPoint)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Prints the table as usual and keeps each run's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const auto kept = times_.find(run.benchmark_name());
      const double time = run.GetAdjustedRealTime();
      if (kept == times_.end() || time < kept->second) times_[run.benchmark_name()] = time;
    }
  }
  void print_ratios() const {
    print_pairs("Full draw of a line series / bare drawPolyline of the same points (target <= 1.5)",
                "BM_LineSeriesFullDraw", "BM_BarePolyline", {"1000", "10000", "100000", "1000000"});
    print_pairs("Whole chart redraw / QCustomPlot replot of the same points (target <= 1.0)", "BM_ChartRedraw",
                "BM_QCustomPlotReplot", {"100000", "1000000"});
    print_pairs("Dashed line full draw / the same line solid", "BM_DashedLineFullDraw", "BM_LineSeriesFullDraw",
                {"100000", "1000000"});
    for (const char* name : {"BM_AddMillionPoints", "BM_HitTestMillionPoints"}) {
      const auto run = times_.find(name);
      if (run == times_.end()) continue;
      std::printf("%s: %.3f ms\n",
                  name[3] == 'A' ? "add_points of 1e6 points (target <= 20 ms)" : "hit test on 1e6 points",
                  run->second / (name[3] == 'A' ? 1.0 : 1000.0));
    }
    for (const char* name : {"BM_PidChartRedraw", "BM_PidPlotCapture"}) {
      const auto pid = times_.find(name);
      if (pid == times_.end()) continue;
      std::printf("%s: %.0f us = %.2f %% of the 100 ms timer period (target < 5 %%)\n",
                  pid->first == "BM_PidChartRedraw" ? "PID chart full redraw"
                                                    : "PID capture plotted (clear, add, auto range, redraw)",
                  pid->second, pid->second / 1000.0);
    }
    const auto small = times_.find("BM_AppendPoint/1000");
    const auto large = times_.find("BM_AppendPoint/100000");
    if (small != times_.end() && large != times_.end()) {
      std::printf("Append one point: %.2f us at 1e3 points, %.2f us at 1e5 points (ratio %.2f)\n", small->second,
                  large->second, large->second / small->second);
    }
  }

 private:
  // The ratio of two benchmarks run with the same point counts and shapes.
  void print_pairs(const char* title, const std::string& ours, const std::string& theirs,
                   std::initializer_list<const char*> counts) const {
    std::printf("\n%s:\n", title);
    for (const char* shape : {"0", "1"}) {
      for (const char* n : counts) {
        const std::string suffix = std::string("/") + n + "/" + shape;
        const auto a = times_.find(ours + suffix);
        const auto b = times_.find(theirs + suffix);
        if (a == times_.end() || b == times_.end()) continue;
        std::printf("  %-6s %8s points: %10.1f us vs %10.1f us  ratio %.2f\n", shape[0] == '0' ? "smooth" : "noise", n,
                    a->second, b->second, a->second / b->second);
      }
    }
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
