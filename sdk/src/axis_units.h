// Axis numbers and unit conversions of the exports: millimetres to and from
// the scale's int32 counts through the cached resolution P(100(a+1)+0), and
// doubles to the 32-bit floats the frames carry.
//
// Conversions that would not give a value (not a number, beyond float or
// int32 range, a zero resolution) report false; the export then refuses the
// call before anything is sent.
#pragma once

#include <cstdint>

#include "library_state.h"
#include "movaris/protocol/axis_params.h"

namespace movaris::sdk {

inline constexpr int kPlannedAxisCount = 3;  // X, Y, Z: the axes the speed planning serves

using protocol::axis_param;
namespace axis_offset = protocol::axis_offset;

constexpr bool valid_axis(int axis, int count = kAxisCount) { return axis >= 0 && axis < count; }

// A cached parameter taken as the bits of a float.
float cached_float(int number);
void store_cached_float(int number, float value);

// mm per count of an axis, from the cache.
float resolution(int axis);

// counts x resolution, in double precision.
double counts_to_mm(std::int32_t counts, int axis);

// mm / resolution, the quotient taken in single precision as the controller
// keeps it, truncated toward zero.
bool mm_to_counts(double mm, int axis, std::int32_t& counts);

// value x scale truncated toward zero (the hand controller's display values).
bool scaled_to_int32(double value, double scale, std::int32_t& out);

// A finite double within float range, as a float.
bool to_wire_float(double value, float& out);

bool all_finite(const double* values, int count);

}  // namespace movaris::sdk
