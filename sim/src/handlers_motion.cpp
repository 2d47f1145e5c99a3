// Motion and counter commands: constant-speed moves in controller time.
#include <algorithm>
#include <cmath>

#include "movaris/sim/model.h"
#include "payload.h"

namespace movaris::sim {

using namespace payload;

namespace {
bool usable_speed(double speed) { return std::isfinite(speed) && speed > 0.0; }
}  // namespace

Reply Model::clear_axis(const Request& r) {
  const int axis = u8(r.payload, 0);
  if (!valid_axis(axis)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  axes[axis].scripted_bits &= static_cast<std::uint16_t>(~AXIS_FOLLOWING_ERROR);
  return {};
}

Reply Model::set_inpos_window(const Request& r) {
  for (int a = 0; a < kAxisCount; ++a)
    parameters.working()[axis_param(a, K_INPOS_WINDOW)] = float_bits(f32_le(r.payload, 4 * a));
  return {};
}

Reply Model::set_pulse_count(const Request& r) {
  const SimTime t = now();
  for (int a = 0; a < kAxisCount; ++a) axes[a].command_offset = i32_be(r.payload, 4 * a) - axes[a].motion.position(t);
  return {};
}

Reply Model::set_soft_limit(const Request& r) {
  const int axis = u8(r.payload, 0);
  if (!valid_axis(axis)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  parameters.working()[axis_param(axis, K_SOFT_LIMIT_POSITIVE)] = static_cast<std::uint32_t>(i32_le(r.payload, 1));
  parameters.working()[axis_param(axis, K_SOFT_LIMIT_NEGATIVE)] = static_cast<std::uint32_t>(i32_le(r.payload, 5));
  return {};
}

Reply Model::jog(const Request& r) {
  const int axis = u8(r.payload, 0);
  const double max_speed = std::fabs(f32_le(r.payload, 1));
  const double speed = f32_le(r.payload, 5);
  double velocity = 0.0;
  if (!valid_axis(axis) || !std::isfinite(max_speed) ||
      !to_counts(axis, std::clamp(speed, -max_speed, max_speed), velocity))
    return Reply::with_status(STATUS_BAD_ARGUMENT);
  Axis& a = axes[axis];
  a.motion.run(now(), velocity);
  a.homing = false;
  a.jogging = velocity != 0.0;
  return {};
}

Reply Model::jog_stop(const Request&) {
  const SimTime t = now();
  for (Axis& a : axes) {
    if (!a.jogging) continue;
    a.motion.stop(t);
    a.jogging = false;
  }
  return {};
}

Reply Model::go_home(const Request& r) {
  const int axis = u8(r.payload, 0);
  double speed = 0.0;
  if (!valid_axis(axis) || !usable_speed(f32_le(r.payload, 1)) || !to_counts(axis, f32_le(r.payload, 1), speed))
    return Reply::with_status(STATUS_BAD_ARGUMENT);
  // The reference mark sits at scale count 0.
  Axis& a = axes[axis];
  a.motion.move_at_speed(now(), 0.0, std::fabs(speed));
  a.homing = true;
  a.homed = false;
  a.jogging = false;
  return {};
}

Reply Model::move_axis(const Request& r) {
  const int axis = u8(r.payload, 0);
  double speed = 0.0, target = 0.0;
  if (!valid_axis(axis) || !usable_speed(f32_le(r.payload, 1)) || !to_counts(axis, f32_le(r.payload, 1), speed) ||
      !to_counts(axis, f32_le(r.payload, 5), target))
    return Reply::with_status(STATUS_BAD_ARGUMENT);
  Axis& a = axes[axis];
  a.motion.move_at_speed(now(), target, std::fabs(speed));
  a.homing = false;
  a.jogging = false;
  return {};
}

Reply Model::start_linear(std::uint8_t mask, float speed, const float* targets_mm) {
  if ((mask & ~0x07) != 0 || !usable_speed(speed)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  std::array<double, 3> targets{};
  double length_sq = 0.0;
  for (int a = 0; a < 3; ++a) {
    if (!(mask & (1 << a))) continue;
    if (!to_counts(a, targets_mm[a], targets[a])) return Reply::with_status(STATUS_BAD_ARGUMENT);
    const double d = targets_mm[a] - position_mm(a);
    length_sq += d * d;
  }
  const SimTime t = now();
  const SimTime duration = travel_time(std::sqrt(length_sq) / speed);
  for (int a = 0; a < 3; ++a) {
    if (!(mask & (1 << a))) continue;
    axes[a].motion.move_to(t, targets[a], duration);
    axes[a].homing = false;
    axes[a].jogging = false;
  }
  return {};
}

Reply Model::move_linear(const Request& r) {
  const float targets[3] = {f32_le(r.payload, 5), f32_le(r.payload, 9), f32_le(r.payload, 13)};
  return start_linear(u8(r.payload, 0), f32_le(r.payload, 1), targets);
}

Reply Model::stop(const Request& r) {
  const int axis = u8(r.payload, 0);
  if (!valid_axis(axis)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  // Both modes end at once: the simulated axis has no deceleration ramp.
  Axis& a = axes[axis];
  a.motion.stop(now());
  a.homing = false;
  a.jogging = false;
  return {};
}

Reply Model::touch_move(const Request& r) {
  TouchMove move;
  move.touch_speed = f32_le(r.payload, 0);
  move.comeback_speed = f32_le(r.payload, 4);
  move.search_radius = f32_le(r.payload, 8);
  for (int a = 0; a < 3; ++a) move.target[a] = f32_le(r.payload, 12 + 4 * a);
  host.last_touch_move = move;
  return start_linear(0x07, move.touch_speed, move.target.data());
}

Reply Model::set_scale_axis(const Request& r) {
  const int axis = u8(r.payload, 0);
  if (!valid_axis(axis)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  Axis& a = axes[axis];
  const SimTime t = now();
  const double before = a.motion.position(t);
  a.motion.set_position(t, i32_le(r.payload, 1));
  a.command_offset -= a.motion.position(t) - before;  // the command counter keeps its value
  return {};
}

Reply Model::set_scale_xyz(const Request& r) {
  const SimTime t = now();
  for (int axis = 0; axis < 3; ++axis) {
    Axis& a = axes[axis];
    const double before = a.motion.position(t);
    a.motion.set_position(t, i32_le(r.payload, 4 * axis));
    a.command_offset -= a.motion.position(t) - before;
  }
  return {};
}

}  // namespace movaris::sim
