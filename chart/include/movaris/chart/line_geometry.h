// The geometry of a drawn line: the pixels of consecutive points become
// polylines (broken where a point has no pixel, clipped in floating point
// where a segment reaches far off the plot, repeated pixels dropped, and on
// request reduced per pixel column to the vertices that give the same
// pixels), and polylines become dashes that carry their pattern on from
// one drawing to the next. Vertices stay within kPixelLimit of the origin:
// a segment that reaches further is cut where it crosses that box, so it
// keeps its slope and neither int nor the raster engine overflows. The
// column feeder finds each column's points by comparing values with the
// limits of pixels, so a long line converts only the values it keeps; with
// value blocks it reads few of a long column's points besides.
// Used by the line series on the UI thread; its point store keeps the blocks.
#pragma once

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "movaris/chart/point_store.h"
#include "movaris/chart/scale_math.h"
#include "movaris/chart/value_blocks.h"

namespace movaris::chart {

// Consecutive polylines: polyline k runs from vertices[starts[k]] up to the
// next start (or the end). Where a segment was cut at the pixel limit, the
// cut lies between pixels: the vertex holds it rounded, `cuts` its exact
// place (by vertex index, ascending; only the ends of polylines are cut), so
// the line is rounded once, where it is drawn.
struct Polylines {
  std::vector<QPoint> vertices;
  std::vector<std::size_t> starts;
  std::vector<std::pair<std::size_t, QPointF>> cuts;

  std::size_t count() const { return starts.size(); }
  std::size_t begin_of(std::size_t k) const { return starts[k]; }
  std::size_t end_of(std::size_t k) const { return k + 1 < starts.size() ? starts[k + 1] : vertices.size(); }
  bool has_cut(std::size_t k) const;
  // Polyline k with its cut ends in their exact places.
  std::vector<QPointF> exact(std::size_t k) const;
  void move_by(QPoint offset);
};

class PolylineBuilder {
 public:
  enum Reduction {
    // Every vertex that differs from the one before it.
    kKeepAll,
    // The vertices that fall into one pixel column one after another are
    // reduced to the first two, the first and the last of the topmost, the
    // first and the last of the bottommost and the last two, in their order
    // (and straight runs among these to their ends); the last column of
    // each polyline stays whole. Without antialiasing a one-pixel pen draws
    // the same pixels as through every vertex, whichever way the line runs
    // across the columns: the raster engine's joins and ends depend on just
    // these.
    kPixelColumns,
    // A vertex that goes on straight up or down a pixel column replaces
    // the one before it: the path and its length stay, so dashes fall where
    // they fell, and without antialiasing on the same pixels.
    kStraightRuns,
  };
  // kPixelColumns also merges the straight runs of a reduced column whose
  // vertices lie within `straight_box`: the raster engine cuts segments at
  // the edges of its device, which must hold the box.
  explicit PolylineBuilder(Reduction reduction, QRect straight_box = {})
      : reduction_(reduction), straight_box_(straight_box) {}

  // Builds into the memory of polylines no longer needed: a long line
  // redrawn then takes no fresh pages for its vertices.
  void reuse(Polylines&& spare);

  // The next point's pixel, NaN in either coordinate for a point that has
  // none (it breaks the line).
  void add(double x, double y);
  Polylines finish();
  Reduction reduction() const { return reduction_; }
  // The rows of the points on pixel column x as kPixelColumns keeps them
  // (repeats in a row taken as one), for a column that the line leaves for
  // another: the same as adding each, without reducing them again.
  void add_reduced_column(int x, const int* rows, std::size_t n);
  // The rows of points on pixel column x, each added as add() adds it.
  void add_column(int x, const int* rows, std::size_t n);

 private:
  void add_vertex(QPoint p);
  // A vertex where a segment crosses the pixel limit.
  void add_cut(double x, double y);
  // A vertex that goes on straight up or down a column replaces the one
  // before it where the line keeps its straight runs, or where asked within
  // the straight box: a one-pixel pen draws the same pixels, except at the
  // polyline's last vertex, whose end the raster engine places by the
  // segment before.
  void push(QPoint p, bool merge_straight);
  // QRect::contains, inlined: it is asked for every vertex of a noisy line.
  bool in_straight_box(QPoint p) const {
    return p.x() >= straight_box_.left() && p.x() <= straight_box_.right() && p.y() >= straight_box_.top() &&
           p.y() <= straight_box_.bottom();
  }
  void break_line();
  // The collected column: reduced while the polyline goes on, whole where it ends.
  void flush_column(bool reduce);

