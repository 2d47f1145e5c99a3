#include "movaris/chart/thin_line_drawing.h"

#include <QLineF>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "vector_state.h"

namespace movaris::chart {

namespace {

// The raster engine's one-pixel stroke of a polyline whose vertices are
// whole pixels: in 26.6 fixed point, each segment walks
// its major axis a pixel at a time and steps the minor one in 16.16; a
// capped end reaches half a pixel further; and each segment adjusts its
// first pixel by the last pixel and the direction of the segment before
// it, so that no pixel is painted twice and none goes missing at a turn.
class Stroke {
 public:
  Stroke(QImage& image, const QRect& clip, QRgb colour)
      : device_(image.rect()),
        clip_(clip & image.rect()),
        pixels_(reinterpret_cast<QRgb*>(image.bits())),
        stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
        colour_(colour) {}

  // With `end`, the last segment notes what continuing needs; after
  // `goes_on`, the first segment is a middle one that follows the end.
  void polyline(const QPoint* v, std::size_t n, bool caps, ThinLineEnd* end = nullptr,
                const ThinLineEnd* goes_on = nullptr) {
    last_ = {INT_MIN, INT_MIN};
    last_direction_ = kNoDirection;
    last_axis_aligned_ = false;
    if (goes_on != nullptr) {
      last_ = goes_on->last_pixel;
      last_direction_ = goes_on->last_direction;
      last_axis_aligned_ = goes_on->last_axis_aligned;
    }
    for (std::size_t i = 1; i < n; ++i) {
      int ends = 0;
      const bool capped_start = caps && i == 1 && (goes_on == nullptr || goes_on->capped_start);
      if (capped_start) ends |= kCapBegin;
      if (caps && i + 1 == n) ends |= kCapEnd;
      if (end != nullptr && i + 1 == n) {
        end->start = goes_on != nullptr ? goes_on->start : v[0];
        end->from = v[i - 1];
        end->to = v[i];
        end->capped_start = capped_start;
        end->last_pixel = last_;
        end->last_direction = last_direction_;
        end->last_axis_aligned = last_axis_aligned_;
        end->painted_over.clear();
        painted_over_ = &end->painted_over;
      }
      segment(v[i - 1], v[i], ends);
      painted_over_ = nullptr;
    }
  }

  // The next line of one drawLines stroke. Unlike a polyline's segment,
  // it starts without a last pixel; only the way the line before it went
  // carries over (a turn back caps a flat-capped line's start).
  void line(const QLineF& line, bool caps) {
    last_ = {INT_MIN, INT_MIN};
    // QPointF's == is fuzzy: asked only of ends that lie that close.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * (1 + std::abs(a)); };
    if (near(line.x1(), line.x2()) && near(line.y1(), line.y2()) && line.p1() == line.p2()) {
      // A line of no length is drawn as a point, whatever its caps; the
      // stroke's way stays.
      point(line.p1());
      return;
    }
    const int ends = caps ? kCapBegin | kCapEnd : 0;
    if (within_bounds(line.p1()) && within_bounds(line.p2())) {
      const int x1 = to_fixed(line.x1());
      const int y1 = to_fixed(line.y1());
      const int y2 = to_fixed(line.y2());
      // Most dashes of a noisy line run straight down a column.
      if (x1 == to_fixed(line.x2()) && y1 != y2) {
        vertical_line(x1, y1, y2, ends);
      } else {
        fixed_segment(x1, y1, to_fixed(line.x2()), y2, ends);
      }
      return;
    }
    clipped_segment(line.x1(), line.y1(), line.x2(), line.y2(), ends);
  }

  // A line straight down a column, as walk<true> strokes it with no last
  // pixel: the same rows without its steps across.
  void vertical_line(int x, int y1, int y2, int caps) {
    Direction direction = kTopToBottom;
    const bool swapped = y1 > y2;
    if (swapped) {
      std::swap(y1, y2);
      caps = swap_caps(caps);
      direction = kBottomToTop;
    }
    if ((last_direction_ ^ kVertical) == direction) caps |= swapped ? kCapEnd : kCapBegin;
    if (caps & kCapBegin) y1 -= 32;
    if (caps & kCapEnd) y2 += 32;
    const int at = (y1 + 32) >> 6;
    const int stop = (y2 + 32) >> 6;
    if (at == stop) return;
    last_direction_ = direction;
    last_axis_aligned_ = true;
    const int column = x >> 6;
    last_ = QPoint(column, swapped ? at : stop - 1);
    if (column < clip_.left() || column > clip_.right()) return;
    const int bottom = std::min(stop - 1, clip_.bottom());
    int row = std::max(at, clip_.top());
    for (QRgb* pixel = pixels_ + row * stride_ + column; row <= bottom; ++row, pixel += stride_) *pixel = colour_;
  }

