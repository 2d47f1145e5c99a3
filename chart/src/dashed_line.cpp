#include "dashed_line.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "column_coverage.h"
#include "movaris/chart/thin_line_drawing.h"
#include "vector_state.h"

namespace movaris::chart {

namespace {

// Hands out the dashes of the polylines that reach into the clip a batch
// at a time.
void give_dashes(const Polylines& lines, Dasher& dasher, const QPen& pen, const QRect& clip,
                 const std::optional<QRect>& coverage_area, const Dasher::DashBatch& batch) {
  // A dash's caps and width reach this far beyond its line.
  const double reach = std::ceil(std::max(pen.widthF(), 1.0) / 2) + 2;
  dasher.show_only(QRectF(clip).adjusted(-reach, -reach, reach, reach));
  std::optional<ColumnCoverage> coverage;
  if (coverage_area) coverage.emplace(*coverage_area, pen.capStyle() == Qt::FlatCap);
  dasher.dashes(lines, coverage ? &*coverage : nullptr, batch);
}

// A wide dash that runs through a vertex where the line turns comes as two
// pieces, which the painter's dashed stroke joins there. Each such pair is
// stroked once more as one polyline with the pen's join, so that a dash
// split at the vertex between a drawing and the next append, whose stroke
// goes on from the last dashes drawn, is joined as in one drawing. Each pair
// is a stroke of its own: around a sharp turn between short pieces the
// stroker's outline winds back over itself, so pairs stroked together may
// paint less than apart, and appends group them otherwise than the full
// redraw. A piece down a column is taken only a pixel from the vertex: the
// full redraw merges a straight run down a column that appends drew in
// parts, and no vertex lies nearer. A dash that goes straight on needs no
// join; one that turns straight back is left as it is: there the stroker's
// outline depends on the lengths of the pieces, not on the turn alone, and
// a noisy line turns straight back up and down its columns all the time.
void paint_joins(QPainter& painter, const QLineF* dashes, std::size_t n) {
  const auto turns = [](const QLineF& before, const QLineF& dash) {
    if (dash.p1() != before.p2()) return false;
    const double cross = before.dx() * dash.dy() - before.dy() * dash.dx();
    const double dot = before.dx() * dash.dx() + before.dy() * dash.dy();
    return std::abs(cross) > 1e-9 * std::abs(dot);
  };
  // The part of the piece from `from` on that the join takes.
  const auto leg = [](QPointF from, QPointF to) {
    const QPointF way = to - from;
    return way.x() == 0 && std::abs(way.y()) > 1 ? from + way / std::abs(way.y()) : to;
  };
  for (std::size_t i = 1; i < n; ++i) {
    const QLineF& before = dashes[i - 1];
    const QLineF& dash = dashes[i];
    if (!turns(before, dash)) continue;
    const QPointF joined[] = {leg(before.p2(), before.p1()), dash.p1(), leg(dash.p1(), dash.p2())};
    painter.drawPolyline(joined, 3);
  }
}

// Dashes as the painter strokes them. A wide pen's dash that goes on
// straight down a column through a vertex is one line, joined as one at a
// turn after it: the raster engine places a wide line's edges by its
// length, and the full redraw merges such vertices into the run before them.
void paint_dashes(QPainter& painter, const QLineF* dashes, std::size_t n) {
  const auto straight_on = [](const QLineF& before, const QLineF& line) {
    return line.p1() == before.p2() && before.x1() == before.x2() && line.x1() == line.x2() &&
           (before.y2() > before.y1()) == (line.y2() > line.y1());
  };
  if (painter.pen().widthF() <= 1) {
    painter.drawLines(dashes, static_cast<int>(n));
    return;
  }
  if (std::adjacent_find(dashes, dashes + n, straight_on) == dashes + n) {
    paint_joins(painter, dashes, n);
    painter.drawLines(dashes, static_cast<int>(n));
    return;
  }
  std::vector<QLineF> lines(dashes, dashes + 1);
  for (std::size_t i = 1; i < n; ++i) {
    if (straight_on(lines.back(), dashes[i])) {
      lines.back().setP2(dashes[i].p2());
    } else {
      lines.push_back(dashes[i]);
    }
  }
  paint_joins(painter, lines.data(), lines.size());
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// One drawLines stroke of dashes, straight onto the image's pixels where
// the thin drawing gives what the painter would.
void stroke_dashes(QPainter& painter, QImage* image, const QRect& clip, const QLineF* dashes, std::size_t n) {
  if (image != nullptr && draws_thin_line(painter, *image)) {
    draw_thin_lines(painter, *image, clip, dashes, n);
  } else {
    painter.drawLines(dashes, static_cast<int>(n));
  }
}

QPen solid(QPen pen) {
  pen.setStyle(Qt::SolidLine);
  return pen;
}

}  // namespace

void StrokeTail::note(const QLineF* dashes, std::size_t n) {
  if (n == 0) return;
  // Where the stroke draws a dash as on its own, so that drawing it again
  // from there paints nothing it did not paint: it starts apart from the
  // dash before it, or turns across that one's way, both running two
  // pixels or more. The stroke then only adds or drops a pixel at the
  // dash's start, one it paints anyway; after a dash the opposite way it
  // starts the dash half a pixel back, which moves its pixels across.
  const auto starts_afresh = [](const QLineF& before, const QLineF& dash) {
    if (Dasher::starts_apart(before, dash.p1())) return true;
    // 0 and 1 along x, 2 and 3 along y.
    const auto way = [](const QLineF& line) {
      const double dx = line.dx();
      const double dy = line.dy();
      const bool steep = std::abs(dx) < std::abs(dy);
      const bool clear = std::abs(std::abs(dx) - std::abs(dy)) > 1.0 / 32 && std::max(std::abs(dx), std::abs(dy)) >= 2;
      return std::pair{clear, (steep ? 2 : 0) + ((steep ? dy : dx) > 0)};
    };
    const auto [clear_before, way_before] = way(before);
    const auto [clear, way_now] = way(dash);
    return clear_before && clear && way_before / 2 != way_now / 2;
  };
  std::size_t from = n - 1;
  while (from > 0 && n - from < kMost && !starts_afresh(dashes[from - 1], dashes[from])) --from;
  const bool afresh = from > 0 ? starts_afresh(dashes[from - 1], dashes[from])
                               : dashes_.empty() || starts_afresh(dashes_.back(), dashes[0]);
  if (afresh) {
    dashes_.assign(dashes + from, dashes + n);
    return;
  }
  if (from == 0) dashes_.insert(dashes_.end(), dashes, dashes + n);  // goes on from the dashes before
  if (from == 0 && dashes_.size() <= kMost) return;
  // None within reach: the last few, after which the stroke has all but
  // surely settled where it stood in the drawing.
  if (from > 0) dashes_.assign(dashes + n - std::min(n, kSettle), dashes + n);
  if (dashes_.size() > kSettle) dashes_.erase(dashes_.begin(), dashes_.end() - static_cast<long>(kSettle));
}

std::vector<double> dash_pattern_of(const QPen& pen) {
  if (pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen) return {};
  std::vector<double> pattern;
  for (const qreal length : pen.dashPattern()) pattern.push_back(length * pen.widthF());
  return pattern;
}

std::optional<QRect> dash_coverage_area(const QPainter& painter, const QImage* plain_image, const QPen& pen,
                                        const QRect& clip) {
  if (plain_image == nullptr || pen.widthF() > 1 || pen.color().alpha() != 255 ||
      painter.testRenderHint(QPainter::Antialiasing)) {
    return std::nullopt;
  }
  return clip & plain_image->rect();
}

void draw_dashes(QPainter& painter, const Polylines& lines, Dasher& dasher, const QPen& pen, const QRect& clip,
                 const std::optional<QRect>& coverage_area) {
  painter.setPen(solid(pen));
  give_dashes(lines, dasher, pen, clip, coverage_area, [&painter](const QLineF* batch, std::size_t n) {
    paint_dashes(painter, batch, n);
    clear_upper_vector_state();  // the dashes go on being computed
  });
}

void DashedLine::draw_next(QPainter& painter, const Polylines& lines, const QPen& pen, const QRect& clip,
                           const std::optional<QRect>& coverage_area) {
  painter.setPen(solid(pen));
  // The first batch goes on in one stroke from the last dashes drawn.
  bool first = true;
  give_dashes(lines, dasher_, pen, clip, coverage_area, [&](const QLineF* batch, std::size_t n) {
    if (first && !tail_.dashes().empty()) {
      std::vector<QLineF> joined = tail_.dashes();
      joined.insert(joined.end(), batch, batch + n);
      paint_dashes(painter, joined.data(), joined.size());
    } else {
      paint_dashes(painter, batch, n);
    }
    first = false;
    tail_.note(batch, n);
    clear_upper_vector_state();  // the dashes go on being computed
  });
}

std::size_t DashedLine::most_kept(const QRect& clip) {
  return std::max<std::size_t>(Dasher::kMostHeld,
                               static_cast<std::size_t>(std::max(clip.width(), 0)) * std::max(clip.height(), 0));
}

void DashedLine::draw_again(QPainter& painter, const Polylines& lines, std::uint64_t lines_generation, const QPen& pen,
                            QImage* line_image, const QRect& clip) {
  Source source;
  source.lines_generation = lines_generation;
  source.pattern = dasher_.pattern();
  source.clip = clip;
  source.coverage_area = dash_coverage_area(painter, line_image, pen, clip);
  if (source.coverage_area) {
    source.image_size = line_image->size();
    source.image_format = line_image->format();
  }
  if (kept_ != source) {
    kept_.reset();  // kept only once built
    kept_dashes_.clear();
    kept_pixels_.reset();
    if (source.coverage_area) {
      kept_pixels_ = PaintedRuns::of_drawing(*line_image, clip, solid(pen), [&](QPainter& blank, QImage& image) {
        give_dashes(lines, dasher_, pen, clip, source.coverage_area, [&](const QLineF* batch, std::size_t n) {
          stroke_dashes(blank, &image, clip, batch, n);
          tail_.note(batch, n);
          clear_upper_vector_state();  // the dashes go on being computed
        });
      });
    } else {
      // Kept while they are few enough; beyond that drawn as they come.
      const std::size_t most = most_kept(clip);
      bool keeping = true;
      painter.setPen(solid(pen));
      give_dashes(lines, dasher_, pen, clip, std::nullopt, [&](const QLineF* batch, std::size_t n) {
        tail_.note(batch, n);
        if (keeping && kept_dashes_.size() + n <= most) {
          kept_dashes_.insert(kept_dashes_.end(), batch, batch + n);
          return;
        }
        if (keeping) {
          keeping = false;
          paint_dashes(painter, kept_dashes_.data(), kept_dashes_.size());
          std::vector<QLineF>().swap(kept_dashes_);
        }
        paint_dashes(painter, batch, n);
        clear_upper_vector_state();  // the dashes go on being computed
      });
      if (!keeping) return;
    }
    dasher_after_kept_ = dasher_;
    tail_after_kept_ = tail_;
    kept_ = std::move(source);
  }
  dasher_ = dasher_after_kept_;
  tail_ = tail_after_kept_;
  if (kept_pixels_) {
    kept_pixels_->write(*line_image, pen.color().rgba());
  } else {
    painter.setPen(solid(pen));
    paint_dashes(painter, kept_dashes_.data(), kept_dashes_.size());
  }
}

}  // namespace movaris::chart
