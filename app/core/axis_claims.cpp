/*
 * Keeps a process-wide registry of which motion job holds each controller axis, so that a second
 * job cannot take an axis that is already held. claim takes all of the requested axes or none of
 * them, under a mutex, and hands back a move-only MotionClaim that remembers its registry and its
 * axis bits. Releasing or splitting that claim hands bits back or moves them elsewhere, and the
 * registry clears the holders of the bits it gets back. Job names and refusal texts come from the
 * lookup table under the job-end section.
 */
#include "tunewright/axis_claims.h"

#include <string_view>
#include <utility>

#include "movaris/protocol/controller_params.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace {

constexpr std::string_view kJobEndSection = "Job end";
// One bit per axis; with kAxisCount 4 this is 0xF.
constexpr unsigned kEveryAxis = (1u << movaris::protocol::kAxisCount) - 1;

}  // namespace

// The moved-from claim is left with a null registry and no axes, so a later release on it does
// nothing.
MotionClaim::MotionClaim(MotionClaim&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)), axes_(std::exchange(other.axes_, 0u)) {}

// Releases whatever this claim held before taking the other one over. The self check stops a
// self-move from releasing its own axes and then losing them.
MotionClaim& MotionClaim::operator=(MotionClaim&& other) noexcept {
  if (this != &other) {
    release();
    registry_ = std::exchange(other.registry_, nullptr);
    axes_ = std::exchange(other.axes_, 0u);
  }
  return *this;
}

void MotionClaim::release() { release(axes_); }

// Only bits this claim actually holds are released, so naming foreign axes does no harm. For
// example, holding 0b0101 and releasing 0b0110 frees only 0b0100 and leaves 0b0001.
void MotionClaim::release(unsigned axes) {
  const unsigned held = axes & axes_;
  if (held == 0 || registry_ == nullptr) return;
  axes_ &= ~held;
  registry_->release(held);
}

// Moves the requested held bits into a new claim on the same registry without telling the
// registry. An empty split gets a null registry, so releasing it is a no-op.
MotionClaim MotionClaim::split(unsigned axes) {
  const unsigned moved = axes & axes_;
  axes_ &= ~moved;
  return MotionClaim(moved != 0 ? registry_ : nullptr, moved);
}

// Bits beyond the axis count are dropped first. The first pass refuses on the lowest held axis and
// changes nothing; the second pass records the job only when every axis is free, so a claim is all
// or nothing. An empty mask succeeds with an empty claim.
ClaimOutcome AxisClaims::claim(MotionJob job, unsigned axes) {
  axes &= kEveryAxis;
  const std::lock_guard lock(mutex_);
  for (int axis = 0; axis < movaris::protocol::kAxisCount; ++axis) {
    const auto a = static_cast<std::size_t>(axis);
    if ((axes & axis_bit(axis)) != 0 && holders_[a]) return {MotionClaim(), ClaimRefusal{*holders_[a], axis}};
  }
  for (int axis = 0; axis < movaris::protocol::kAxisCount; ++axis)
    if ((axes & axis_bit(axis)) != 0) holders_[static_cast<std::size_t>(axis)] = job;
  return {MotionClaim(axes != 0 ? this : nullptr, axes), std::nullopt};
}

// An out-of-range axis gives no holder and never takes the lock.
std::optional<MotionJob> AxisClaims::holder(int axis) const {
  if (axis < 0 || axis >= movaris::protocol::kAxisCount) return std::nullopt;
  const std::lock_guard lock(mutex_);
  return holders_[static_cast<std::size_t>(axis)];
}

void AxisClaims::release(unsigned axes) {
  const std::lock_guard lock(mutex_);
  for (int axis = 0; axis < movaris::protocol::kAxisCount; ++axis)
    if ((axes & axis_bit(axis)) != 0) holders_[static_cast<std::size_t>(axis)].reset();
}

// A function-local static: one registry for the whole process, built on first use.
AxisClaims& axis_claims() {
  static AxisClaims registry;
  return registry;
}

// An enum value not listed falls through to an empty string.
std::string motion_job_name(MotionJob job) {
  switch (job) {
    case MotionJob::burn_in:
      return lookup_text(kJobEndSection, "Job burn-in");
    case MotionJob::diagnosis:
      return lookup_text(kJobEndSection, "Job diagnosis");
    case MotionJob::ramp_test:
      return lookup_text(kJobEndSection, "Job ramp test");
    case MotionJob::demo_homing:
      return lookup_text(kJobEndSection, "Job homing");
    case MotionJob::demo_move:
      return lookup_text(kJobEndSection, "Job move");
    case MotionJob::jogging:
      return lookup_text(kJobEndSection, "Job jogging");
    case MotionJob::joystick_calibration:
      return lookup_text(kJobEndSection, "Job calibration");
  }
  return {};
}

// Uses the axis letter for a valid index and '?' otherwise; the template is filled with that
// letter and the holder's job name.
std::string claim_refusal_text(const ClaimRefusal& refusal) {
  const std::string axis = refusal.axis >= 0 && refusal.axis < movaris::protocol::kAxisCount
                               ? std::string(1, movaris::protocol::kAxisLetters[static_cast<std::size_t>(refusal.axis)])
                               : std::string("?");
  return fill_in(lookup_text(kJobEndSection, "Axis claimed"), {axis, motion_job_name(refusal.holder)});
}

}  // namespace tunewright
