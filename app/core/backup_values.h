// How the backup file carries each parameter's value, shared by the backup
// writer and the import: the axis resolutions (k0) as floats with nine
// decimals, the mapping factors (k3) and soft limits (k36, k37) in
// millimetres through their axis's resolution, every other number as the
// dictionary types it. Pure functions.
#pragma once

#include <cstdint>
#include <optional>

namespace tunewright {

enum class BackupValueKind {
  integer,         // "%d"
  real,            // float, "%f"
  resolution,      // k0: float, "%.9f"
  mapping_factor,  // k3: float factor x resolution, "%f"
  soft_limit,      // k36, k37: counts x resolution, "%f"
};

BackupValueKind backup_value_kind(unsigned n);

// The resolution parameter of n's axis block (P100, P200, P300 or P400), for
// the kinds converted through it.
int resolution_param(unsigned n);

// Whether the import divides by this resolution. A resolution of 0 (an
// unused axis) or one that is no finite number multiplied the backup's
// values into 0, NaN or infinity: dividing would not give them back.
bool resolution_divides(float resolution);

// The mapping factor to store for the file's millimetres: their quotient by
// the resolution in single precision, or the file's number as it stands when
// the resolution does not divide.
float mapping_factor_from_file(float millimetres, float resolution);

// The soft limit to store, in counts, for the file's millimetres: the same
// quotient (or number as it stands) to the nearest count, halves away from
// zero. NaN gives 0. Beyond the count range: the end of the range for an
// infinity and for a quotient within one float step of it (the backup prints
// a limit of 2^31 - 1 counts as 2^31 counts times the resolution); nothing
// for a number further out.
std::optional<std::int32_t> soft_limit_from_file(float millimetres, float resolution);

}  // namespace tunewright