  void point(QPointF p) {
    const int x = static_cast<int>(std::lround(p.x()));
    const int y = static_cast<int>(std::lround(p.y()));
    if (clip_.contains(x, y)) pixels_[y * stride_ + x] = colour_;
  }

  // Gives back the pixels an end's segment painted over.
  void take_back(const ThinLineEnd& end) {
    for (auto it = end.painted_over.rbegin(); it != end.painted_over.rend(); ++it) pixels_[it->first] = it->second;
  }

 private:
  enum Direction { kNoDirection = 0, kTopToBottom = 1, kBottomToTop = 2, kLeftToRight = 4, kRightToLeft = 8 };
  static constexpr int kVertical = kTopToBottom | kBottomToTop;
  static constexpr int kHorizontal = kLeftToRight | kRightToLeft;
  static constexpr int kCapBegin = 1;
  static constexpr int kCapEnd = 2;
  struct Pixel {
    int major;
    int minor;
  };

  static int swap_caps(int caps) { return ((caps & kCapBegin) << 1) | ((caps & kCapEnd) >> 1); }

  // 26.6 fixed point as the stroke takes it: cut toward zero.
  static int to_fixed(double v) { return static_cast<int>(v * 64); }

  void segment(QPoint from, QPoint to, int caps) {
    if (within_bounds(from) && within_bounds(to)) {
      fixed_segment(from.x() * 64, from.y() * 64, to.x() * 64, to.y() * 64, caps);
      return;
    }
    clipped_segment(from.x(), from.y(), to.x(), to.y(), caps);
  }

  // A segment with an end beyond the stroke's bounds, cut to them first.
  void clipped_segment(double x1, double y1, double x2, double y2, int caps) {
    if (!clip_to_bounds(x1, y1, x2, y2)) return;
    fixed_segment(to_fixed(x1), to_fixed(y1), to_fixed(x2), to_fixed(y2), caps);
  }

  // The stroke's bounds: a pixel beyond the device on either side.
  template <class Point>
  bool within_bounds(Point p) const {
    return p.x() >= -1 && p.x() <= device_.width() + 1 && p.y() >= -1 && p.y() <= device_.height() + 1;
  }

  // Cuts a segment at the bounds in floating point, each end along x and
  // then along y, as the stroke does; false where nothing of it is left. A
  // cut end leaves the next segment without a pixel to adjust its start by.
  bool clip_to_bounds(double& x1, double& y1, double& x2, double& y2) {
    const double low_x = -1;
    const double high_x = device_.width() + 1;
    const double low_y = -1;
    const double high_y = device_.height() + 1;
    const auto cut_start = [](double& a1, double& b1, double a2, double b2, double at) {
      b1 += (b2 - b1) / (a2 - a1) * (at - a1);
      a1 = at;
    };
    const auto cut_end = [](double a1, double b1, double& a2, double& b2, double at) {
      b2 += (b2 - b1) / (a2 - a1) * (at - a2);
      a2 = at;
    };
    // Along a, with b following; false where the segment lies wholly beyond.
    const auto cut_along = [&](double& a1, double& b1, double& a2, double& b2, double low, double high) {
      if (a1 < low) {
        if (a2 <= low) return false;
        cut_start(a1, b1, a2, b2, low);
      } else if (a1 > high) {
        if (a2 >= high) return false;
        cut_start(a1, b1, a2, b2, high);
      }
      if (a2 < low) {
        last_.setX(INT_MIN);
        cut_end(a1, b1, a2, b2, low);
      } else if (a2 > high) {
        last_.setX(INT_MIN);
        cut_end(a1, b1, a2, b2, high);
      }
      return true;
    };
    const bool kept = cut_along(x1, y1, x2, y2, low_x, high_x) && cut_along(y1, x1, y2, x2, low_y, high_y);
    if (!kept) last_.setX(INT_MIN);
    return kept;
  }

  // A segment between points in 26.6 fixed point.
  void fixed_segment(int x1, int y1, int x2, int y2, int caps) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    if (dx < dy) {
      walk<true>(x1, y1, x2, y2, caps);
    } else if (dx != 0) {
      walk<false>(y1, x1, y2, x2, caps);
    }
  }

