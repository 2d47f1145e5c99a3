// One motion job per axis.
//
// Every job that moves an axis (the burn-in, the auto-diagnosis, the ramp
// test, the demo's homing, point and coordinated moves, jogging, the joystick
// calibration) claims the axes it moves before it sends anything, and holds
// the claim for as long as it runs. A second job that asks for a claimed axis
// is refused at once, told which job holds it, and sends nothing; another
// axis is free. The claim is a guard: whatever way a job ends (its own end,
// a stop, a failure, its window going), the axes are free again.
//
// One registry for the process (axis_claims); any thread may claim and
// release.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>

namespace tunewright {

enum class MotionJob { burn_in, diagnosis, ramp_test, demo_homing, demo_move, jogging, joystick_calibration };

// Bit a stands for axis a (0 X .. 3 U).
inline constexpr unsigned axis_bit(int axis) { return 1u << axis; }

// Who holds the first claimed axis a job asked for.
struct ClaimRefusal {
  MotionJob holder = MotionJob::burn_in;
  int axis = 0;

  bool operator==(const ClaimRefusal&) const = default;
};

class AxisClaims;

// The axes a job holds, released when it goes (or earlier, axis by axis).
class MotionClaim {
 public:
  MotionClaim() = default;
  MotionClaim(MotionClaim&& other) noexcept;
  MotionClaim& operator=(MotionClaim&& other) noexcept;
  MotionClaim(const MotionClaim&) = delete;
  MotionClaim& operator=(const MotionClaim&) = delete;
  ~MotionClaim() { release(); }

  unsigned axes() const { return axes_; }
  bool holds(int axis) const { return (axes_ & axis_bit(axis)) != 0; }
  explicit operator bool() const { return axes_ != 0; }

  void release();
  void release(unsigned axes);
  // Hands the axes given (of those held) to a guard of their own, so that
  // they can be released apart from the rest.
  MotionClaim split(unsigned axes);

 private:
  friend class AxisClaims;
  MotionClaim(AxisClaims* registry, unsigned axes) : registry_(registry), axes_(axes) {}

  AxisClaims* registry_ = nullptr;
  unsigned axes_ = 0;
};

struct ClaimOutcome {
  MotionClaim claim;
  std::optional<ClaimRefusal> refused;

  bool granted() const { return !refused; }
};

class AxisClaims {
 public:
  // All the axes or none: a refusal names the job holding the first of them
  // that is taken.
  ClaimOutcome claim(MotionJob job, unsigned axes);
  std::optional<MotionJob> holder(int axis) const;

 private:
  friend class MotionClaim;
  void release(unsigned axes);

  mutable std::mutex mutex_;
  std::array<std::optional<MotionJob>, 4> holders_{};
};

// The process's registry.
AxisClaims& axis_claims();

// The refusal in the user's language: which axis, which job holds it.
std::string claim_refusal_text(const ClaimRefusal& refusal);
// The job's name in the user's language.
std::string motion_job_name(MotionJob job);

}  // namespace tunewright