  Reduction reduction_;
  QRect straight_box_;
  Polylines lines_;
  bool open_ = false;
  bool has_previous_ = false;
  bool previous_inside_ = false;
  double previous_x_ = 0;
  double previous_y_ = 0;
  // The exact place of a cut that starts the next polyline.
  bool entry_cut_ = false;
  QPointF entry_cut_at_;
  // The pixel column being collected: its vertices' rows in their order,
  // already reduced where the caller reduced them.
  bool column_open_ = false;
  bool column_reduced_ = false;
  int column_x_ = 0;
  std::vector<int> column_;
};

// Feeds the points of a line into a reducing builder as if each were
// added, converting only the values the reduction keeps: the rest of a
// pixel column's points is found by comparing their values with the values
// that map to the column's pixel; of a column, kPixelColumns keeps the
// points found by comparing with the values of the kept pixels, and
// kStraightRuns the first and the last where the values only rise or only
// fall. Points outside the maps' bands (band_within) take `convert` one by
// one; so do all points when a map has no band.
class ColumnFeeder {
 public:
  // The pixels of point i, NaN for none, as the axes give them.
  using Convert = std::function<QPointF(std::size_t i)>;
  // With ascending keys, a column's points follow one another. The maps
  // must outlive the feeder.
  ColumnFeeder(const LinearPixelMap& x, const LinearPixelMap& y, bool ascending);
  // The blocks of the whole line, of which points[0] is point `first`; they
  // must describe it and outlive the feeder. kPixelColumns on ascending
  // keys then reads only the blocks and the points of a few of them.
  void use_blocks(const ValueBlocks& blocks, std::size_t first);
  void feed(PolylineBuilder& builder, const SChartXYPoint* points, std::size_t n, const Convert& convert) const;

 private:
  bool inside(const SChartXYPoint& p) const {
    return p.X >= x_low_ && p.X <= x_high_ && p.Y >= y_low_ && p.Y <= y_high_;
  }
  // How the values of a column go; unknown where the blocks show only that
  // they turn.
  enum Shape { kRising, kFalling, kTurning, kUnknown };
  struct Column {
    double lowest = 0;
    double highest = 0;
    Shape shape = kTurning;
  };
  // From begin on, the end of the points on the pixel column; `expected`
  // points is a guess.
  std::size_t keys_end(const SChartXYPoint* points, std::size_t begin, std::size_t n, double column,
                       std::size_t expected) const;
  // The end of the points [begin, end) whose values lie in the band, and
  // how their values go.
  std::size_t values_end(const SChartXYPoint* points, std::size_t begin, std::size_t end, Column* values) const;
  // The same from the blocks, where every value of [begin, end) lies in the
  // band; false where one does not.
  bool block_values(const SChartXYPoint* points, std::size_t begin, std::size_t end, Column* values) const;
  // The first (last) of the points [begin, end) whose value holds; a whole
  // block is passed over when `may_hold` rules it out. `end` for none.
  template <class Holds, class MayHold>
  std::size_t first_holding(const SChartXYPoint* points, std::size_t begin, std::size_t end, Holds holds,
                            MayHold may_hold) const;
  template <class Holds, class MayHold>
  std::size_t last_holding(const SChartXYPoint* points, std::size_t begin, std::size_t end, Holds holds,
                           MayHold may_hold) const;
  // The block that covers the points [i, i + kSize) exactly, or null.
  const ValueBlocks::Block* block_at(std::size_t i) const {
    const std::size_t absolute = i + first_;
    if (absolute % ValueBlocks::kSize != 0 || absolute / ValueBlocks::kSize >= block_count_) return nullptr;
    return blocks_ + absolute / ValueBlocks::kSize;
  }
  // The block that ends exactly at point i, or null.
  const ValueBlocks::Block* block_before(std::size_t i) const {
    return i >= ValueBlocks::kSize ? block_at(i - ValueBlocks::kSize) : nullptr;
  }
  // Columns of at most this many points are reduced from their rows.
  static constexpr std::size_t kShortColumn = 40;
  // From begin on, the points on pixel column x whose values lie in the
  // band (the first of them does), added as kPixelColumns keeps them; how
  // many there were. `expected` points is a guess.
  std::size_t add_short_column(PolylineBuilder& builder, double x, const SChartXYPoint* points, std::size_t begin,
                               std::size_t n, std::size_t expected) const;
  // Adds the points [begin, end) of a column as the reduction keeps them.
  void add_kept(PolylineBuilder& builder, double column, const SChartXYPoint* points, std::size_t begin,
                std::size_t end, const Column& values) const;

