// The lowest and the highest value of each run of kSize points of a line,
// runs counted from its first point, and whether its values only rise or
// only fall: a long pixel column's extremes, and its points on a given
// pixel, are found by reading the runs and only the points of runs that
// may hold them, or by bisection where the column's values only rise or
// only fall. A run with a NaN spans every value and goes both ways.
// The point store keeps them while it copies points in; a redraw brings
// them up to the points it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
  const std::vector<Block>& blocks() const { return blocks_; }

 private:
  std::vector<Block> blocks_;
  std::uint64_t revision_ = 0;
};

}  // namespace movaris::chart
