/*
 * Turns requested speeds into commanded ones. A single move takes the smaller of its request and
 * the axis limit. An interpolated move is capped, then shrunk step by step until each axis fits.
 * No state is kept between calls.
 */
#include "speed_planning.h"

#include <cmath>
#include <cstddef>

namespace movaris::sdk {

double effective_accel_time(double accel_time) { return accel_time < kMinAccelTime ? kMinAccelTime : accel_time; }

double axis_speed_limit(const AxisProfile& axis, double distance) {
  // Example: T 0.2 s, d 1 mm, V 100, F 5 gives 1 / 0.2 * 0.66 = 3.3, which is under V, so it is
  // then raised to the floor of 5. The floor is applied last, so it wins even over V.
  double v = distance / effective_accel_time(axis.accel_time) * kDistanceFactor;
  if (v > axis.max_speed) v = axis.max_speed;
  const double floor = axis.floor_percent * axis.max_speed / 100.0;
  if (floor > v) v = floor;
  return v;
}

double single_move_speed(const AxisProfile& axis, double distance, double requested) {
  const double limit = axis_speed_limit(axis, distance);
  return requested < limit ? requested : limit;
}

double capped_vector_speed(double requested) { return requested < kVectorSpeedCap ? requested : kVectorSpeedCap; }

bool is_moving(double distance) { return distance >= kMinMovingDistance; }

double vector_speed(std::span<const double> distances, std::span<const double> limits, double s0) {
  const std::size_t n = distances.size() < limits.size() ? distances.size() : limits.size();
  // Written with ">" so that a distance or limit that is not a number falls
  // back to the minimum and cannot keep the loop running.
  const auto at_least = [](double value, double minimum) { return value > minimum ? value : minimum; };
  double length_sq = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double e = at_least(distances[i], kMinMovingDistance);
    length_sq += e * e;
  }
  const double length = std::sqrt(length_sq);
  const auto too_fast = [&](double s) {
    for (std::size_t i = 0; i < n; ++i) {
      const double share = at_least(distances[i], kMinMovingDistance) / length;
      if (share * s > at_least(limits[i], kMinVectorAxisLimit)) return true;
    }
    return false;
  };
  double s = s0;
  while (too_fast(s)) s *= kShrinkFactor;
  return s;
}

}  // namespace movaris::sdk