  const LinearPixelMap& x_;
  const LinearPixelMap& y_;
  bool ascending_;
  const ValueBlocks::Block* blocks_ = nullptr;
  std::size_t block_count_ = 0;
  std::size_t first_ = 0;
  bool has_bands_ = false;
  double x_low_ = 0;
  double x_high_ = 0;
  double y_low_ = 0;
  double y_high_ = 0;
};

// Where the dashes of a thin line down a pixel column would paint only
// pixels that dashes given out before paint, they change nothing and can
// be left out.
class DashCoverage {
 public:
  virtual ~DashCoverage() = default;
  // Whether every pixel that a dash down column x from y `low` to y `high`
  // may paint is covered.
  virtual bool covers(double x, double low, double high) = 0;
  // The same for a dash (or a segment's dashes) down column x from y
  // `start` to y `end` in the stroke's order, whose way tells at which end
  // the stroke may cap it.
  virtual bool covers_dash(double x, double start, double end) {
    return covers(x, std::min(start, end), std::max(start, end));
  }
  // A dash down column x given out: the pixels it surely paints are
  // covered from now on.
  virtual void given(double x, double low, double high) = 0;
  // The same for a dash down column x from y `start` to y `end`, given
  // right after `before` in the same stroke (null where the stroke may
  // start afresh at it): the stroke places a dash by the way of the one
  // before it.
  virtual void given_after(const QLineF* before, double x, double start, double end) {
    (void)before;
    given(x, std::min(start, end), std::max(start, end));
  }
  // The span of y on column x around y `at` within which every dash is
  // covered, as covers() answers; it only widens as dashes are given.
  // Empty (NaN) where not known.
  virtual std::pair<double, double> covered_span(double x, double at) {
    (void)x;
    (void)at;
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
  }
};

// Dashes along polylines. The pattern alternates on and off lengths in
// pixels (an even count with a positive sum; anything else draws nothing);
// where one call ends, the next goes on.
class Dasher {
 public:
  explicit Dasher(std::vector<double> pattern = {});
  void restart();
  const std::vector<double>& pattern() const { return pattern_; }
  // Gives out only the dashes that reach into the box (the painter's clip
  // widened by the pen's reach), each whole as it lies along its segment;
  // elsewhere the pattern just moves on. A segment far longer than the
  // plot then costs what its part on the plot costs.
  void show_only(const QRectF& box) { box_ = box; }
  // The "on" pieces of every segment of the polylines.
  std::vector<QLineF> dashes(const Polylines& lines);
  // The same less the pieces down one pixel column that would change no
  // pixel. A piece that starts or ends at a vertex always stays: drawn
  // after the piece before it, the two also paint the vertex. A segment
  // whose inner pieces are all covered only moves the pattern on, so a
  // noisy line of many points per column costs little more than its
  // length. The last piece left out before a piece that is given goes
  // out just before it (it changes no pixel): the stroke then places the
  // given piece as it would after every piece before it.
  std::vector<QLineF> dashes(const Polylines& lines, DashCoverage* coverage);
  // The same handed out a batch at a time (a noisy line has millions).
  // The raster engine draws the lines of one call as one stroke, which
  // places a line's first pixel by where the line before it ended: a batch
  // ends where the next dash starts well apart from the last. Where no such
  // place comes for kMostHeld dashes, the batch ends anyway and the next
  // one starts with its last dash again, so that the stroke goes on from
  // that dash's end (a pixel at that dash may then differ).
  using DashBatch = std::function<void(const QLineF* dashes, std::size_t n)>;
  void dashes(const Polylines& lines, DashCoverage* coverage, const DashBatch& batch);

