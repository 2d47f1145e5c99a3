// Numbers both diagnosis machines and their session share.
#pragma once

#include <cstdint>

namespace tunewright::diagnosis {

inline constexpr const char* kSection = "Setting guide step1";

// AxisStatus bits.
inline constexpr int kPositiveLimit = 0x20;
inline constexpr int kNegativeLimit = 0x40;
inline constexpr int kMotionComplete = 0x400;
inline constexpr int kHomed = 0x800;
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
