// Numbers both diagnosis machines and their session share.
#pragma once

#include <cstdint>

#include "movaris/protocol/status_bits.h"
namespace tunewright::diagnosis {

inline constexpr const char* kSection = "Setting guide step1";

// AxisStatus with either limit input active.
inline constexpr int kEitherLimit = movaris::protocol::AXIS_POSITIVE_LIMIT | movaris::protocol::AXIS_NEGATIVE_LIMIT;

inline bool complete(int status) { return (status & movaris::protocol::AXIS_MOTION_COMPLETE) != 0; }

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