  static constexpr std::size_t kBatch = 4096;
  static constexpr std::size_t kMostHeld = 16 * kBatch;
  // Whether a dash that starts at `start` lies well apart from the end of
  // the dash before it: the stroke then places it as if drawn on its own.
  static bool starts_apart(const QLineF& before, QPointF start) {
    return std::abs(start.x() - before.x2()) >= 3 || std::abs(start.y() - before.y2()) >= 3;
  }

 private:
  // Collects the dashes of one call and hands them out in batches.
  class Batcher;
  // Coverage is DashCoverage or a final kind of it, whose calls are then direct.
  template <class Vertex, class Coverage>
  void walk_polyline(const Vertex* vertices, std::size_t n, Batcher& out, Coverage* coverage);
  template <class Coverage>
  void walk_down_column(QPointF a, QPointF b, double from, double to, Batcher& out, Coverage& coverage);
  // A covered segment down column x from y `from_y` to y `to_y`: the
  // pattern moves on over it, and the pieces at its start and at its end
  // are given where asked, placed as walking places them. (Taken as
  // QPointF, its ends would go through memory in halves and be read back
  // whole, which stalls each call.)
  void give_ends_down_column(double x, double from_y, double to_y, bool at_start, bool at_end, Batcher& out);
  // Whether a segment down a column lies wholly within the box.
  bool vertical_in_box(QPointF a, QPointF b) const;
  // Calls piece(start, end, length, at_an_end) for each "on" piece of the
  // segment that reaches into its part from `from` to `to` (fractions of
  // its length), with the piece's distances from a along the segment of
  // that length (along() places them); the pattern moves on over the
  // whole segment. Inlined into its two callers: taken apart from its
  // caller, a segment's ends go through memory in halves and are read back
  // whole, which stalls each call.
  template <class Piece>
  [[gnu::always_inline]] inline void walk(QPointF a, QPointF b, double from, double to, Piece&& piece);
  // The part of the segment within the box, as fractions of its length;
  // false where it misses the box.
  bool part_in_box(QPointF a, QPointF b, double* from, double* to) const;
  // The pattern moved on as walking a segment of this length moves it.
  void advance(double length);
  // What is left of a length after whole periods, as std::fmod gives it.
  double remainder_of_periods(double length) const;
  void next_entry() {
    if (++index_ == pattern_.size()) index_ = 0;
    left_ = pattern_[index_];
  }
  // The raster engine places a piece by the pieces before it in the
  // stroke (their way, where they ended, and whether they painted at all).
  // The last piece left out (it changes no pixel, or lies off the box) is
  // noted and goes out just before the next piece given, so that the
  // stroke reaches that piece as it would through every piece.
  struct LeftOut {
    QPointF a;
    QPointF b;
    double start;
    double end;
    double length;
  };
  // The piece from (from_x, from_y) to (to_x, to_y); with a coverage, it
  // runs down a column and is covered as given. (Taken as QPointF, its ends
  // would go through memory in halves and be read back whole, which stalls
  // each call.)
  template <class Coverage = DashCoverage>
  void give(Batcher& out, double from_x, double from_y, double to_x, double to_y, Coverage* coverage = nullptr);
  void leave_out(QPointF a, QPointF b, double start, double end, double length) {
    left_out_ = LeftOut{a, b, start, end, length};
  }
  // Notes the last "on" piece of segment a..b, the pattern standing at
  // (index, left) at b, or the one `skip` pieces before it; none where the
  // segment has no such piece, or it is the piece at a that was given.
  void leave_out_last(QPointF a, QPointF b, double length, std::size_t index, double left, int skip, bool first_given);

  std::vector<double> pattern_;
  double period_ = 0;
  double inverse_period_ = 0;
  std::size_t index_ = 0;
  double left_ = 0;
  std::optional<QRectF> box_;
  std::optional<LeftOut> left_out_;
  // The last dash handed out in this stroke.
  std::optional<QLineF> last_given_;
};

}  // namespace movaris::chart
