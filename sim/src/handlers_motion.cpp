// Motion and counter commands. The axes plan in the controller's millimetres
// (scale counts x k0) and ramp with their acceleration k4; what the machine
// makes of the pulses is the axis's business (axis.h).
#include <algorithm>
#include <cmath>
#include <limits>

#include "movaris/sim/model.h"
#include "payload.h"

namespace movaris::sim {

using namespace payload;

namespace {

// No commanded speed goes beyond this (mm/s): far above any machine, and low
// enough that nothing a frame carries can run the plan out of range.
constexpr double kSpeedLimit = 10000.0;
// Targets within the scale counters' reach at any resolution the model takes.
constexpr double kTargetLimit = 1e6;

bool usable_speed(double speed) { return std::isfinite(speed) && speed > 0.0; }
bool usable_target(double mm) { return std::isfinite(mm) && std::fabs(mm) <= kTargetLimit; }

}  // namespace

Reply Model::refuse_motion(int a) {
  if (!emergency_stop && !box_emergency_stop) raise_error(axis_error(ERROR_MOTION_REFUSED, a));
  return Reply::refused();
}

Reply Model::clear_axis(const Request& r) {
  const int a = u8(r.payload, 0);
  if (!valid_axis(a)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  axis(a).clear_error(now(), settings(a));
  // Cleared, unless a cause still stands.
  status.last_error = ERROR_NONE;
  if (emergency_stop) status.last_error = ERROR_EMERGENCY_STOP;
  if (box_emergency_stop) status.last_error = ERROR_BOX_EMERGENCY_STOP;
  for (int other = 0; other < kAxisCount; ++other)
    if (axes[static_cast<std::size_t>(other)].in_following_error())
      status.last_error = axis_error(ERROR_FOLLOWING, other);
  return {};
}

Reply Model::set_inpos_window(const Request& r) {
  for (int a = 0; a < kAxisCount; ++a)
    parameters.working()[axis_param(a, protocol::axis_offset::kInposWindow)] = float_bits(f32_le(r.payload, 4 * a));
  return {};
}

Reply Model::set_pulse_count(const Request& r) {
  for (int a = 0; a < kAxisCount; ++a) set_command_count(a, i32_be(r.payload, 4 * a));
  return {};
}

Reply Model::set_soft_limit(const Request& r) {
  const int a = u8(r.payload, 0);
  if (!valid_axis(a)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  parameters.working()[axis_param(a, protocol::axis_offset::kSoftLimitPositive)] =
      static_cast<std::uint32_t>(i32_le(r.payload, 1));
  parameters.working()[axis_param(a, protocol::axis_offset::kSoftLimitNegative)] =
      static_cast<std::uint32_t>(i32_le(r.payload, 5));
  refresh_settings();
  return {};
}

Reply Model::jog(const Request& r) {
  const int a = u8(r.payload, 0);
  const double max_speed = std::min<double>(std::fabs(f32_le(r.payload, 1)), kSpeedLimit);
  const double speed = f32_le(r.payload, 5);
  if (!valid_axis(a) || !std::isfinite(max_speed) || !std::isfinite(speed))
    return Reply::with_status(STATUS_BAD_ARGUMENT);
  // Into an active limit, beyond a soft limit or while stopped: the axis
  // stays, quietly; a jog is a hand on a button, not a program.
  if (!axis(a).jog(now(), settings(a), std::clamp(speed, -max_speed, max_speed))) return Reply::refused();
  if (a < 3 && speed != 0.0) touch_move_running_ = false;
  return {};
}

Reply Model::jog_stop(const Request&) {
  for (int a = 0; a < kAxisCount; ++a) axis(a).jog_stop(now(), settings(a));
  return {};
}

Reply Model::go_home(const Request& r) {
  const int a = u8(r.payload, 0);
  const double speed = f32_le(r.payload, 1);
  // The sign of the speed gives the direction of the search.
  if (!valid_axis(a) || !std::isfinite(speed) || speed == 0.0) return Reply::with_status(STATUS_BAD_ARGUMENT);
  if (!axis(a).home(now(), settings(a), std::clamp(speed, -kSpeedLimit, kSpeedLimit))) return Reply::refused();
  if (a < 3) touch_move_running_ = false;
  return {};
}

Reply Model::move_axis(const Request& r) {
  const int a = u8(r.payload, 0);
  const double speed = f32_le(r.payload, 1);
  const double target = f32_le(r.payload, 5);
  if (!valid_axis(a) || !usable_speed(speed) || !usable_target(target)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  if (!axis(a).move(now(), settings(a), target, std::min(speed, kSpeedLimit))) return refuse_motion(a);
  if (a < 3) touch_move_running_ = false;
  return {};
}

// X, Y and Z along one straight line, all arriving together: one plan of the
// path length, each axis following its share, the path's acceleration the
// highest every axis can give.
Reply Model::start_linear(std::uint8_t mask, float speed, const float* targets_mm) {
  if ((mask & ~0x07) != 0 || !usable_speed(speed)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  for (int a = 0; a < 3; ++a)
    if ((mask & (1 << a)) && !usable_target(targets_mm[a])) return Reply::with_status(STATUS_BAD_ARGUMENT);
  const SimTime t = now();
  std::array<double, 3> from{}, delta{};
  double length_sq = 0.0;
  for (int a = 0; a < 3; ++a) {
    if (!(mask & (1 << a))) continue;
    if (!axis(a).may_move_to(t, settings(a), targets_mm[a])) return refuse_motion(a);
    from[a] = axis(a).start_state(t, settings(a)).position;
    delta[a] = targets_mm[a] - from[a];
    length_sq += delta[a] * delta[a];
  }
  const double length = std::sqrt(length_sq);
  if (length == 0.0) return {};
  double accel = std::numeric_limits<double>::infinity();
  for (int a = 0; a < 3; ++a)
    if (delta[a] != 0.0) accel = std::min(accel, settings(a).acceleration * length / std::fabs(delta[a]));
  const Profile path = Profile::move(t, {0.0, 0.0}, length, std::min<double>(speed, kSpeedLimit), accel);
  for (int a = 0; a < 3; ++a)
    if (delta[a] != 0.0) axis(a).follow(settings(a), path.along(delta[a] / length, from[a]), Activity::move);
  return {};
}

Reply Model::move_linear(const Request& r) {
  const float targets[3] = {f32_le(r.payload, 5), f32_le(r.payload, 9), f32_le(r.payload, 13)};
  touch_move_running_ = false;
  return start_linear(u8(r.payload, 0), f32_le(r.payload, 1), targets);
}

Reply Model::stop(const Request& r) {
  const int a = u8(r.payload, 0);
  if (!valid_axis(a)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  axis(a).stop(now(), settings(a), u8(r.payload, 1) != protocol::stop_mode::kDecelerate);
  return {};
}

Reply Model::touch_move(const Request& r) {
  TouchMove move;
  move.touch_speed = f32_le(r.payload, 0);
  move.comeback_speed = f32_le(r.payload, 4);
  move.search_radius = f32_le(r.payload, 8);
  for (int a = 0; a < 3; ++a) move.target[a] = f32_le(r.payload, 12 + 4 * a);
  host.last_touch_move = move;
  Reply reply = start_linear(0x07, move.touch_speed, move.target.data());
  touch_move_running_ = reply.status == STATUS_EXECUTED;
  return reply;
}

Reply Model::set_scale_axis(const Request& r) {
  const int a = u8(r.payload, 0);
  if (!valid_axis(a)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  set_scale_count(a, i32_le(r.payload, 1));
  return {};
}

Reply Model::set_scale_xyz(const Request& r) {
  for (int a = 0; a < 3; ++a) set_scale_count(a, i32_le(r.payload, 4 * a));
  return {};
}

}  // namespace movaris::sim
