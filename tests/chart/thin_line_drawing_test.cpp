// The thin line drawn onto an image's pixels against the same polylines
// drawn by QPainter: many random lines of every kind the series gives it.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPointF>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chart_test_support.h"
#include "movaris/chart/drawing.h"
#include "movaris/chart/line_geometry.h"
#include "movaris/chart/thin_line_drawing.h"

namespace mc = movaris::chart;

namespace {

using chart_test::Random;

// Vertices as " x,y x,y ..." for a failure message.
std::string described(const std::vector<QPoint>& vertices) {
  std::ostringstream text;
  for (const QPoint& p : vertices) text << ' ' << p.x() << ',' << p.y();
  return text.str();
}

// Vertices of a line: x steps on by `advance` pixels a point, y comes from `next`.
using Shape = std::function<int(Random&, int y)>;

struct ThinCase {
  std::string name;
  Shape next;
  double advance;
  mc::PolylineBuilder::Reduction reduction;
  QImage::Format format = QImage::Format_RGB32;
  // Whether the lines have long vertical segments, where a noisy line
  // spends most of its pixels.
  bool long_columns = true;
};

void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.name; }

class ThinLine : public ::testing::TestWithParam<ThinCase> {};

// Lines of 2 to 80 points, now and then broken by a point without a pixel,
// some closed, over a clip inside a larger image whose edges they cross.
TEST_P(ThinLine, PaintsThePixelsOfThePolylines) {
  const ThinCase& c = GetParam();
  constexpr int kSize = 160;
  const QRect clip(12, 9, 130, 136);
  QImage expected(kSize, kSize, c.format);
  QImage drawn(kSize, kSize, c.format);
  Random random{static_cast<std::uint32_t>(c.name.size() * 7919)};
  int differing = 0;
  int long_vertical = 0;
  for (int line = 0; line < 3000; ++line) {
    mc::PolylineBuilder builder(c.reduction, expected.rect());
    double x = -8 + random.uniform() * 60;
    int y = random.below(kSize);
    const int n = 2 + random.below(80);
    const bool closed = line % 50 == 0;
    for (int i = 0; i < n; ++i) {
      const bool gap = random.uniform() < 0.02;
      y = c.next(random, y);
      builder.add(gap ? std::nan("") : std::floor(x), y);
      x += c.advance * random.uniform() * 2;
    }
    mc::Polylines lines = builder.finish();
    if (closed && !lines.vertices.empty()) {
      lines.vertices.push_back(lines.vertices[lines.starts.back()]);
    }
    const QPen pen = mc::series_pen(0x2080FFu - static_cast<unsigned>(line), 1, 0, false);
    expected.fill(Qt::black);
    drawn.fill(Qt::black);
    {
      QPainter painter(&expected);
      painter.setClipRect(clip);
      painter.setPen(pen);
      for (std::size_t k = 0; k < lines.count(); ++k) {
        painter.drawPolyline(lines.vertices.data() + lines.begin_of(k),
                             static_cast<int>(lines.end_of(k) - lines.begin_of(k)));
      }
    }
    {
      QPainter painter(&drawn);
      painter.setClipRect(clip);
      painter.setPen(pen);
      ASSERT_TRUE(mc::draws_thin_line(painter, drawn));
      mc::draw_thin_polylines(painter, drawn, clip, lines);
    }
    if (drawn != expected && ++differing <= 3) {
      ADD_FAILURE() << "line " << line << ":" << described(lines.vertices);
    }
    for (std::size_t i = 1; i < lines.vertices.size(); ++i) {
      long_vertical += lines.vertices[i].x() == lines.vertices[i - 1].x() &&
                       std::abs(lines.vertices[i].y() - lines.vertices[i - 1].y()) >= 8;
    }
  }
  EXPECT_EQ(differing, 0);
  if (c.long_columns) {
    EXPECT_GT(long_vertical, 100) << "long vertical segments";
  }
}

std::vector<ThinCase> thin_cases() {
  const Shape jumps = [](Random& r, int) { return r.below(200) - 20; };
  const Shape steps = [](Random& r, int y) { return y + r.below(25) - 12; };
  const Shape small_steps = [](Random& r, int y) { return y + r.below(5) - 2; };
  const Shape near_edges = [](Random& r, int y) {
    return r.uniform() < 0.5 ? (r.uniform() < 0.5 ? r.below(12) : 159 - r.below(12)) : y + r.below(30) - 15;
  };
  const Shape zigzag = [](Random& r, int y) { return y < 80 ? 80 + r.below(70) : 10 + r.below(70); };
  std::vector<ThinCase> cases;
  for (const auto& [reduction, name] : {std::pair{mc::PolylineBuilder::kKeepAll, "every vertex"},
                                        std::pair{mc::PolylineBuilder::kPixelColumns, "columns"}}) {
    const std::string suffix = std::string(", ") + name;
    cases.push_back({"jumps, many per column" + suffix, jumps, 0.08, reduction});
    cases.push_back({"jumps, one per column" + suffix, jumps, 0.6, reduction});
    cases.push_back({"jumps, apart" + suffix, jumps, 4, reduction});
    cases.push_back({"steps" + suffix, steps, 0.15, reduction});
    cases.push_back({"small steps" + suffix, small_steps, 0.1, reduction, QImage::Format_RGB32,
                     reduction == mc::PolylineBuilder::kPixelColumns});
    cases.push_back({"near the edges" + suffix, near_edges, 0.2, reduction});
    cases.push_back({"zigzag" + suffix, zigzag, 0.1, reduction});
  }
  cases.push_back(
      {"jumps, premultiplied", jumps, 0.1, mc::PolylineBuilder::kPixelColumns, QImage::Format_ARGB32_Premultiplied});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, ThinLine, ::testing::ValuesIn(thin_cases()), chart_test::CaseName());