  // Walks the major axis (y for a steep segment, else x) from major1 to
  // major2; the coordinates are 26.6 fixed point.
  template <bool kSteep>
  void walk(int minor1, int major1, int minor2, int major2, int caps) {
    // The last pixel as (major, minor).
    Pixel last = kSteep ? Pixel{last_.y(), last_.x()} : Pixel{last_.x(), last_.y()};
    const bool had_last = last_.x() != INT_MIN;
    Direction direction = kSteep ? kTopToBottom : kLeftToRight;
    bool swapped = false;
    if (major1 > major2) {
      swapped = true;
      std::swap(major1, major2);
      std::swap(minor1, minor2);
      caps = swap_caps(caps);
      direction = kSteep ? kBottomToTop : kRightToLeft;
    }
    // Most segments of a reduced line run straight down a column: no division for them.
    const std::int64_t increment = minor2 == minor1 ? 0 : std::int64_t{minor2 - minor1} * (1 << 16) / (major2 - major1);
    std::int64_t minor = std::int64_t{minor1} * (1 << 10);
    if ((last_direction_ ^ (kSteep ? kVertical : kHorizontal)) == direction) caps |= swapped ? kCapEnd : kCapBegin;
    if (caps & kCapBegin) {
      major1 -= 32;
      minor -= increment >> 1;
    }
    if (caps & kCapEnd) major2 += 32;
    int at = (major1 + 32) >> 6;
    int stop = (major2 + 32) >> 6;
    const int round = increment > 0 ? 32 : 0;
    // Asked of the row alone: a cut end forgets only the column.
    if ((caps & kCapBegin) && last.major == at + 1) ++at;
    if (at != stop) {
      minor += (std::int64_t{at} * (1 << 6) + round - major1) * increment >> 6;
      Pixel first{at, static_cast<int>(minor >> 16)};
      Pixel final_pixel{stop - 1, static_cast<int>((minor + (stop - at - 1) * increment) >> 16)};
      if (swapped) std::swap(first, final_pixel);
      const bool axis_aligned = std::abs(increment) < (1 << 14);
      if (had_last) {
        const int major_gap = std::abs(last.major - first.major);
        const int minor_gap = std::abs(last.minor - first.minor);
        if (first.major == last.major && first.minor == last.minor) {
          // The pixel the segment before ended on.
          if (swapped) {
            --stop;
          } else {
            ++at;
            minor += increment;
          }
        } else if (last_direction_ != direction &&
                   ((axis_aligned && last_axis_aligned_ && last.minor != first.minor && last.major != first.major) ||
                    minor_gap > 1 || major_gap > 1)) {
          // A pixel that would go missing at the turn.
          if (swapped) {
            ++stop;
          } else {
            --at;
            minor -= increment;
          }
        } else if (last_direction_ == direction && (kSteep ? minor_gap : major_gap) <= 1 &&
                   (kSteep ? major_gap : minor_gap) > 1) {
          // Close across, far along (x and y as they are, whichever is major).
          minor += increment >> 1;
          final_pixel.minor = static_cast<int>(swapped ? minor >> 16 : (minor + (stop - at - 1) * increment) >> 16);
        }
      }
      last_direction_ = direction;
      last_axis_aligned_ = axis_aligned;
      paint_run<kSteep>(at, std::max(stop, at + 1), minor, increment);
      last_ = kSteep ? QPoint(final_pixel.minor, final_pixel.major) : QPoint(final_pixel.major, final_pixel.minor);
    }
  }

  // Paints the pixels (major, minor >> 16) for major from `at` up to `end`,
  // minor going on by `increment`, those inside the clip. Along, the run is
  // cut to the clip first; across, a pixel outside goes to a spare. The
  // loop then has no branch but its own, so its speed does not hang on
  // where the linker happens to place it.
  template <bool kSteep>
  void paint_run(int at, int end, std::int64_t minor, std::int64_t increment) {
    const int major_low = kSteep ? clip_.top() : clip_.left();
    const int major_high = kSteep ? clip_.bottom() : clip_.right();
    const int minor_low = kSteep ? clip_.left() : clip_.top();
    const int minor_high = kSteep ? clip_.right() : clip_.bottom();
    if (minor_high < minor_low) return;
    if (at < major_low) {
      minor += std::int64_t{major_low - at} * increment;
      at = major_low;
    }
    end = std::min(end, major_high + 1);
    const auto minor_span = static_cast<unsigned>(minor_high - minor_low);
    const qsizetype major_step = kSteep ? stride_ : 1;
    const qsizetype minor_step = kSteep ? 1 : stride_;
    QRgb* const pixels = pixels_;
    const QRgb colour = colour_;
    QRgb spare;
    if (painted_over_ != nullptr) {
      for (; at < end; ++at, minor += increment) {
        const int across = static_cast<int>(minor >> 16);
        if (static_cast<unsigned>(across - minor_low) > minor_span) continue;
        const qsizetype index = at * major_step + across * minor_step;
        painted_over_->emplace_back(index, pixels[index]);
        pixels[index] = colour;
      }
      return;
    }
    for (; at < end; ++at, minor += increment) {
      const int across = static_cast<int>(minor >> 16);
      const qsizetype index = at * major_step + across * minor_step;
      *(static_cast<unsigned>(across - minor_low) <= minor_span ? pixels + index : &spare) = colour;
    }
  }

