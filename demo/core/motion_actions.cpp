/*
 * Turns the demo window's speed settings into controller moves and unit conversions. The start_
 * functions and coordinated_move first claim the axes from axis_claims for a demo job. A refusal
 * returns at once with no controller call; otherwise each call's result, name, axis bits and speed
 * go back together with the claim, so the caller can watch the motion. Helpers turn slider
 * positions into a speed ratio, zero out non-finite max speeds, and convert U-axis speeds between
 * user units and pulses, giving nullopt where a zero divisor or a non-finite result would arise.
 */
#include "tunewright/demo/motion_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// Max speeds below this are used for jogging as they are; from this value up they are halved.
constexpr double kHalfSpeedFrom = 50.0;

std::optional<double> finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// Slider positions are thousandths: position 500 gives a ratio of 0.5.
double speed_ratio_of(int slider_position) { return slider_position / 1000.0; }

AxisValues read_max_speeds(Controller& controller) {
  AxisValues speeds{};
  controller.get_max_speed(speeds.data());
  // Non-finite readings become 0, so the speeds and ratios derived from them stay finite.
  for (double& speed : speeds)
    if (!std::isfinite(speed)) speed = 0.0;
  return speeds;
}

// For example, 40 stays 40 and 120 gives 60.
double jog_speed_from_max(double max_speed) { return max_speed < kHalfSpeedFrom ? max_speed : max_speed / 2; }

std::optional<float> UUnits::homing_speed_in_pulses(float homing_speed) const {
  // A zero resolution would divide by zero, so no conversion is given.
  if (resolution == 0.0f) return std::nullopt;
  const float pulses = homing_speed / resolution;
  if (!std::isfinite(pulses)) return std::nullopt;
  return pulses;
}

std::optional<double> UUnits::jog_speed_in_pulses(double jog_speed) const {
  if (resolution == 0.0f) return std::nullopt;
  // Adding 0.5 and then truncating rounds a positive speed to the nearest pulse: 10 / 0.3 is
  // 33.33, plus 0.5 is 33.83, truncated to 33.
  const double pulses = jog_speed / resolution + 0.5;
  // A result that would not fit in an int is refused.
  if (!std::isfinite(pulses) || std::fabs(pulses) >= std::numeric_limits<int>::max()) return std::nullopt;
  return std::trunc(pulses);
}

std::optional<double> UUnits::shown_speed(double counts_per_second) const {
  // In pulse mode the counts are shown as they are; otherwise they are divided by the mapping
  // factor.
  if (in_pulses()) return finite(counts_per_second);
  if (mapping == 0.0f) return std::nullopt;
  return finite(counts_per_second / mapping);
}

Read<float> read_finite_f32(Controller& controller, int number) {
  Read<float> read = read_param_f32(controller, number);
  // A successful read of NaN or infinity stays successful, but its value becomes 0; a failed read
  // stays failed.
  if (read && !std::isfinite(*read)) read.value = 0.0f;
  return read;
}

UUnits read_u_units(Controller& controller, UnreadParams* failed) {
  UnreadParams unread;
  const int resolution = proto::axis_param(proto::kAxisU, proto::axis_offset::kResolution);
  const int mapping = proto::axis_param(proto::kAxisU, proto::axis_offset::kMappingFactor);
  UUnits units;
  // Each failed read is noted with its parameter number and leaves its member at 0; the notes
  // reach the caller only when a list is given.
  units.resolution = unread.note(resolution, read_finite_f32(controller, resolution)).value_or(0.0f);
  units.mapping = unread.note(mapping, read_finite_f32(controller, mapping)).value_or(0.0f);
  units.mode =
      unread.note(proto::param::kUAxisUnits, read_param_i32(controller, proto::param::kUAxisUnits)).value_or(0);
  if (failed != nullptr) failed->add(unread);
  return units;
}

MotionStart start_homing(Controller& controller, int axis, double speed) {
  ClaimOutcome claimed = axis_claims().claim(MotionJob::demo_homing, axis_bit(axis));
  // On a refusal the refusal goes back with no calls and no claim, and the controller is not
  // touched.
  if (!claimed.granted()) return {claimed.refused, {}, {}};
  return {std::nullopt,
          {{controller.go_home(axis, speed), "movaris_go_home", axis_bit(axis), speed}},
          std::move(claimed.claim)};
}

MotionStart start_point_move(Controller& controller, int axis, double speed, double target) {
  ClaimOutcome claimed = axis_claims().claim(MotionJob::demo_move, axis_bit(axis));
  if (!claimed.granted()) return {claimed.refused, {}, {}};
  return {std::nullopt,
          {{controller.single_move_to(axis, speed, target), "movaris_single_move_to", axis_bit(axis), speed}},
          std::move(claimed.claim)};
}

namespace {

std::vector<CallResult> coordinated_calls(Controller& controller, AxisSelection selection, const AxisValues& positions,
                                          const AxisValues& max_speeds, double ratio) {
  // The vector speed is the ratio times the length of the first axes' max speeds: with 30 and 40
  // on X and Y and a ratio of 0.5, it is 0.5 × 50 = 25. The root is taken in float precision.
  const auto vector_speed = [&](int axes) {
    double sum = 0.0;
    for (int axis = 0; axis < axes; ++axis) sum += max_speeds[axis] * max_speeds[axis];
    return ratio * static_cast<double>(std::sqrt(static_cast<float>(sum)));
  };
  // All three axes go as one XYZ move with bits 0x7, and X with Y as one XY move with bits 0x3.
  // Any other choice moves each chosen axis alone at its full max speed, without the ratio.
  if (selection.x && selection.y && selection.z) {
    const double speed = vector_speed(3);
    return {{controller.XYZ_move_to(speed, positions.data()), "movaris_XYZ_move_to", 0x7, speed}};
  }
  if (selection.x && selection.y) {
    const double speed = vector_speed(2);
    return {{controller.XY_move_to(speed, positions.data()), "movaris_XY_move_to", 0x3, speed}};
  }
  std::vector<CallResult> results;
  const bool chosen[3] = {selection.x, selection.y, selection.z};
  for (int axis = 0; axis < 3; ++axis)
    if (chosen[axis])
      results.push_back({controller.single_move_to(axis, max_speeds[axis], positions[axis]), "movaris_single_move_to",
                         1u << axis, max_speeds[axis]});
  return results;
}

}  // namespace

MotionStart coordinated_move(Controller& controller, AxisSelection selection, const AxisValues& positions,
                             const AxisValues& max_speeds, double ratio) {
  // The claim covers exactly the chosen axes, so a refusal stops the whole move before any call is
  // made.
  const unsigned axes =
      (selection.x ? axis_bit(0) : 0u) | (selection.y ? axis_bit(1) : 0u) | (selection.z ? axis_bit(2) : 0u);
  ClaimOutcome claimed = axis_claims().claim(MotionJob::demo_move, axes);
  if (!claimed.granted()) return {claimed.refused, {}, {}};
  return {std::nullopt, coordinated_calls(controller, selection, positions, max_speeds, ratio),
          std::move(claimed.claim)};
}

}  // namespace tunewright
