// Inclusive ranges of the values a window accepts: the data exchange checks
// typed values against them, and the engines name the ranges their values
// must keep.
#pragma once

#include <cstdint>

namespace tunewright {

struct RealRange {
  double min;
  double max;
};
struct IntRange {
  std::int64_t min;
  std::int64_t max;
};

}  // namespace tunewright
