/*
 * Decides how each parameter's value is written to the backup, and turns the file's values back
 * into stored values for the import. Axis-block offsets pick the resolution, mapping factor and
 * soft limit kinds, and every other number follows the dictionary's integer flag. The from_file
 * functions divide by the resolution only when resolution_divides allows it.
 */
#include "backup_values.h"

#include <cmath>
#include <limits>

#include "movaris/protocol/axis_params.h"
#include "tunewright/param_dictionary.h"

namespace tunewright {

namespace proto = movaris::protocol;

BackupValueKind backup_value_kind(unsigned n) {
  const auto is = [n](int offset) { return proto::is_axis_param(static_cast<int>(n), offset); };
  if (is(proto::axis_offset::kResolution)) return BackupValueKind::resolution;
  if (is(proto::axis_offset::kMappingFactor)) return BackupValueKind::mapping_factor;
  if (is(proto::axis_offset::kSoftLimitPositive) || is(proto::axis_offset::kSoftLimitNegative))
    return BackupValueKind::soft_limit;
  return param_is_integer(n) ? BackupValueKind::integer : BackupValueKind::real;
}

int resolution_param(unsigned n) {
  // The hundreds digit is taken as the axis number counting from 1, so 336 gives axis index 2.
  return proto::axis_param(static_cast<int>(n / 100) - 1, proto::axis_offset::kResolution);
}

bool resolution_divides(float resolution) { return resolution != 0.0f && std::isfinite(resolution); }

float mapping_factor_from_file(float millimetres, float resolution) {
  return resolution_divides(resolution) ? millimetres / resolution : millimetres;
}

std::optional<std::int32_t> soft_limit_from_file(float millimetres, float resolution) {
  const float quotient = mapping_factor_from_file(millimetres, resolution);
  // NaN has no count, so it stores 0.
  if (std::isnan(quotient)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // 2^31 and the float after it.
  constexpr double kFloatStepBeyond = 2147483648.0 + 256.0;
  // round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  const double counts = std::round(static_cast<double>(quotient));
  if (counts >= kLowest && counts <= kHighest) return static_cast<std::int32_t>(counts);
  // A finite count more than one float step beyond 2^31 is refused.
  if (!std::isinf(counts) && std::fabs(counts) > kFloatStepBeyond) return std::nullopt;
  // Infinities and counts within one step saturate by sign, so 2147483648 gives INT32_MAX.
  return counts < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
}

}  // namespace tunewright
