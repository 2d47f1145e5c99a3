// The geometry of a drawn line: the pixels of consecutive points become
// polylines (broken where a point has no pixel, clipped in floating point
// where a segment reaches far off the plot, repeated pixels dropped, and on
// request each pixel column reduced to the vertices that give the same
// pixels), and polylines become dashes that carry their pattern on from
// one drawing to the next. Vertices stay within kPixelLimit of the origin:
// a segment that reaches further is cut where it crosses that box, so it
// keeps its slope and neither int nor the raster engine overflows. Used by the line series on the UI thread.
#pragma once

#include <QLineF>
#include <QPoint>
#include <cstddef>
#include <vector>

#include "movaris/chart/scale_math.h"

namespace movaris::chart {

// Consecutive polylines: polyline k runs from vertices[starts[k]] up to the
// next start (or the end).
struct Polylines {
  std::vector<QPoint> vertices;
  std::vector<std::size_t> starts;

  std::size_t count() const { return starts.size(); }
  std::size_t begin_of(std::size_t k) const { return starts[k]; }
  std::size_t end_of(std::size_t k) const { return k + 1 < starts.size() ? starts[k + 1] : vertices.size(); }
};

class PolylineBuilder {
 public:
  // With reduce_columns, the vertices that fall into one pixel column one
  // after another are reduced to the first two, the topmost, the
  // bottommost and the last two of them, in their order: a polyline through
  // these covers exactly the pixels of the polyline through them all, as it
  // walks the same span of the column, enters and leaves it at the same
  // pixels and begins and ends with the same steps.
  explicit PolylineBuilder(bool reduce_columns) : reduce_(reduce_columns) {}

  // The next point's pixel, NaN in either coordinate for a point that has
  // none (it breaks the line).
  void add(double x, double y);
  Polylines finish();

 private:
  void add_vertex(QPoint p);
  void push(QPoint p);
  void break_line();
  void flush_column();

  bool reduce_;
  Polylines lines_;
  bool open_ = false;
  bool has_previous_ = false;
  bool previous_inside_ = false;
  double previous_x_ = 0;
  double previous_y_ = 0;
  // The pixel column being collected while reducing.
  bool column_open_ = false;
  int column_x_ = 0;
  int first_y_ = 0;
  int second_y_ = 0;
  bool has_second_ = false;
  int before_last_y_ = 0;
  int last_y_ = 0;
  int smallest_y_ = 0;
  int largest_y_ = 0;
  bool smallest_came_first_ = true;
};

// Dashes along polylines. The pattern alternates on and off lengths in
// pixels (an even count with a positive sum; anything else draws nothing);
// where one call ends, the next goes on.
class Dasher {
 public:
  explicit Dasher(std::vector<double> pattern = {});
  void restart();
  const std::vector<double>& pattern() const { return pattern_; }
  // The "on" pieces of every segment of the polylines.
  std::vector<QLineF> dashes(const Polylines& lines);

 private:
  void walk(QPointF a, QPointF b, std::vector<QLineF>* out);

  std::vector<double> pattern_;
  std::size_t index_ = 0;
  double left_ = 0;
};

}  // namespace movaris::chart
