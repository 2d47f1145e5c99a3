// Speed planning of the motion exports, as pure functions of numbers.
//
// A short move must not be commanded faster than its axis can reach within
// it: the per-axis limit grows with the distance, is capped by the axis's
// maximum speed and never falls below the axis's short-move floor. An
// interpolated move shrinks its vector speed until every axis's share fits
// its own limit. The motion exports feed these with the cached axis
// parameters; tests call them with plain numbers.
#pragma once

#include <span>

namespace movaris::sdk {

inline constexpr double kVectorSpeedCap = 2000.0;  // mm/s, interpolated moves
inline constexpr double kMinAccelTime = 0.01;      // s
inline constexpr double kDistanceFactor = 0.66;
inline constexpr double kMinMovingDistance = 0.01;  // mm: shorter is "not moving"
inline constexpr double kMinVectorAxisLimit = 1.0;  // mm/s
inline constexpr double kShrinkFactor = 0.9;
inline constexpr int kAxisByAxisPauseMs = 50;  // before each axis-by-axis move after homing

// What the planner knows of one axis: T (s, max speed / acceleration), V
// (mm/s) and F, the short-move floor in percent of V.
struct AxisProfile {
  double accel_time;
  double max_speed;
  int floor_percent;
};

// T as the planner uses it: raised to kMinAccelTime when below (the library
// keeps the raised value).
double effective_accel_time(double accel_time);

// L(a, d): the fastest speed a move of distance d (mm) on this axis is given.
double axis_speed_limit(const AxisProfile& axis, double distance);

// Speed of a single move: the requested speed, limited by L.
double single_move_speed(const AxisProfile& axis, double distance, double requested);

// s0: the requested vector speed capped at kVectorSpeedCap.
double capped_vector_speed(double requested);

// Whether an axis of an interpolated move travels at all.
bool is_moving(double distance);

// The vector speed: s0 shrunk by kShrinkFactor until each axis's share of it
// (its distance over the move's length) fits max(1, its limit). Distances
// and limits are per axis of the move, in the same order. Ends for any input:
// every bound is at least 1 mm/s and no share exceeds the whole.
double vector_speed(std::span<const double> distances, std::span<const double> limits, double s0);

}  // namespace movaris::sdk
