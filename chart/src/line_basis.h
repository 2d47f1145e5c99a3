// What a drawing of a line series was made from: its points (how many, and
// the store's revision) and the axes that placed them, as they stood. A
// drawing kept for later is valid while this stays the same.
#pragma once

#include <cstdint>

#include "movaris/chart/scale_math.h"

namespace movaris::chart {

class CChartAxis;

struct LineBasis {
  unsigned count = 0;
  std::uint64_t revision = 0;
  const CChartAxis* horizontal = nullptr;
  const CChartAxis* vertical = nullptr;
  AxisScale horizontal_scale;
  AxisScale vertical_scale;
  bool between_ticks = false;
  bool operator==(const LineBasis&) const = default;
};

}  // namespace movaris::chart
