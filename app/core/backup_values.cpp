#include "backup_values.h"

#include "movaris/protocol/axis_params.h"
#include "tunewright/param_dictionary.h"

namespace tunewright {

namespace proto = movaris::protocol;

BackupValueKind backup_value_kind(unsigned n) {
  const auto is = [n](int offset) { return proto::is_axis_param(static_cast<int>(n), offset); };
  if (is(proto::K_RESOLUTION)) return BackupValueKind::resolution;
  if (is(proto::K_MAPPING_FACTOR)) return BackupValueKind::mapping_factor;
  if (is(proto::K_SOFT_LIMIT_POSITIVE) || is(proto::K_SOFT_LIMIT_NEGATIVE)) return BackupValueKind::soft_limit;
  return param_is_integer(n) ? BackupValueKind::integer : BackupValueKind::real;
}

int resolution_param(unsigned n) { return proto::axis_param(static_cast<int>(n / 100) - 1, proto::K_RESOLUTION); }

}  // namespace tunewright
