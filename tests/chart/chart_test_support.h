// Helpers for the chart tests: the Qt application, text extents that do not
// depend on fonts, a chart that counts its full redraws, pixel access.
#pragma once

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <cctype>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "movaris/chart/chart_window.h"

namespace movaris::chart {
// Rectangles in test failures.
inline void PrintTo(const ChartRect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace movaris::chart

namespace chart_test {

// The same pseudo-random numbers on every run and machine.
struct Random {
  std::uint32_t state;
  // In [0, 1).
  double uniform() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
  }
  // In [0, n).
  int below(int n) { return static_cast<int>(uniform() * n); }
};

// Every character is 6 x 12 pixels unless a text has an extent of its own.
class FixedExtents : public movaris::chart::TextMeasurer {
 public:
  explicit FixedExtents(std::map<std::string, QSize> extents = {}) : extents_(std::move(extents)) {}
  QSize text_extent(const QFont& font, const std::string& text) const override;

 private:
  std::map<std::string, QSize> extents_;
};

// A chart whose full redraws can be counted.
class CountingChart : public movaris::chart::CChartWindow {
 public:
  void draw_chart(QPainter& painter, movaris::chart::ChartRect area) override {
    ++full_redraws;
    CChartWindow::draw_chart(painter, area);
  }
  int full_redraws = 0;
};

// A shown chart of the given size with fixed text extents.
void show_chart(movaris::chart::CChartWindow& chart, int width, int height, std::map<std::string, QSize> extents = {});

movaris::chart::COLORREF pixel(const QImage& image, int x, int y);

// Names of parameterised cases: the case's `name` with every character
// that GoogleTest does not allow in a name replaced by '_'.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char ch : std::string_view(info.param.name))
      name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
  }
};

// Saves a render for people to look at under MOVARIS_SCREENSHOT_DIR.
void save_screenshot(const QImage& image, const std::string& name);

// True when every channel of the two colours differs by at most `tolerance`
// (gradients and smoothed edges).
bool colour_close(movaris::chart::COLORREF a, movaris::chart::COLORREF b, int tolerance = 24);

// True when a pixel within `radius` of (x, y) has the colour.
bool colour_near(const QImage& image, QPoint at, movaris::chart::COLORREF colour, int radius = 1);

}  // namespace chart_test
