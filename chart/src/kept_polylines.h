// The polylines of a line series' last full redraw and what they were built
// from: a redraw of the same points on the same axes and clip draws them
// again instead of building them anew.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "line_basis.h"
#include "movaris/chart/chart_rect.h"
#include "movaris/chart/line_geometry.h"

namespace movaris::chart {

class KeptPolylines {
 public:
  struct Source {
    LineBasis basis;
    unsigned first = 0;
    unsigned last = 0;
    PolylineBuilder::Reduction reduction = PolylineBuilder::kKeepAll;
    ChartRect clip;
    bool wide_pen = false;
    bool operator==(const Source&) const = default;
  };

  // The polylines of the source: those kept, or those `build` returns,
  // given the kept ones to build into (PolylineBuilder::reuse).
  template <class Build>
  const Polylines& of(const Source& source, Build&& build) {
    if (source_ != source) {
      source_.reset();  // kept only once built
      lines_ = std::forward<Build>(build)(std::move(lines_));
      source_ = source;
      ++generation_;
    }
    return lines_;
  }
  // Changes whenever the kept polylines do: what is drawn from them is
  // kept under it.
  std::uint64_t generation() const { return generation_; }

 private:
  std::optional<Source> source_;
  Polylines lines_;
  std::uint64_t generation_ = 0;
};

}  // namespace movaris::chart
