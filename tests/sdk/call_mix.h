// A mix of library calls whose replies can be checked against the
// simulator's state: parameter reads of distinct values, monitor groups,
// per-thread parameter-cache registers, stops and light levels. Used by the
// concurrency and lossy-link tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "movaris/sim/server.h"

namespace movaris::testing {

struct CallOutcome {
  int result = 0;
  bool wrong_data = false;  // result 0 but the data belong to another request
  std::string what;
};

class CallMix {
 public:
  // Gives P1000..P1999 and the monitor groups distinct values in the simulator.
  explicit CallMix(sim::Server& sim);

  // The call number n of a worker; the worker owns parameter-cache slot 1500 + worker.
  CallOutcome run(int worker, int n) const;

  static std::uint32_t parameter_value(int number) { return static_cast<std::uint32_t>(number) * 2654435761u; }

 private:
  std::array<std::array<std::uint32_t, 15>, 8> monitor_{};
};

}  // namespace movaris::testing
