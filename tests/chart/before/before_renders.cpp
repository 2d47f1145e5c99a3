// The "before" renders: the deep zoom, the crowded X labels and the chart on
// a screen scaled by 2, drawn by the chart as it was before its long-series
// and extremes work. make_before_renders.sh builds this against that older
// chart; the tests draw the same scenes with today's chart.
// Usage: before_renders <deep-zoom|crowded-labels|high-dpi> <output.png>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <vector>

#include "movaris/chart/chart_window.h"

namespace mc = movaris::chart;

namespace {

constexpr mc::COLORREF kRed = 0x0000FF;
constexpr mc::COLORREF kWhite = 0xFFFFFF;

void show(mc::CChartWindow& chart, int width, int height) {
  chart.resize(width, height);
  chart.show();
  QApplication::processEvents();
}

// y = 2x seen through a window a ten-thousandth of a unit wide.
QImage deep_zoom() {
  mc::CChartWindow chart;
  chart.background_colour = kWhite;
  show(chart, 400, 300);
  chart.enable_redraw(false);
  chart.add_standard_axis(mc::kBottomAxis)->set_range(2, 2.0001);
  chart.add_standard_axis(mc::kLeftAxis)->set_range(4, 4.0002);
  mc::CChartLineSerie* line = chart.add_line_series(false, false);
  line->set_colour(kRed);
  std::vector<double> xs;
  std::vector<double> ys;
  for (int x = 0; x <= 10; ++x) {
    xs.push_back(x);
    ys.push_back(2.0 * x);
  }
  line->set_points(xs.data(), ys.data(), static_cast<unsigned>(xs.size()));
  chart.enable_redraw(true);
  return chart.memory_dc()->copy();
}

// A ramp capture of 2750 samples 5.9375 ms apart on a chart 560 pixels wide.
QImage crowded_labels() {
  mc::CChartWindow chart;
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  show(chart, 560, 300);
  chart.enable_redraw(false);
  mc::CChartStandardAxis* bottom = chart.add_standard_axis(mc::kBottomAxis);
  mc::CChartStandardAxis* left = chart.add_standard_axis(mc::kLeftAxis);
  bottom->set_text_colour(kWhite);
  left->set_text_colour(kWhite);
  mc::CChartLineSerie* ramp = chart.add_line_series(false, false);
  std::vector<double> xs(2750);
  std::vector<double> ys(2750);
  for (int i = 0; i < 2750; ++i) {
    xs[i] = i * 5.9375;
    ys[i] = i < 1375 ? i / 137.5 : (2750 - i) / 137.5;
  }
  ramp->set_points(xs.data(), ys.data(), 2750);
  bottom->set_auto_range(true);
  left->set_auto_range(true);
  chart.enable_redraw(true);
  return chart.memory_dc()->copy();
}

// Tracking curves with a title, on a screen scaled by 2, as shown.
QImage high_dpi() {
  mc::CChartWindow chart;
  chart.background_colour = 0x000000;
  chart.edge_type = 0;
  show(chart, 380, 240);
  chart.enable_redraw(false);
  chart.title->add_line("Tracking curves");
  chart.title->set_colour(kWhite);
  for (const int position : {mc::kBottomAxis, mc::kLeftAxis}) {
    mc::CChartAxis* axis = chart.add_standard_axis(position);
    axis->set_axis_colour(kWhite);
    axis->set_text_colour(kWhite);
    axis->set_auto_range(true);
  }
  mc::CChartLineSerie* speed = chart.add_line_series(false, false);
  std::vector<double> xs(2750);
  std::vector<double> ys(2750);
  for (int i = 0; i < 2750; ++i) {
    const double t = i / 2750.0;
    xs[i] = i * 0.25;
    ys[i] = t < 0.25 ? 40 * t : (t < 0.75 ? 10 : 40 * (1 - t));
  }
  speed->add_points(xs.data(), ys.data(), 2750);
  chart.enable_redraw(true);
  return chart.grab().toImage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <deep-zoom|crowded-labels|high-dpi> <output.png>\n", argv[0]);
    return 2;
  }
  const bool scaled = std::strcmp(argv[1], "high-dpi") == 0;
  if (scaled) qputenv("QT_SCALE_FACTOR", "2");  // before the application starts
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QImage image;
  if (scaled) {
    image = high_dpi();
  } else if (std::strcmp(argv[1], "deep-zoom") == 0) {
    image = deep_zoom();
  } else if (std::strcmp(argv[1], "crowded-labels") == 0) {
    image = crowded_labels();
  } else {
    std::fprintf(stderr, "unknown render: %s\n", argv[1]);
    return 2;
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
