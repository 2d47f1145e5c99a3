// How the backup file carries each parameter's value, shared by the backup
// writer and the import: the axis resolutions (k0) as floats with nine
// decimals, the mapping factors (k3) and soft limits (k36, k37) in
// millimetres through their axis's resolution, every other number as the
// dictionary types it. Pure functions.
#pragma once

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

}  // namespace tunewright
