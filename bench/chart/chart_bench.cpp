// Chart drawing costs. A line series drawn in full is compared with the same
// points drawn by one bare QPainter::drawPolyline on an image of the same
// size in the same run, and the whole chart's redraw with a QCustomPlot
// replot of the same points at the same size: antialiased (QCustomPlot's
// default), and without antialiasing on either side, warm and right after
// the points were set again (two points show what the frame, axes and
// labels cost alone); a dashed line is drawn in full against the solid one,
// warm and right after the points were set;
// dashed lines that reach far off the plot, are dense in a narrow plot, or
// long, and zoomed out step by step, against the same lines solid; new
// points set and first drawn against QCustomPlot's setData and replot,
// warm and in a fresh process;
// the PID page's chart is redrawn in full; one point is appended to a small
// and to a large series with a manual range, and to a smooth line of a
// million points; a million points are added at once, in batches of 100
// and set at once; points with falling keys are added and set; a click is
// hit-tested on a million points. Where QCustomPlot does the same work
// (adaptive sampling on, its default), its figure stands beside ours.
// QCustomPlot is a peer for this comparison only: nothing else links it.
// Run a Release build; the ratios are printed after the table, from each
// benchmark's fastest repetition. Unless the command line says otherwise,
// every benchmark runs three repetitions in random interleaving with the
// others, so that a slow spell of the machine falls on both sides of a
// ratio alike (--benchmark_repetitions=5 steadies them further).
#include <benchmark/benchmark.h>

#include <qcustomplot.h>
#include <sys/resource.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "movaris/chart/chart_window.h"

namespace mc = movaris::chart;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 400;

enum Shape { kSmooth = 0, kNoise = 1, kWalk = 2 };
const char* const kShapeNames[] = {"sine", "noise", "walk"};

// A captured curve (three periods of a sine), noise that jumps across the
// plot at every sample (nothing to merge), or a random walk that wanders
// over a few rows per column, kept within -1 .. 1.
std::vector<double> curve(int n, Shape shape) {
  std::vector<double> y(n);
  std::uint32_t state = 12345;
  double walked = 0;
  for (int i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    const double uniform = (state >> 8) / double(1u << 24) * 2 - 1;
    if (shape == kSmooth) {
      y[i] = std::sin(2 * M_PI * 3 * i / n);
    } else if (shape == kNoise) {
      y[i] = uniform;
    } else {
      walked = std::clamp(walked + uniform * 0.01, -1.0, 1.0);
      y[i] = walked;
    }
  }
  return y;
}

