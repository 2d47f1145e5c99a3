// Numbers both diagnosis machines and their session share.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "movaris/protocol/status_bits.h"
#include "tunewright/tuning/diagnosis.h"

namespace tunewright::diagnosis {

inline constexpr const char* kSection = "Setting guide step1";

// The pause after the first limit is found, before the search turns round.
inline constexpr std::chrono::milliseconds kAfterFirstLimit{200};

// AxisStatus with either limit input active.
inline constexpr int kEitherLimit =
    movaris::protocol::axis_status::kPositiveLimit | movaris::protocol::axis_status::kNegativeLimit;

inline bool complete(int status) { return (status & movaris::protocol::axis_status::kMotionComplete) != 0; }

// k9 turned round: a motor that ran as wired (1) runs reversed (-1), any
// other word becomes 1.
inline std::int32_t reversed_motor_direction(std::int32_t k9) { return k9 == 1 ? -1 : 1; }
// k1 turned round: a scale counting as wired (1) counts reversed (0), any
// other word becomes 1.
inline std::int32_t reversed_scale_direction(std::int32_t k1) { return k1 == 1 ? 0 : 1; }

// Marks a step as running for its lifetime.
class BusyStep {
 public:
  explicit BusyStep(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyStep() { busy_ = false; }
  BusyStep(const BusyStep&) = delete;
  BusyStep& operator=(const BusyStep&) = delete;

 private:
  bool& busy_;
};

// A row of a machine's table: the block runs while its state bit is set and
// returns false when it ended the run.
template <class Machine>
struct Block {
  std::int32_t bit;
  bool (Machine::*run)();
  bool show_log_after = false;  // the log is shown before the next block runs
};

// One tick of a machine: nothing while a step is running; the log when no run
// goes on; else the blocks whose bit is set, in the table's order (a block
// that sets the next state lets that block run in the same tick) until one
// ends the run, then the log.
template <class Machine>
void run_blocks(DiagnosisRun& run, Machine& machine, std::span<const Block<Machine>> blocks) {
  if (run.busy) return;
  if (run.state == 0) {
    run.refresh_log();
    return;
  }
  const BusyStep busy(run.busy);
  for (const Block<Machine>& block : blocks) {
    if ((run.state & block.bit) == 0) continue;
    if (!(machine.*block.run)()) return;
    if (block.show_log_after) run.refresh_log();
  }
  run.refresh_log();
}

}  // namespace tunewright::diagnosis
