/*
 * Converts between millimetres and an axis's int32 counts through the resolution parameter held in
 * the library's parameter cache, and narrows doubles to the floats sent on the wire. The cache
 * stores floats as the raw bits of int32 words, so cached_float and store_cached_float reinterpret
 * those bits with bit_cast instead of converting the value. The narrowing helpers report false
 * instead of producing a value when the input is not finite or falls outside the target range.
 */
#include "axis_units.h"

#include <bit>
#include <cmath>
#include <limits>

namespace movaris::sdk {

namespace {

// Both limits are exactly representable as doubles, so the range comparisons below are exact.
constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

// Whole doubles in int32 range convert without undefined behaviour.
bool truncate_to_int32(double value, std::int32_t& out) {
  if (!std::isfinite(value)) return false;
  const double whole = std::trunc(value);
  // The test comes after trunc, so 2147483647.9 becomes 2147483647 and passes, while 2147483648.0
  // fails.
  if (whole < kInt32Min || whole > kInt32Max) return false;
  out = static_cast<std::int32_t>(whole);
  return true;
}

}  // namespace

float cached_float(int number) { return std::bit_cast<float>(static_cast<std::uint32_t>(state().param(number))); }

void store_cached_float(int number, float value) {
  state().ParamCache[static_cast<std::size_t>(number)].store(
      static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
}

float resolution(int axis) { return cached_float(axis_param(axis, axis_offset::kResolution)); }

double counts_to_mm(std::int32_t counts, int axis) { return counts * static_cast<double>(resolution(axis)); }

bool mm_to_counts(double mm, int axis, std::int32_t& counts) {
  // A zero resolution makes the quotient infinite, or NaN for 0 mm, and the finiteness test below
  // refuses both.
  const double quotient = mm / static_cast<double>(resolution(axis));
  // Beyond 2^32 no int32 can come out; checking first keeps the float
  // conversion in range.
  if (!std::isfinite(quotient) || std::fabs(quotient) > 4294967296.0) return false;
  // Rounding to float first keeps the controller's single precision; e.g. a quotient of 16777217.0
  // becomes 16777216 as a float before it is truncated.
  return truncate_to_int32(static_cast<double>(static_cast<float>(quotient)), counts);
}

bool scaled_to_int32(double value, double scale, std::int32_t& out) { return truncate_to_int32(value * scale, out); }

bool to_wire_float(double value, float& out) {
  // Values beyond the largest float are refused instead of being cast to infinity.
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(value);
  return true;
}

bool all_finite(const double* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace movaris::sdk
