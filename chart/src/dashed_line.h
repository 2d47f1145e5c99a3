// A line series' polylines drawn as dashes: the pieces of the pattern a
// dashed pen leaves on, each drawn with the pen made solid. The pattern goes
// on from one drawing to the next, so appended segments continue the dashes
// where the last drawing left them. A full redraw keeps what it drew: the
// dashes, or onto a plain image the pixels they painted (a noisy line has
// millions of short dashes), and draws them again while the polylines, the
// pattern and the image stay the same. Appended dashes are drawn in one
// stroke with the last dashes drawn before them, as in one drawing.
#pragma once

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "movaris/chart/line_geometry.h"
#include "movaris/chart/painted_runs.h"

namespace movaris::chart {

// The pattern of a series pen in pixels; empty for a solid pen or none.
std::vector<double> dash_pattern_of(const QPen& pen);

// Where the dashes of a thin line drawn straight onto an image's pixels may
// leave out those down a pixel column that its other dashes paint over:
// the clip's part of the image. Nothing for a wide, translucent or
// antialiased pen, or without a plain image.
std::optional<QRect> dash_coverage_area(const QPainter& painter, const QImage* plain_image, const QPen& pen,
                                        const QRect& clip);

// Draws the dashes of the polylines that reach into `clip`, the painter's
// clip rectangle, the pattern going on from where the dasher stands; with a
// coverage area, less those that change no pixel.
void draw_dashes(QPainter& painter, const Polylines& lines, Dasher& dasher, const QPen& pen, const QRect& clip,
                 const std::optional<QRect>& coverage_area);

// The last dashes of a drawing from the last place where one starts apart
// from the dash before it: the raster engine places a dash's first pixel by
// where the dash before it in the same stroke ended, so dashes that go on
// from these are drawn in one stroke with them. Where no such place comes
// within kMost dashes, the last kSettle are kept.
class StrokeTail {
 public:
  void note(const QLineF* dashes, std::size_t n);
  void clear() { dashes_.clear(); }
  const std::vector<QLineF>& dashes() const { return dashes_; }

  static constexpr std::size_t kMost = 256;
  static constexpr std::size_t kSettle = 32;

 private:
  std::vector<QLineF> dashes_;
};

class DashedLine {
 public:
  // Starts the pattern afresh.
  void restart(std::vector<double> pattern) {
    dasher_ = Dasher(std::move(pattern));
    tail_.clear();
  }
  const std::vector<double>& pattern() const { return dasher_.pattern(); }

  // Appended segments: their dashes go on where the last drawing left the pattern.
  void draw_next(QPainter& painter, const Polylines& lines, const QPen& pen, const QRect& clip,
                 const std::optional<QRect>& coverage_area);
  // A full redraw from where restart() left the pattern. `lines_generation`
  // names the polylines (KeptPolylines::generation); `line_image` is the
  // painter's plain target or null, `clip` its clip rectangle.
  void draw_again(QPainter& painter, const Polylines& lines, std::uint64_t lines_generation, const QPen& pen,
                  QImage* line_image, const QRect& clip);

 private:
  // What the kept dashes were drawn from.
  struct Source {
    std::uint64_t lines_generation = 0;
    std::vector<double> pattern;
    QRect clip;
    std::optional<QRect> coverage_area;
    QSize image_size;
    QImage::Format image_format = QImage::Format_Invalid;
    bool operator==(const Source&) const = default;
  };

  // Dashes kept for the next redraw, at most one per pixel of the clip (or
  // Dasher::kMostHeld): more are drawn and let go.
  static std::size_t most_kept(const QRect& clip);

  Dasher dasher_;
  std::optional<Source> kept_;
  std::vector<QLineF> kept_dashes_;
  std::optional<PaintedRuns> kept_pixels_;
  // The pattern as the kept dashes left it, and their tail.
  Dasher dasher_after_kept_;
  StrokeTail tail_after_kept_;
  // The last dashes drawn.
  StrokeTail tail_;
};

}  // namespace movaris::chart