// Polylines that wander in every direction, steep and flat, with steps
// from none to long, turning back on themselves: every way one segment
// follows another. They reach off the image on every side, now and then
// far, where the stroke cuts them at its bounds; the clip lies inside the
// image or is the whole of it, so the pixels at its edges count too.
struct AnyDirectionCase {
  const char* name;
  QRect clip;
  // How often a step goes far off the image.
  double far_steps;
};

class ThinLineAnyDirection : public ::testing::TestWithParam<AnyDirectionCase> {};

TEST_P(ThinLineAnyDirection, PaintsThePixelsOfThePolylines) {
  constexpr int kSize = 120;
  const QRect clip = GetParam().clip;
  QImage expected(kSize, kSize, QImage::Format_RGB32);
  QImage drawn(kSize, kSize, QImage::Format_RGB32);
  Random random{12345};
  int differing = 0;
  for (int line = 0; line < 20000; ++line) {
    const int reach = 1 + random.below(line % 4 == 0 ? 40 : 6);
    std::vector<QPoint> vertices{QPoint(random.below(kSize + 10) - 5, random.below(kSize + 10) - 5)};
    const int n = 2 + random.below(12);
    while (static_cast<int>(vertices.size()) < n) {
      const int step_reach = random.uniform() < GetParam().far_steps ? 3000 : reach;
      const QPoint step(random.below(2 * step_reach + 1) - step_reach, random.below(2 * step_reach + 1) - step_reach);
      if (step != QPoint()) vertices.push_back(vertices.back() + step);
    }
    const QPen pen = mc::series_pen(0x40C020u + static_cast<unsigned>(line), 1, 0, false);
    expected.fill(Qt::black);
    drawn.fill(Qt::black);
    {
      QPainter painter(&expected);
      painter.setClipRect(clip);
      painter.setPen(pen);
      painter.drawPolyline(vertices.data(), static_cast<int>(vertices.size()));
    }
    {
      QPainter painter(&drawn);
      painter.setClipRect(clip);
      painter.setPen(pen);
      mc::Polylines lines;
      lines.starts.push_back(0);
      lines.vertices = vertices;
      mc::draw_thin_polylines(painter, drawn, clip, lines);
    }
    if (drawn != expected && ++differing <= 3) {
      ADD_FAILURE() << "line " << line << ":" << described(vertices);
    }
  }
  EXPECT_EQ(differing, 0);
}

const AnyDirectionCase kAnyDirectionCases[] = {
    {"clip inside", QRect(10, 7, 96, 100), 0},
    {"clip inside, far steps", QRect(10, 7, 96, 100), 0.1},
    {"whole image", QRect(0, 0, 120, 120), 0},
    {"whole image, far steps", QRect(0, 0, 120, 120), 0.1},
};

INSTANTIATE_TEST_SUITE_P(Clips, ThinLineAnyDirection, ::testing::ValuesIn(kAnyDirectionCases), chart_test::CaseName());

// Dashes drawn in one drawLines call, each placed by where the one before
// it ended: those a dasher cuts from polylines of every kind the series
// gives it (noisy columns, long near-vertical lines between columns,
// steps in every direction, lines off the image), and loose lines of any
// length down to none, with flat and round caps.
struct ThinDashCase {
  const char* name;
  // Polyline vertices, or loose lines when null.
  std::function<std::vector<QPoint>(Random&)> polyline;
  std::vector<double> pattern;
  Qt::PenCapStyle cap = Qt::RoundCap;
  QRect clip = QRect(10, 7, 96, 100);
};

void PrintTo(const ThinDashCase& c, std::ostream* os) { *os << c.name; }

class ThinDashes : public ::testing::TestWithParam<ThinDashCase> {};

