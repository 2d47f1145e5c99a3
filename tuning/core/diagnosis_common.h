// Numbers both diagnosis machines and their session share.
#pragma once

#include <cstdint>

#include "movaris/protocol/status_bits.h"
namespace tunewright::diagnosis {

inline constexpr const char* kSection = "Setting guide step1";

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

}  // namespace tunewright::diagnosis
