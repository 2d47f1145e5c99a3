// The lowest and the highest value of each run of kSize points of a line,
// runs counted from its first point, and whether its values only rise or
// only fall: a long pixel column's extremes, and its points on a given
// pixel, are found by reading the runs and only the points of runs that
// may hold them, or by bisection where the column's values only rise or
// only fall. A run with a NaN spans every value and goes both ways.
// The point store keeps them while it copies points in; a redraw brings
// them up to the points it draws.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "movaris/chart/point_buffer.h"

namespace movaris::chart {

struct SChartXYPoint;

class ValueBlocks {
 public:
  static constexpr std::size_t kSize = 16;
  struct Block {
    double low;
    double high;
    bool never_falls;
    bool never_rises;
  };
  // Brought up to the points: runs of appended points are added; any other
  // change (a new revision, fewer points) builds them anew.
  void update(const SChartXYPoint* points, std::size_t n, std::uint64_t revision);
  // No runs yet, for the points of this revision, of which there will be n.
  void restart(std::uint64_t revision, std::size_t n);
  // Adds the runs that the first n points complete and that are not taken
  // yet; the runs already taken describe the same points.
  void extend(const SChartXYPoint* points, std::size_t n);
  // Whether the runs describe these points, or the first of them (those
  // appended since have no runs yet).
  bool describe(std::size_t n, std::uint64_t revision) const {
    return revision == revision_ && blocks_.size() * kSize <= n;
  }
  const PointBuffer<Block>& blocks() const { return blocks_; }

  // Values taken in their order, one by one or a whole run at a time: the
  // lowest, the highest, whether one was NaN, and whether they rose or
  // fell anywhere (from the value before to the next, or within a run).
  struct Sweep {
    explicit Sweep(double first) : low(first), high(first), previous(first), nan(std::isnan(first)) {}
    void take(double y) {
      nan |= std::isnan(y);
      low = std::min(low, y);
      high = std::max(high, y);
      rises |= y > previous;
      falls |= y < previous;
      previous = y;
    }
    void take(const Block& run) {
      low = std::min(low, run.low);
      high = std::max(high, run.high);
      const double first = run.never_falls ? run.low : run.high;
      rises |= !run.never_rises || first > previous;
      falls |= !run.never_falls || first < previous;
      previous = run.never_falls ? run.high : run.low;
    }
    double low;
    double high;
    double previous;
    bool nan;
    bool rises = false;
    bool falls = false;
  };

 private:
  PointBuffer<Block> blocks_;
  std::uint64_t revision_ = 0;
};

}  // namespace movaris::chart
