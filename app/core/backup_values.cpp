#include "backup_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "movaris/protocol/axis_params.h"
#include "tunewright/number_text.h"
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
  return proto::axis_param(static_cast<int>(n / 100) - 1, proto::axis_offset::kResolution);
}

namespace {

bool same_word(std::string_view text, std::string_view word) {
  return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

}  // namespace

std::optional<float> parse_backup_float(std::string_view text) {
  std::string_view word = text;
  bool negative = false;
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  if (same_word(word, "nan")) return std::copysign(std::numeric_limits<float>::quiet_NaN(), negative ? -1.0f : 1.0f);
  if (same_word(word, "inf") || same_word(word, "infinity"))
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return parse_float(text);
}

bool resolution_divides(float resolution) { return resolution != 0.0f && std::isfinite(resolution); }

float mapping_factor_from_file(float millimetres, float resolution) {
  return resolution_divides(resolution) ? millimetres / resolution : millimetres;
}

std::optional<std::int32_t> soft_limit_from_file(float millimetres, float resolution) {
  const float quotient = mapping_factor_from_file(millimetres, resolution);
  if (std::isnan(quotient)) return 0;
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // 2^31 and the float after it.
  constexpr double kFloatStepBeyond = 2147483648.0 + 256.0;
  const double counts = std::round(static_cast<double>(quotient));
  if (counts >= kLowest && counts <= kHighest) return static_cast<std::int32_t>(counts);
  if (!std::isinf(counts) && std::fabs(counts) > kFloatStepBeyond) return std::nullopt;
  return counts < 0 ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
}

}  // namespace tunewright
