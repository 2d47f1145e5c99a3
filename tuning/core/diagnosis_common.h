// Numbers both diagnosis machines and their session share.
#pragma once

#include <cstdint>

#include "movaris/protocol/status_bits.h"
namespace tunewright::diagnosis {

inline constexpr const char* kSection = "Setting guide step1";

// AxisStatus bits.
inline constexpr int kPositiveLimit = movaris::protocol::AXIS_POSITIVE_LIMIT;
inline constexpr int kNegativeLimit = movaris::protocol::AXIS_NEGATIVE_LIMIT;
inline constexpr int kMotionComplete = movaris::protocol::AXIS_MOTION_COMPLETE;
inline constexpr int kHomed = movaris::protocol::AXIS_HOMED;
inline constexpr int kEitherLimit = kPositiveLimit | kNegativeLimit;

inline bool complete(int status) { return (status & kMotionComplete) != 0; }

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
