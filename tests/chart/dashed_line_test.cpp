// Wide dashes drawn by the chart against QPainter stroking the same
// polyline with the dashed pen: a dash that runs through a vertex where the
// line turns is joined there as the painter joins it. The raster engine
// draws a lone wide line with a line rasteriser of its own, and a stroke's
// outline with another, which may place an edge pixel of the same line
// apart: the drawings may differ where the two do for the dashes' pieces.
// At the inside of a sharp turn the painter's stroke may leave out pixels
// of a piece, which the chart paints.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygon>
#include <algorithm>
#include <cstddef>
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
const QRgb kBlack = qRgb(0, 0, 0);

QImage blank(double ratio) {
  QImage image(static_cast<int>(kSize * ratio), static_cast<int>(kSize * ratio), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::black);
  return image;
}

mc::Polylines one_polyline(const std::vector<QPoint>& vertices) {
  mc::Polylines lines;
  lines.vertices = vertices;
  lines.starts = {0};
  return lines;
}

// The polyline's dashes as the chart draws them.
QImage drawn(const std::vector<QPoint>& vertices, const QPen& pen, double ratio) {
  QImage image = blank(ratio);
  QPainter painter(&image);
  mc::Dasher dasher(mc::dash_pattern_of(pen));
  mc::draw_dashes(painter, one_polyline(vertices), dasher, pen, QRect(0, 0, kSize, kSize), std::nullopt);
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

// The pixels in which the chart's drawing differs from the painter's dashed
// stroke, less those in which the raster engine's two ways of drawing the
// dashes' pieces, as lone lines and as outlines, differ.
int differing_pixels(const std::vector<QPoint>& vertices, const QPen& pen, double ratio) {
  const std::vector<QLineF> pieces = mc::Dasher(mc::dash_pattern_of(pen)).dashes(one_polyline(vertices));
  QPen solid = pen;
  solid.setStyle(Qt::SolidLine);
  QImage as_lines = blank(ratio);
  QImage as_outlines = blank(ratio);
  {
    QPainter painter(&as_lines);
    painter.setPen(solid);
    painter.drawLines(pieces.data(), static_cast<int>(pieces.size()));
  }
  {
    QPainter painter(&as_outlines);
    painter.setPen(solid);
    for (const QLineF& piece : pieces) {
      const QPointF ends[] = {piece.p1(), piece.p2()};
      painter.drawPolyline(ends, 2);
    }
  }
  const QImage ours = drawn(vertices, pen, ratio);
  const QImage expected = stroked(vertices, pen, ratio);
  int differing = 0;
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) {
      const bool lit = ours.pixel(x, y) != kBlack;
      if (lit == (expected.pixel(x, y) != kBlack) || as_lines.pixel(x, y) != as_outlines.pixel(x, y)) continue;
      // The pieces paint it either way, where the painter's stroke may cut
      // across a piece at the inside of a sharp turn.
      if (lit && as_lines.pixel(x, y) != kBlack) continue;
      ++differing;
    }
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
        EXPECT_EQ(differing_pixels(vertices, pen, ratio), 0) << described(vertices, width, style, ratio);
      }
    }
  }
}

const JoinCase kJoinCases[] = {
    {"straight", {{4, 40}, {60, 20}}},
    {"right angle", {{10, 10}, {40, 10}, {40, 50}}},
    {"sharp turn back", {{8, 30}, {50, 26}, {12, 34}}},
    {"shallow bend", {{4, 40}, {30, 32}, {60, 20}}},
    {"diagonal corners", {{5, 5}, {25, 25}, {45, 5}, {60, 20}}},
    {"zig-zag up and down columns", {{10, 5}, {12, 58}, {14, 5}, {16, 58}, {18, 5}}},
    {"corners of columns", {{10, 8}, {10, 40}, {30, 40}, {30, 10}, {45, 25}, {45, 55}}},
    {"short steps", {{10, 30}, {12, 33}, {13, 29}, {16, 31}, {17, 35}, {20, 30}, {22, 32}, {25, 28}}},
};

INSTANTIATE_TEST_SUITE_P(Lines, WideDashJoin, ::testing::ValuesIn(kJoinCases), chart_test::CaseName());

// Short random polylines, every kind of turn on every dash. None turns
// straight back: there the stroker's outline of the turn depends on the
// lengths of the pieces around it, not on the turn alone.
TEST(WideDashJoinRandom, PaintsThePaintersDashedStroke) {
  chart_test::Random random{20261214u};
  constexpr int kLines = 400;
  int failed = 0;
  int pixels = 0;
  std::string first;
  for (int line = 0; line < kLines; ++line) {
    std::vector<QPoint> vertices;
    const int width = 2 + random.below(4);
    const int n = 3 + random.below(6);
    const int step = 2 + random.below(20);
    QPoint p(4 + random.below(kSize - 8), 4 + random.below(kSize - 8));
    // The chart drops a repeated vertex, which the painter would cap.
    while (static_cast<int>(vertices.size()) < n) {
      const QPoint step_before = vertices.size() >= 2 ? vertices.back() - vertices.end()[-2] : QPoint();
      const QPoint step_now = p - (vertices.empty() ? p : vertices.back());
      const bool back = step_before.x() * step_now.y() == step_before.y() * step_now.x() &&
                        QPoint::dotProduct(step_before, step_now) < 0;
      if (vertices.empty() || (step_now != QPoint() && !back)) vertices.push_back(p);
      p = QPoint(std::clamp(p.x() + random.below(2 * step + 1) - step, 2, kSize - 2),
                 std::clamp(p.y() + random.below(2 * step + 1) - step, 2, kSize - 2));
    }
    const int style = 1 + random.below(4);
    const double ratio = 1 + random.below(2);
    const QPen pen = mc::series_pen(0xFF8020u, width, style, true);
    const int differing = differing_pixels(vertices, pen, ratio);
    if (differing == 0) continue;
    pixels += differing;
    if (++failed == 1) first = described(vertices, width, style, ratio);
  }
  EXPECT_EQ(failed, 0) << "of " << kLines << " lines, " << pixels << " pixels; first " << first;
}

}  // namespace
