// Wide dashes drawn by the chart against QPainter stroking the same
// polyline with the dashed pen: a dash that runs through a vertex where the
// line turns is joined there as the painter joins it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "dashed_line.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/line_geometry.h"

namespace mc = movaris::chart;

namespace {

constexpr int kSize = 64;

QImage blank(double ratio) {
  QImage image(static_cast<int>(kSize * ratio), static_cast<int>(kSize * ratio), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::black);
  return image;
}

// The polyline's dashes as the chart draws them.
QImage drawn(const std::vector<QPoint>& vertices, const QPen& pen, double ratio) {
  QImage image = blank(ratio);
  QPainter painter(&image);
  mc::Polylines lines;
  lines.vertices = vertices;
  lines.starts = {0};
  mc::Dasher dasher(mc::dash_pattern_of(pen));
  mc::draw_dashes(painter, lines, dasher, pen, QRect(0, 0, kSize, kSize), std::nullopt);
  return image;
}

// The painter's own dashed stroke of the polyline.
QImage stroked(const std::vector<QPoint>& vertices, const QPen& pen, double ratio) {
  QImage image = blank(ratio);
  QPainter painter(&image);
  painter.setPen(pen);
  painter.drawPolyline(QPolygon(QList<QPoint>(vertices.begin(), vertices.end())));
  return image;
}

int differing_pixels(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  }
  return differing;
}

std::string described(const std::vector<QPoint>& vertices, int width, int style, double ratio) {
  std::ostringstream text;
  text << "pen " << width << ", style " << style << ", ratio " << ratio << ":";
  for (const QPoint& p : vertices) text << ' ' << p.x() << ',' << p.y();
  return text.str();
}

struct JoinCase {
  const char* name;
  std::vector<QPoint> vertices;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class WideDashJoin : public ::testing::TestWithParam<JoinCase> {};

// Every wide pen and pattern at both pixel ratios.
TEST_P(WideDashJoin, PaintsThePaintersDashedStroke) {
  const std::vector<QPoint>& vertices = GetParam().vertices;
  for (const double ratio : {1.0, 2.0}) {
    for (int width = 2; width <= 5; ++width) {
      for (int style = 1; style <= 4; ++style) {
        const QPen pen = mc::series_pen(0x40C0FFu, width, style, true);
        EXPECT_EQ(differing_pixels(drawn(vertices, pen, ratio), stroked(vertices, pen, ratio)), 0)
            << described(vertices, width, style, ratio);
      }
    }
  }
}

const JoinCase kJoinCases[] = {
    {"right angle", {{10, 10}, {40, 10}, {40, 50}}},
    {"sharp turn back", {{8, 30}, {50, 26}, {12, 34}}},
    {"shallow bend", {{4, 40}, {30, 32}, {60, 20}}},
    {"diagonal corners", {{5, 5}, {25, 25}, {45, 5}, {60, 20}}},
    {"zig-zag up and down columns", {{10, 5}, {12, 58}, {14, 5}, {16, 58}, {18, 5}}},
    {"short steps", {{10, 30}, {12, 33}, {13, 29}, {16, 31}, {17, 35}, {20, 30}, {22, 32}, {25, 28}}},
};

INSTANTIATE_TEST_SUITE_P(Lines, WideDashJoin, ::testing::ValuesIn(kJoinCases), chart_test::CaseName());

// Short random polylines, every kind of turn on every dash.
TEST(WideDashJoinRandom, PaintsThePaintersDashedStroke) {
  chart_test::Random random{20261214u};
  constexpr int kLines = 400;
  int failed = 0;
  int pixels = 0;
  std::string first;
  for (int line = 0; line < kLines; ++line) {
    std::vector<QPoint> vertices;
    const int n = 3 + random.below(6);
    const int step = 2 + random.below(20);
    QPoint p(4 + random.below(kSize - 8), 4 + random.below(kSize - 8));
    // The chart drops a repeated vertex, which the painter would cap.
    while (static_cast<int>(vertices.size()) < n) {
      if (vertices.empty() || vertices.back() != p) vertices.push_back(p);
      p = QPoint(std::clamp(p.x() + random.below(2 * step + 1) - step, 2, kSize - 2),
                 std::clamp(p.y() + random.below(2 * step + 1) - step, 2, kSize - 2));
    }
    const int width = 2 + random.below(4);
    const int style = 1 + random.below(4);
    const double ratio = 1 + random.below(2);
    const QPen pen = mc::series_pen(0xFF8020u, width, style, true);
    const int differing = differing_pixels(drawn(vertices, pen, ratio), stroked(vertices, pen, ratio));
    if (differing == 0) continue;
    pixels += differing;
    if (++failed == 1) first = described(vertices, width, style, ratio);
  }
  EXPECT_EQ(failed, 0) << "of " << kLines << " lines, " << pixels << " pixels; first " << first;
}

}  // namespace