std::vector<double> keys(int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = i;
  return x;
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

// Each iteration prepares untimed, then only `measured` is timed, by the
// steady clock (the benchmark then uses manual time): pausing the
// benchmark's timers reads the process's CPU time, a system call whose
// cost (tens of microseconds on a busy virtual machine) would weigh on
// drawings of a few microseconds.
template <class Prepare, class Measured>
void time_each(benchmark::State& state, Prepare prepare, Measured measured) {
  for (auto _ : state) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    measured();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LineSeriesFullDraw(benchmark::State& state) {
  LineChart line(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  // A fresh background each time, as in a redraw.
  time_each(
      state, [&] { painter.fillRect(image.rect(), Qt::black); }, [&] { line.series->draw_all(painter); });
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
BENCHMARK(BM_LineSeriesFullDraw)->Apply(line_sizes)->UseManualTime();
BENCHMARK(BM_BarePolyline)->Apply(line_sizes);

// The same line dashed: the dashes run along every vertex, so a noisy line
// has dashes along every jump (a million noisy points take seconds).
void BM_DashedLineFullDraw(benchmark::State& state) {
  LineChart line(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  line.series->set_pen_style(1);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  time_each(
      state, [&] { painter.fillRect(image.rect(), Qt::black); }, [&] { line.series->draw_all(painter); });
}

// Solid or dashed, drawn in full right after the points were set again
// (nothing kept from the last drawing applies).
void line_draw_after_change(benchmark::State& state, int pen_style) {
  const int n = static_cast<int>(state.range(0));
  const Shape shape = static_cast<Shape>(state.range(1));
  LineChart line(n, shape);
  line.series->set_pen_style(pen_style);
  const std::vector<double> x = keys(n);
  const std::vector<double> y = curve(n, shape);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  time_each(
      state,
      [&] {
        line.chart->enable_redraw(false);
        line.series->set_points(x.data(), y.data(), n);
        painter.fillRect(image.rect(), Qt::black);
      },
      [&] { line.series->draw_all(painter); });
}
void BM_LineSeriesDrawAfterChange(benchmark::State& state) { line_draw_after_change(state, 0); }
void BM_DashedLineDrawAfterChange(benchmark::State& state) { line_draw_after_change(state, 1); }

void dashed_sizes(benchmark::internal::Benchmark* b) {
  b->Args({100'000, kSmooth})->Args({1'000'000, kSmooth})->Args({100'000, kNoise})->Args({1'000'000, kNoise});
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_DashedLineFullDraw)->Apply(dashed_sizes)->UseManualTime();
BENCHMARK(BM_LineSeriesDrawAfterChange)->Apply(dashed_sizes)->UseManualTime();
BENCHMARK(BM_DashedLineDrawAfterChange)->Apply(dashed_sizes)->UseManualTime();

// Dashed lines where a dash walk once had no bound: each case drawn
// dashed and solid, warm (drawn before with nothing changed) or right
// after a change (the points set again, or the range zoomed out one step
// from ten times deeper), straight into an image of the case's pixel
// ratio. The peak resident size of the process goes beside each.
enum DashCase {
  kZigZag,        // 200 points up and down, the vertical range zoomed 1e4 times
  kZigZagWide,    // the same with a pen 3 wide
  kZigZagRatio2,  // the same at a device-pixel ratio of 2
  kNarrowNoise,   // 2e5 noisy points in a plot 56 pixels wide
  kLongWalk,      // a random walk of 1e6 points
  kZoomOut1000,   // the zig-zag zoomed out from 1e4 to 1e3 times
  kZoomOut100,
  kZoomOut10,
  kLogZoomOut1000,  // the same on a logarithmic axis
  kLogZoomOut100,
  kLogZoomOut10,
  kLongWalkWide,  // the random walk with a pen 3 wide
  kDashCases
};
const char* const kDashCaseNames[] = {"zig-zag zoomed 1e4, pen 1",
                                      "zig-zag zoomed 1e4, pen 3",
                                      "zig-zag zoomed 1e4, ratio 2",
                                      "2e5 noise, 56 px wide",
                                      "1e6 walk",
                                      "zoom out 1e4 -> 1e3",
                                      "zoom out 1e3 -> 1e2",
                                      "zoom out 1e2 -> 10",
                                      "log axis, zoom out 1e4 -> 1e3",
                                      "log axis, zoom out 1e3 -> 1e2",
                                      "log axis, zoom out 1e2 -> 10",
                                      "1e6 walk, pen 3"};

struct DashedCaseChart {
  DashedCaseChart(DashCase dash_case, int pen_style) : which(dash_case) {
    logarithmic = which >= kLogZoomOut1000 && which <= kLogZoomOut10;
    const double ratio = which == kZigZagRatio2 ? 2 : 1;
    chart.resize(kWidth, kHeight);
    chart.show();
    chart.enable_redraw(false);
    chart.add_standard_axis(mc::kBottomAxis);
    if (logarithmic) {
      chart.add_logarithmic_axis(mc::kLeftAxis);
    } else {
      chart.add_standard_axis(mc::kLeftAxis);
    }
    series = chart.add_line_series(false, false);
    series->set_pen_style(pen_style);
    series->set_pen_width(which == kZigZagWide || which == kLongWalkWide ? 3 : 1);
    if (which == kNarrowNoise || which == kLongWalk || which == kLongWalkWide) {
      n = which == kNarrowNoise ? 200'000 : 1'000'000;
      x = keys(n);
      y = curve(n, which == kNarrowNoise ? kNoise : kWalk);
      chart.left_axis()->set_range(-1.1, 1.1);
    } else {
      n = 200;
      x = keys(n);
      y.resize(n);
      for (int i = 0; i < n; ++i) y[i] = logarithmic ? (i % 2 == 0 ? 1 : 10) : (i % 2 == 0 ? -1 : 1);
      zoom(deepest());
    }
    chart.bottom_axis()->set_range(0, n);
    series->set_points(x.data(), y.data(), n);
    chart.enable_redraw(true);
    if (which == kNarrowNoise) {
      // Widened or narrowed until the plot is 56 pixels wide.
      for (int tries = 0; tries < 4 && chart.plotting_rect().width() != 56; ++tries) {
        chart.resize(chart.width() + 56 - chart.plotting_rect().width(), kHeight);
      }
    }
    image =
        QImage(static_cast<int>(chart.width() * ratio), static_cast<int>(chart.height() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
  }
  // How many times the vertical range is zoomed in, for the zig-zag.
  double deepest() const {
    switch (which) {
      case kZoomOut1000:
      case kLogZoomOut1000:
        return 1e4;
      case kZoomOut100:
      case kLogZoomOut100:
        return 1e3;
      case kZoomOut10:
      case kLogZoomOut10:
        return 1e2;
      default:
        return 1e4;
    }
  }
  bool zooms_out() const { return which >= kZoomOut1000 && which <= kLogZoomOut10; }
  void zoom(double factor) {
    if (logarithmic) {
      chart.left_axis()->set_range(std::pow(10, 0.5 - 0.55 / factor), std::pow(10, 0.5 + 0.55 / factor));
    } else {
      chart.left_axis()->set_range(-1.1 / factor, 1.1 / factor);
    }
  }
  void draw(QPainter& painter) {
    painter.fillRect(QRect(0, 0, chart.width(), chart.height()), Qt::black);
    series->draw_all(painter);
  }
  // The change drawn after: the points set again, or one step out.
  void change(QPainter& painter) {
    if (zooms_out()) {
      zoom(deepest());
      draw(painter);
      zoom(deepest() / 10);
    } else {
      series->set_points(x.data(), y.data(), n);
    }
  }

  DashCase which;
  bool logarithmic = false;
  mc::CChartWindow chart;
  mc::CChartLineSerie* series = nullptr;
  int n = 0;
  std::vector<double> x;
  std::vector<double> y;
  QImage image;
};

double peak_resident_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Arguments: the case, dashed (1) or solid (0), after a change (1) or warm (0).
void BM_DashCase(benchmark::State& state) {
  const auto which = static_cast<DashCase>(state.range(0));
  DashedCaseChart line(which, state.range(1) != 0 ? 1 : 0);
  line.chart.enable_redraw(false);
  if (line.zooms_out()) line.zoom(line.deepest() / 10);
  QPainter painter(&line.image);
  line.draw(painter);
  const bool after_change = state.range(2) != 0;
  time_each(
      state,
      [&] {
        if (after_change) line.change(painter);
      },
      [&] { line.draw(painter); });
  state.counters["peak_MB"] = peak_resident_mb();
  state.SetLabel(kDashCaseNames[which]);
}

void dash_cases(benchmark::internal::Benchmark* b) {
  for (int which = 0; which < kDashCases; ++which) {
    for (const int dashed : {0, 1}) {
      for (const int after_change : {0, 1}) b->Args({which, dashed, after_change});
    }
  }
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DashCase)->Apply(dash_cases)->UseManualTime();

// The whole chart: background, axes with labels and grids, the series.
void BM_ChartRedraw(benchmark::State& state) {
  LineChart line(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)));
  for (auto _ : state) line.chart->redraw();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same points, ranges and size in QCustomPlot, antialiased (its
// default) or not, as the chart draws.
struct PeerPlot {
  PeerPlot(int n, Shape shape, bool antialiased) : x(n), y(n) {
    plot.resize(kWidth, kHeight);
    plot.show();
    if (!antialiased) plot.setNotAntialiasedElements(QCP::aeAll);
    const std::vector<double> keys_ = keys(n);
    const std::vector<double> values = curve(n, shape);
    x = QVector<double>(keys_.begin(), keys_.end());
    y = QVector<double>(values.begin(), values.end());
    plot.addGraph()->setData(x, y, true);
    plot.graph(0)->setPen(QPen(Qt::red));
    plot.xAxis->setRange(0, n);
    plot.yAxis->setRange(-1.1, 1.1);
    plot.replot();
  }
  QCustomPlot plot;
  QVector<double> x;
  QVector<double> y;
};

void BM_QCustomPlotReplot(benchmark::State& state) {
  PeerPlot peer(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)), true);
  for (auto _ : state) peer.plot.replot();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void peer_sizes(benchmark::internal::Benchmark* b) {
  for (const int shape : {kSmooth, kNoise}) {
    for (const int n : {2, 100'000, 1'000'000}) b->Args({n, shape});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_QCustomPlotReplot)->Apply(peer_sizes);

// Without antialiasing on either side: the chart redrawn warm (unchanged
// points) and right after its points were set again, against QCustomPlot's
// replot warm and after setData.
void BM_QCustomPlotReplotAliased(benchmark::State& state) {
  PeerPlot peer(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)), false);
  for (auto _ : state) peer.plot.replot();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ChartRedrawAfterChange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LineChart line(n, static_cast<Shape>(state.range(1)));
  const std::vector<double> x = keys(n);
  const std::vector<double> y = curve(n, static_cast<Shape>(state.range(1)));
  time_each(
      state,
      [&] {
        line.chart->enable_redraw(false);
        line.series->set_points(x.data(), y.data(), n);
      },
      [&] { line.chart->enable_redraw(true); });
}

void BM_QCustomPlotReplotAliasedAfterChange(benchmark::State& state) {
  PeerPlot peer(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)), false);
  time_each(
      state, [&] { peer.plot.graph(0)->setData(peer.x, peer.y, true); }, [&] { peer.plot.replot(); });
}

void aliased_sizes(benchmark::internal::Benchmark* b) {
  for (const int shape : {kSmooth, kNoise, kWalk}) {
    for (const int n : {2, 10'000, 100'000, 1'000'000}) b->Args({n, shape});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ChartRedraw)->Apply(aliased_sizes);
BENCHMARK(BM_QCustomPlotReplotAliased)->Apply(aliased_sizes);
BENCHMARK(BM_ChartRedrawAfterChange)->Apply(aliased_sizes)->UseManualTime();
BENCHMARK(BM_QCustomPlotReplotAliasedAfterChange)->Apply(aliased_sizes)->UseManualTime();

// New data: the points set and the first redraw that shows them, against
// QCustomPlot's setData (already sorted) and replot, both without
// antialiasing; both timed together.
void BM_ChartNewData(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LineChart line(n, static_cast<Shape>(state.range(1)));
  const std::vector<double> x = keys(n);
  const std::vector<double> y = curve(n, static_cast<Shape>(state.range(1)));
  time_each(
      state, [] {},
      [&] {
        line.chart->enable_redraw(false);
        line.series->set_points(x.data(), y.data(), n);
        line.chart->enable_redraw(true);
      });
}

void BM_QCustomPlotNewData(benchmark::State& state) {
  PeerPlot peer(static_cast<int>(state.range(0)), static_cast<Shape>(state.range(1)), false);
  time_each(
      state, [] {},
      [&] {
        peer.plot.graph(0)->setData(peer.x, peer.y, true);
        peer.plot.replot();
      });
}

void new_data_sizes(benchmark::internal::Benchmark* b) {
  for (const int shape : {kSmooth, kNoise, kWalk}) {
    for (const int n : {10'000, 100'000, 1'000'000}) b->Args({n, shape});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ChartNewData)->Apply(new_data_sizes)->UseManualTime();
BENCHMARK(BM_QCustomPlotNewData)->Apply(new_data_sizes)->UseManualTime();

// The same first drawing of new data in a fresh process, where every
// buffer for the points is touched for the first time: each iteration runs
// this program again as `--first-call <ours|peer> <points> <shape>`, which
// sets up a chart (or QCustomPlot plot) at the same size and ranges, drawn
// once empty as a window shows before data comes (its fonts then loaded),
// times set_points + the first redraw (setData + replot) alone and prints
// the seconds and the page faults they took.
struct FirstCall {
  double seconds = 0;
  long faults = 0;
};

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

template <class Measured>
FirstCall time_first_call(Measured measured) {
  const long faults = minor_faults();
  const auto start = std::chrono::steady_clock::now();
  measured();
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), minor_faults() - faults};
}

FirstCall chart_first_call(int n, Shape shape) {
  mc::CChartWindow chart;
  chart.resize(kWidth, kHeight);
  chart.show();
  chart.enable_redraw(false);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(0, n);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(-1.1, 1.1);
  mc::CChartLineSerie* series = chart.add_line_series(false, false);
  chart.enable_redraw(true);
  chart.enable_redraw(false);
  const std::vector<double> x = keys(n);
  const std::vector<double> y = curve(n, shape);
  return time_first_call([&] {
    series->set_points(x.data(), y.data(), n);
    chart.enable_redraw(true);
  });
}

FirstCall peer_first_call(int n, Shape shape) {
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  plot.show();
  plot.setNotAntialiasedElements(QCP::aeAll);
  QCPGraph* graph = plot.addGraph();
  graph->setPen(QPen(Qt::red));
  plot.xAxis->setRange(0, n);
  plot.yAxis->setRange(-1.1, 1.1);
  plot.replot();
  const std::vector<double> keys_ = keys(n);
  const std::vector<double> values = curve(n, shape);
  const QVector<double> x(keys_.begin(), keys_.end());
  const QVector<double> y(values.begin(), values.end());
  return time_first_call([&] {
    graph->setData(x, y, true);
    plot.replot();
  });
}

void first_new_data(benchmark::State& state, const char* side) {
  const QStringList arguments = {"--first-call", side, QString::number(state.range(0)),
                                 QString::number(state.range(1))};
  long faults = 0;
  for (auto _ : state) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // A minute is many times what a million points take; a child that hangs fails the cell.
    constexpr int kMostMs = 60'000;
    if (!child.waitForFinished(kMostMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
      child.kill();
      child.waitForFinished();
      state.SkipWithError("the fresh process failed");
      return;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) {
      state.SkipWithError("the fresh process printed no time");
      return;
    }
    state.SetIterationTime(figures[0].toDouble());
    faults += figures[1].toLong();
  }
  state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
void BM_ChartFirstNewData(benchmark::State& state) { first_new_data(state, "ours"); }
void BM_QCustomPlotFirstNewData(benchmark::State& state) { first_new_data(state, "peer"); }

// A fresh process takes a good part of a second to start and fill its
// points: a few iterations per repetition.
void first_call_sizes(benchmark::internal::Benchmark* b) {
  new_data_sizes(b);
  b->Iterations(3);
}
BENCHMARK(BM_ChartFirstNewData)->Apply(first_call_sizes)->UseManualTime();
BENCHMARK(BM_QCustomPlotFirstNewData)->Apply(first_call_sizes)->UseManualTime();

// A million points (a captured curve, or noise) added to an empty series
// at once: copied, the extents widened, the new line drawn into the back
// buffer (by the next paint).
void BM_AddMillionPoints(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  LineChart line(2, kNoise);
  line.chart->bottom_axis()->set_range(0, kPoints);
  const std::vector<double> x = keys(kPoints);
  const std::vector<double> y = curve(kPoints, static_cast<Shape>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    line.series->clear_points();
    state.ResumeTiming();
    line.series->add_points(x.data(), y.data(), kPoints);
    line.chart->draw_pending_points();  // as the next paint does
  }
}
BENCHMARK(BM_AddMillionPoints)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

// The same million points appended in batches of 100 between two paints,
// which draw them.
constexpr int kBatch = 100;
void BM_AddMillionPointsInBatches(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  LineChart line(2, kNoise);
  line.chart->bottom_axis()->set_range(0, kPoints);
  const std::vector<double> x = keys(kPoints);
  const std::vector<double> y = curve(kPoints, static_cast<Shape>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    line.series->clear_points();
    state.ResumeTiming();
    for (int begin = 0; begin < kPoints; begin += kBatch) line.series->add_points(&x[begin], &y[begin], kBatch);
    line.chart->draw_pending_points();
  }
}
BENCHMARK(BM_AddMillionPointsInBatches)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

void BM_QCustomPlotAddMillionPointsInBatches(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  PeerPlot peer(2, kNoise, false);
  const std::vector<double> x = keys(kPoints);
  const std::vector<double> y = curve(kPoints, static_cast<Shape>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    peer.plot.graph(0)->data()->clear();
    state.ResumeTiming();
    for (int begin = 0; begin < kPoints; begin += kBatch) {
      peer.plot.graph(0)->addData(QVector<double>(&x[begin], &x[begin] + kBatch),
                                  QVector<double>(&y[begin], &y[begin] + kBatch), true);
    }
  }
}
BENCHMARK(BM_QCustomPlotAddMillionPointsInBatches)->Arg(kSmooth)->Arg(kNoise)->Unit(benchmark::kMillisecond);

// 100,000 points whose keys fall (each goes before all the others) added
// at once, and the same points set as the series' points (sorted there).
void BM_AddPointsOutOfOrder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LineChart line(2, kNoise);
  line.chart->bottom_axis()->set_range(0, n);
  std::vector<double> x = keys(n);
  std::reverse(x.begin(), x.end());
  const std::vector<double> y = curve(n, kNoise);
  for (auto _ : state) {
    state.PauseTiming();
    line.series->clear_points();
    state.ResumeTiming();
    line.series->add_points(x.data(), y.data(), n);
  }
}
BENCHMARK(BM_AddPointsOutOfOrder)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_SetPointsOutOfOrder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LineChart line(2, kNoise);
  line.chart->bottom_axis()->set_range(0, n);
  std::vector<double> x = keys(n);
  std::reverse(x.begin(), x.end());
  const std::vector<double> y = curve(n, kNoise);
  for (auto _ : state) line.series->set_points(x.data(), y.data(), n);
}
BENCHMARK(BM_SetPointsOutOfOrder)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_QCustomPlotAddOutOfOrder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PeerPlot peer(2, kNoise, false);
  std::vector<double> x = keys(n);
  std::reverse(x.begin(), x.end());
  const std::vector<double> y = curve(n, kNoise);
  const QVector<double> qx(x.begin(), x.end());
  const QVector<double> qy(y.begin(), y.end());
  for (auto _ : state) {
    state.PauseTiming();
    peer.plot.graph(0)->data()->clear();
    state.ResumeTiming();
    peer.plot.graph(0)->addData(qx, qy, false);
  }
}
BENCHMARK(BM_QCustomPlotAddOutOfOrder)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A million ordered points set as the series' points (with the redraw that
// follows), against adding them to an empty series.
void BM_SetMillionPoints(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  LineChart line(2, kNoise);
  line.chart->bottom_axis()->set_range(0, kPoints);
  const std::vector<double> x = keys(kPoints);
  const std::vector<double> y = curve(kPoints, kNoise);
  for (auto _ : state) line.series->set_points(x.data(), y.data(), kPoints);
}
BENCHMARK(BM_SetMillionPoints)->Unit(benchmark::kMillisecond);

void BM_QCustomPlotSetMillionPoints(benchmark::State& state) {
  constexpr int kPoints = 1'000'000;
  PeerPlot peer(2, kNoise, false);
  const std::vector<double> x = keys(kPoints);
  const std::vector<double> y = curve(kPoints, kNoise);
  const QVector<double> qx(x.begin(), x.end());
  const QVector<double> qy(y.begin(), y.end());
  for (auto _ : state) peer.plot.graph(0)->setData(qx, qy, true);
}
BENCHMARK(BM_QCustomPlotSetMillionPoints)->Unit(benchmark::kMillisecond);

// One point appended to a smooth line of a million points on a manual range.
void BM_SmoothAppendPoint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LineChart line(n, kSmooth);
  line.series->set_smooth(true);
  line.chart->bottom_axis()->set_range(0, n + 1000);
  int added = 0;
  for (auto _ : state) {
    line.series->add_point(n + added++, 0.5);
    line.chart->draw_pending_points();
  }
}
BENCHMARK(BM_SmoothAppendPoint)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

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
  constexpr int kRefill = 1000;
  LineChart line(n, kSmooth);
  line.chart->bottom_axis()->set_range(0, n + kRefill);
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = i;
  const std::vector<double> y = curve(n, kSmooth);
  int added = 0;
  for (auto _ : state) {
    line.series->add_point(n + added, 0.5);
    line.chart->draw_pending_points();
    if (++added == kRefill) {
      state.PauseTiming();
      line.series->set_points(x.data(), y.data(), n);
      added = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_AppendPoint)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Prints the table as usual and keeps each run's time for the ratios: the
// fastest run, or the median where runs are repeated (then only the
// aggregates may be reported).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      // Named as the pairs below name them, without the timing's suffix.
      std::string name = run.run_name.str();
      constexpr std::string_view kManual = "/manual_time";
      if (name.ends_with(kManual)) name.resize(name.size() - kManual.size());
      // and without a fixed iteration count.
      if (const std::size_t fixed = name.find("/iterations:"); fixed != std::string::npos) {
        name.erase(fixed, name.find('/', fixed + 1) - fixed);
      }
      const auto kept = times_.find(name);
      const double time = run.GetAdjustedRealTime();
      if (median || kept == times_.end() || time < kept->second) times_[name] = time;
    }
  }
  void print_ratios() const {
    print_pairs("Full draw of a line series / bare drawPolyline of the same points (target <= 1.5)",
                "BM_LineSeriesFullDraw", "BM_BarePolyline", {"1000", "10000", "100000", "1000000"});
    print_pairs("Whole chart redraw / QCustomPlot replot of the same points (target <= 1.0)", "BM_ChartRedraw",
                "BM_QCustomPlotReplot", {"100000", "1000000"});
    print_pairs("Whole chart redraw, warm / QCustomPlot replot without antialiasing (target <= 1.0)", "BM_ChartRedraw",
                "BM_QCustomPlotReplotAliased", {"2", "10000", "100000", "1000000"});
    print_pairs(
        "Whole chart redraw right after the points were set / QCustomPlot replot after setData, without "
        "antialiasing (target <= 1.0)",
        "BM_ChartRedrawAfterChange", "BM_QCustomPlotReplotAliasedAfterChange", {"2", "10000", "100000", "1000000"});
    print_pairs(
        "New data: set_points + the first redraw / QCustomPlot setData + replot, without antialiasing "
        "(target <= 1.0)",
        "BM_ChartNewData", "BM_QCustomPlotNewData", {"10000", "100000", "1000000"});
    print_pairs(
        "New data first drawn in a fresh process: set_points + the first redraw / QCustomPlot setData + replot, "
        "without antialiasing (target <= 1.0)",
        "BM_ChartFirstNewData", "BM_QCustomPlotFirstNewData", {"10000", "100000", "1000000"});
    print_dash_cases();
    print_pairs("Dashed line full draw, warm / the same line solid (target <= 10 for noise at 1e6)",
                "BM_DashedLineFullDraw", "BM_LineSeriesFullDraw", {"100000", "1000000"});
    print_pairs("Dashed line full draw right after the points were set / the same line solid",
                "BM_DashedLineDrawAfterChange", "BM_LineSeriesDrawAfterChange", {"100000", "1000000"});
    for (const int shape : {kSmooth, kNoise}) {
      char title[128];
      std::snprintf(title, sizeof title,
                    "1e6 points (%s) appended in batches of 100 / one add_points of 1e6 (target <= 3)",
                    kShapeNames[shape]);
      char ours[64];
      char baseline[64];
      char peer[64];
      std::snprintf(ours, sizeof ours, "BM_AddMillionPointsInBatches/%d", shape);
      std::snprintf(baseline, sizeof baseline, "BM_AddMillionPoints/%d", shape);
      std::snprintf(peer, sizeof peer, "BM_QCustomPlotAddMillionPointsInBatches/%d", shape);
      print_single_pair(title, ours, baseline, peer);
    }
    print_single_pair("add_points of 1e5 falling keys / set_points of the same (target <= 3)",
                      "BM_AddPointsOutOfOrder/100000", "BM_SetPointsOutOfOrder/100000",
                      "BM_QCustomPlotAddOutOfOrder/100000");
    print_single_pair("set_points of 1e6 ordered points / add_points of the same into an empty series (target <= 2)",
                      "BM_SetMillionPoints", "BM_AddMillionPoints/1", "BM_QCustomPlotSetMillionPoints");
    const auto smooth = times_.find("BM_SmoothAppendPoint/1000000");
    if (smooth != times_.end()) {
      std::printf("One point appended to a smooth line of 1e6 points: %.3f ms (target <= 5 ms)\n",
                  smooth->second / 1000.0);
    }
    for (const char* name : {"BM_AddMillionPoints/1", "BM_HitTestMillionPoints"}) {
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
  // Each dashed case against the same line solid, warm and after a change.
  void print_dash_cases() const {
    std::printf("\nDashed / solid, the same line and change (target <= 10):\n");
    for (int which = 0; which < kDashCases; ++which) {
      for (const int after_change : {0, 1}) {
        const auto name = [&](int dashed) {
          return "BM_DashCase/" + std::to_string(which) + "/" + std::to_string(dashed) + "/" +
                 std::to_string(after_change);
        };
        const auto dashed = times_.find(name(1));
        const auto solid = times_.find(name(0));
        if (dashed == times_.end() || solid == times_.end()) continue;
        std::printf("  %-32s %-12s %9.3f ms vs %9.3f ms  ratio %.2f\n", kDashCaseNames[which],
                    after_change ? "after change" : "warm", dashed->second, solid->second,
                    dashed->second / solid->second);
      }
    }
  }

  // The ratio of two benchmarks run with the same point counts and shapes.
  void print_pairs(const char* title, const std::string& ours, const std::string& theirs,
                   std::initializer_list<const char*> counts) const {
    std::printf("\n%s:\n", title);
    for (const int shape : {kSmooth, kNoise, kWalk}) {
      for (const char* n : counts) {
        const std::string suffix = std::string("/") + n + "/" + std::to_string(shape);
        const auto a = times_.find(ours + suffix);
        const auto b = times_.find(theirs + suffix);
        if (a == times_.end() || b == times_.end()) continue;
        std::printf("  %-6s %8s points: %10.1f us vs %10.1f us  ratio %.2f\n", kShapeNames[shape], n, a->second,
                    b->second, a->second / b->second);
      }
    }
  }

  // Ours against a baseline of the same run, with the peer's figure beside.
  void print_single_pair(const char* title, const std::string& ours, const std::string& baseline,
                         const std::string& peer) const {
    const auto a = times_.find(ours);
    const auto b = times_.find(baseline);
    if (a == times_.end() || b == times_.end()) return;
    std::printf("\n%s:\n  %.2f ms vs %.2f ms  ratio %.2f", title, a->second, b->second, a->second / b->second);
    const auto c = times_.find(peer);
    if (c != times_.end()) std::printf("  (QCustomPlot %.2f ms)", c->second);
    std::printf("\n");
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 5 && std::string_view(argv[1]) == "--first-call") {
    const bool ours = std::string_view(argv[2]) == "ours";
    const int n = std::atoi(argv[3]);
    const auto shape = static_cast<Shape>(std::atoi(argv[4]));
    const FirstCall call = ours ? chart_first_call(n, shape) : peer_first_call(n, shape);
    std::printf("%.9f %ld\n", call.seconds, call.faults);
    return 0;
  }
  std::vector<char*> arguments(argv, argv + argc);
  const auto given = [&](std::string_view flag) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [flag](const char* a) { return std::string_view(a).starts_with(flag); });
  };
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char repetitions[] = "--benchmark_repetitions=3";
  if (!given("--benchmark_enable_random_interleaving")) arguments.push_back(interleaving);
  if (!given("--benchmark_repetitions")) arguments.push_back(repetitions);
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