TEST_P(ThinDashes, PaintThePixelsOfDrawLines) {
  const ThinDashCase& c = GetParam();
  constexpr int kSize = 120;
  QImage expected(kSize, kSize, QImage::Format_RGB32);
  QImage drawn(kSize, kSize, QImage::Format_RGB32);
  Random random{static_cast<std::uint32_t>(std::string(c.name).size() * 104729)};
  int differing = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<QLineF> dashes;
    if (c.polyline) {
      mc::Polylines lines;
      lines.starts.push_back(0);
      lines.vertices = c.polyline(random);
      mc::Dasher dasher(c.pattern);
      dashes = dasher.dashes(lines);
    } else {
      for (int i = 0, n = 1 + random.below(40); i < n; ++i) {
        const QPointF from(random.uniform() * (kSize + 8) - 4, random.uniform() * (kSize + 8) - 4);
        // Some of no length: a capped one is drawn as a point.
        const double reach = random.uniform() < 0.1   ? 0
                             : random.uniform() < 0.3 ? 0.1
                             : random.uniform() < 0.5 ? 2
                                                      : 12;
        // Many straight down a column, as a noisy line's dashes run.
        const double across = random.uniform() < 0.4 ? 0 : (random.uniform() - 0.5) * reach;
        const QPointF step(across, (random.uniform() - 0.5) * reach);
        // Now and then one going on from the end of the one before.
        const QPointF start = !dashes.empty() && random.uniform() < 0.4 ? dashes.back().p2() : from;
        dashes.emplace_back(start, start + step);
      }
    }
    QPen pen = mc::series_pen(0x2080FFu - static_cast<unsigned>(trial), 1, 0, false);
    pen.setCapStyle(c.cap);
    expected.fill(Qt::black);
    drawn.fill(Qt::black);
    {
      QPainter painter(&expected);
      painter.setClipRect(c.clip);
      painter.setPen(pen);
      painter.drawLines(dashes.data(), static_cast<int>(dashes.size()));
    }
    {
      QPainter painter(&drawn);
      painter.setClipRect(c.clip);
      painter.setPen(pen);
      ASSERT_TRUE(mc::draws_thin_line(painter, drawn));
      mc::draw_thin_lines(painter, drawn, c.clip, dashes.data(), dashes.size());
    }
    if (drawn != expected && ++differing <= 3) {
      std::ostringstream text;
      text.precision(17);
      for (const QLineF& d : dashes) text << " (" << d.x1() << ',' << d.y1() << ' ' << d.x2() << ',' << d.y2() << ')';
      ADD_FAILURE() << "trial " << trial << ":" << text.str();
    }
  }
  EXPECT_EQ(differing, 0);
}

std::vector<ThinDashCase> thin_dash_cases() {
  // Up and down a few columns, as a noisy line's straight runs go.
  const auto noisy_columns = [](Random& r) {
    std::vector<QPoint> v;
    int x = 5 + r.below(100);
    for (int i = 0, n = 2 + r.below(60); i < n; ++i) {
      if (r.uniform() < 0.2) ++x;
      v.emplace_back(x, 2 + r.below(116));
    }
    return v;
  };
  // Zig-zag far beyond the plot: near-vertical lines between columns.
  const auto steep_zigzag = [](Random& r) {
    std::vector<QPoint> v;
    double x = 4 + r.uniform() * 20;
    for (int i = 0, n = 2 + r.below(20); i < n; ++i) {
      v.emplace_back(static_cast<int>(x), i % 2 == 0 ? -3000 - r.below(500) : 3000 + r.below(500));
      x += 1 + r.uniform() * 6;
    }
    return v;
  };
  // Steps of any size in any direction, some far off the image.
  const auto any_direction = [](Random& r) {
    std::vector<QPoint> v{QPoint(r.below(130) - 5, r.below(130) - 5)};
    for (int i = 0, n = 1 + r.below(12); i < n; ++i) {
      const int reach = r.uniform() < 0.1 ? 400 : 1 + r.below(30);
      v.push_back(v.back() + QPoint(r.below(2 * reach + 1) - reach, r.below(2 * reach + 1) - reach));
    }
    return v;
  };
  const std::vector<double> dash{4, 2};
  const std::vector<double> dot{1, 2};
  const std::vector<double> dash_dot{4, 2, 1, 2};
  const std::vector<double> dash_dot_dot{4, 2, 1, 2, 1, 2};
  return {
      {"noisy columns, dash", noisy_columns, dash},
      {"noisy columns, dot", noisy_columns, dot},
      {"noisy columns, dash dot, flat", noisy_columns, dash_dot, Qt::FlatCap},
      {"steep zigzag, dash", steep_zigzag, dash},
      {"steep zigzag, dash dot dot", steep_zigzag, dash_dot_dot},
      {"steep zigzag, dot, whole image", steep_zigzag, dot, Qt::RoundCap, QRect(0, 0, 120, 120)},
      {"any direction, dash", any_direction, dash},
      {"any direction, dot, whole image", any_direction, dot, Qt::RoundCap, QRect(0, 0, 120, 120)},
      {"any direction, dash dot, flat", any_direction, dash_dot, Qt::FlatCap},
      {"loose lines", nullptr, {}},
      {"loose lines, flat", nullptr, {}, Qt::FlatCap},
      {"loose lines, whole image", nullptr, {}, Qt::RoundCap, QRect(0, 0, 120, 120)},
  };
}

INSTANTIATE_TEST_SUITE_P(Dashes, ThinDashes, ::testing::ValuesIn(thin_dash_cases()), chart_test::CaseName());

}  // namespace