  QRect device_;
  QRect clip_;
  QRgb* pixels_;
  qsizetype stride_;
  QRgb colour_;
  QPoint last_{INT_MIN, INT_MIN};
  int last_direction_ = kNoDirection;
  bool last_axis_aligned_ = false;
  std::vector<std::pair<qsizetype, QRgb>>* painted_over_ = nullptr;
};

}  // namespace

bool draws_thin_line(const QPainter& painter, const QImage& image) {
  return draws_thin_line(painter, painter.pen(), image);
}

bool draws_thin_line(const QPainter& painter, const QPen& pen, const QImage& image) {
  const QImage::Format format = image.format();
  return pen.style() == Qt::SolidLine && pen.widthF() <= 1 && pen.brush().style() == Qt::SolidPattern &&
         pen.color().alpha() == 255 && !painter.testRenderHint(QPainter::Antialiasing) &&
         painter.deviceTransform().type() == QTransform::TxNone &&
         (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied);
}

void draw_thin_polylines(QPainter& painter, QImage& image, const QRect& clip, const Polylines& lines,
                         std::optional<ThinLineEnd>* end) {
  clear_upper_vector_state();
  const QRgb colour = painter.pen().color().rgba();
  Stroke stroke(image, clip, colour);
  // Goes on from the end only on what it was drawn on, from its last vertex.
  std::optional<ThinLineEnd> before;
  if (end != nullptr) before.swap(*end);
  if (before && (before->bits != image.constBits() || before->size != image.size() || before->clip != clip ||
                 before->colour != colour || lines.count() == 0 || lines.has_cut(0) ||
                 lines.vertices[lines.begin_of(0)] != before->to)) {
    before.reset();
  }
  ThinLineEnd last;
  bool noted = false;
  const bool caps = painter.pen().capStyle() != Qt::FlatCap;
  for (std::size_t k = 0; k < lines.count(); ++k) {
    const QPoint* v = lines.vertices.data() + lines.begin_of(k);
    const std::size_t n = lines.end_of(k) - lines.begin_of(k);
    ThinLineEnd* note = end != nullptr && k + 1 == lines.count() ? &last : nullptr;
    // The end's segment taken back and drawn again, then on, as one
    // polyline with the one drawn before; unless the whole is closed.
    if (k == 0 && before && before->start != v[n - 1]) {
      std::vector<QPoint> on{before->from};
      on.insert(on.end(), v, v + n);
      stroke.take_back(*before);
      stroke.polyline(on.data(), on.size(), caps, note, &*before);
      noted = note != nullptr;
      continue;
    }
    // Cut polylines lie between pixels, and the stroke strokes a closed
    // polyline from its last segment without caps: those it draws itself.
    if (lines.has_cut(k)) {
      const std::vector<QPointF> exact = lines.exact(k);
      painter.drawPolyline(exact.data(), static_cast<int>(exact.size()));
    } else if (n < 2 || v[0] == v[n - 1]) {
      painter.drawPolyline(v, static_cast<int>(n));
    } else {
      stroke.polyline(v, n, caps, note);
      noted = note != nullptr;
    }
  }
  if (!noted) return;
  last.bits = image.constBits();
  last.size = image.size();
  last.clip = clip;
  last.colour = colour;
  *end = std::move(last);
}

void draw_thin_lines(QPainter& painter, QImage& image, const QRect& clip, const QLineF* lines, std::size_t n) {
  clear_upper_vector_state();
  Stroke stroke(image, clip, painter.pen().color().rgba());
  const bool caps = painter.pen().capStyle() != Qt::FlatCap;
  for (std::size_t i = 0; i < n; ++i) stroke.line(lines[i], caps);
}

}  // namespace movaris::chart
