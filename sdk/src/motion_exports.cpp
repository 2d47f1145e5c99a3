// The motion exports: homing, planned single and interpolated moves, relative
// moves, jogging, the probing move and clearing an axis, with the cache reads
// of the planning factors.
//
// movaris_single_move_to and the relative moves read through the locking
// exports before they take the lock for the move; an interpolated move holds
// the lock from its reads to its last frame and reads through the unlocked
// internals (controller_reads.h).
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "axis_units.h"
#include "call_lock.h"
#include "controller_reads.h"
#include "exchange.h"
#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "speed_planning.h"
#include "trace_log.h"

namespace movaris::sdk {

namespace {

using protocol::append_f32_le;

constexpr std::uint8_t kMaskX = 1;
constexpr std::uint8_t kMaskY = 2;
constexpr std::uint8_t kMaskXYZ = 7;

// L(a, d). T comes from movaris_initial; a T below the minimum is raised in
// the record and stays raised until the next movaris_initial. V is read from
// the parameter cache each time: the program writes a new maximum speed into
// the cache (register 356 + 100a) so that planning follows it at once.
double axis_limit(int axis, double distance) {
  LibraryState& s = state();
  auto& accel_time = s.axis_accel_time[static_cast<std::size_t>(axis)];
  accel_time = effective_accel_time(accel_time.load());
  const AxisProfile profile{accel_time.load(), cached_float(axis_param(axis, axis_offset::kMaxSpeed)),
                            s.param(axis_param(axis, axis_offset::kShortMoveFloor))};
  return axis_speed_limit(profile, distance);
}

double planned_single_speed(int axis, double distance, double requested) {
  const double limit = axis_limit(axis, distance);
  return requested < limit ? requested : limit;
}

// Every value a move carries must fit the frame's floats.
bool fits_floats(const double* values, int count) {
  float ignored = 0.0f;
  for (int i = 0; i < count; ++i)
    if (!to_wire_float(values[i], ignored)) return false;
  return true;
}

void append_floats(std::uint8_t*& cursor, std::initializer_list<double> values) {
  for (const double value : values) append_f32_le(static_cast<float>(value), cursor);
}

// CMD_MOVE_AXIS [axis, speed, target]; the caller checked the floats.
int send_single_move(int axis, double speed, double target) {
  std::uint8_t* cursor = start_request(protocol::CMD_MOVE_AXIS);
  *cursor++ = static_cast<std::uint8_t>(axis);
  append_floats(cursor, {speed, target});
  return export_result(exchange_frame());
}

// The planned single move of an interpolated move, under its lock.
int move_single_axis(int axis, double speed, double target) {
  if (const int result = read_axis_status("get_axis_status"); result != 0) return result;
  if (const int result = read_scale("get_scale"); result != 0) return result;
  LibraryState& s = state();
  const double planned =
      planned_single_speed(axis, std::fabs(target - s.positions[static_cast<std::size_t>(axis)]), speed);
  if (!fits_floats(&planned, 1)) return MOVARIS_RC_INVALID_ARGUMENT;
  s.reply[protocol::kResultByte] = 0;
  const int result = send_single_move(axis, planned, target);
  trace_call(result, "single_move_to(axis=%d,speed=%.2f,target_pos=%.4f)", axis, speed, target);
  return result;
}

int read_for_interpolation(int axes) {
  // XY reads the status first, XYZ the positions first.
  if (axes == 2) {
    if (const int result = read_axis_status("get_axis_status"); result != 0) return result;
    return read_scale("get_scale");
  }
  if (const int result = read_scale("get_scale"); result != 0) return result;
  return read_axis_status("get_axis_status");
}

// An interpolated move of X, Y (and Z) once the positions are read: per
// axis the distance to travel and the limit L it may be given.
struct MovePlan {
  int axes;
  double s0;  // the requested speed capped at kVectorSpeedCap
  const double* target;
  std::array<double, kPlannedAxisCount> distance{};
  std::array<double, kPlannedAxisCount> limit{};

  bool moves(int axis) const { return is_moving(distance[static_cast<std::size_t>(axis)]); }
  int moving_axes() const {
    int moving = 0;
    for (int i = 0; i < axes; ++i) moving += moves(i) ? 1 : 0;
    return moving;
  }
};

MovePlan plan_move(int axes, double s0, const double* target) {
  const LibraryState& s = state();
  MovePlan plan{axes, s0, target};
  for (int i = 0; i < axes; ++i) {
    const auto a = static_cast<std::size_t>(i);
    plan.distance[a] = std::fabs(target[i] - s.positions[a]);
    plan.limit[a] = axis_limit(i, plan.distance[a]);
  }
  return plan;
}

// The first move after homing: each axis on its own, 50 ms apart.
int move_axis_by_axis(const MovePlan& plan) {
  for (int i = 0; i < plan.axes; ++i) {
    pause_ms(kAxisByAxisPauseMs);
    if (const int result = move_single_axis(i, plan.s0, plan.target[i]); result != 0) return result;
  }
  return MOVARIS_RC_OK;
}

// An XY move in which at most one axis travels: X, then Y, as single moves.
int move_as_two_single_moves(const MovePlan& plan) {
  if (const int result = move_single_axis(0, plan.s0, plan.target[0]); result != 0) return result;
  return move_single_axis(1, plan.s0, plan.target[1]);
}

// CMD_MOVE_LINEAR at the vector speed, with its trace line.
int send_vector_move(const MovePlan& plan) {
  const auto axes = static_cast<std::size_t>(plan.axes);
  const double speed = vector_speed(std::span(plan.distance.data(), axes), std::span(plan.limit.data(), axes), plan.s0);
  const double* target = plan.target;
  const std::uint8_t mask =
      plan.axes == 3 ? kMaskXYZ
                     : static_cast<std::uint8_t>((plan.moves(0) ? kMaskX : 0) | (plan.moves(1) ? kMaskY : 0));
  // A two-axis move carries the present Z position, so that a controller
  // that disregarded the mask would leave Z where it is.
  const double z = plan.axes == 3 ? target[2] : state().positions[2];
  const double sent[] = {speed, target[0], target[1], z};
  if (!fits_floats(sent, 4)) return MOVARIS_RC_INVALID_ARGUMENT;

  std::uint8_t* cursor = start_request(protocol::CMD_MOVE_LINEAR);
  *cursor++ = mask;
  append_floats(cursor, {speed, target[0], target[1], z});
  const int result = export_result(exchange_frame());
  if (plan.axes == 2)
    trace_call(result, "movaris_XY_move_to(speed=%.2f,target_pos[0]=%.4f,target_pos[1]=%.4f)", speed, target[0],
               target[1]);
  else
    trace_call(result,
               "movaris_XYZ_move_to(speed=%.2f,target_pos[0]=%.4f,target_pos[1]=%.4f,target_pos[2]=%.4f),"
               "unAxisCode=%d ",
               speed, target[0], target[1], target[2], int{mask});
  return result;
}

// X, Y (and Z) to target; holds the call lock from the reads to the last frame.
int interpolated_move(int axes, double requested, const double* target) {
  if (target == nullptr || !std::isfinite(requested) || !fits_floats(target, axes)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  const double s0 = capped_vector_speed(requested);
  if (axes == 2)
    trace_call(0, "movaris_XY_move_to(speed=%.2f,target_pos[0]=%.4f,target_pos[1]=%.4f),original record", s0, target[0],
               target[1]);
  if (const int result = read_for_interpolation(axes); result != 0) return call.finish(result);
  const MovePlan plan = plan_move(axes, s0, target);

  LibraryState& s = state();
  if (s.homed_since_move != 0) {
    s.homed_since_move = 0;
    return call.finish(move_axis_by_axis(plan));
  }
  if (axes == 2 && plan.moving_axes() <= 1) return call.finish(move_as_two_single_moves(plan));
  return call.finish(send_vector_move(plan));
}

// Present X, Y, Z plus deltas; the read's result when it fails.
int relative_targets(const double* delta, int axes, std::array<double, 3>& target) {
  double position[3] = {};
  if (const int result = movaris_get_scale(&position[0], &position[1], &position[2]); result != 0) return result;
  for (int i = 0; i < axes; ++i) target[static_cast<std::size_t>(i)] = position[i] + delta[i];
  return 0;
}

int send_jog(int axis, double max_speed, double speed) {
  std::uint8_t* cursor = start_request(protocol::CMD_JOG);
  *cursor++ = static_cast<std::uint8_t>(axis);
  append_floats(cursor, {max_speed, speed});
  return export_result(exchange_frame());
}

}  // namespace

}  // namespace movaris::sdk

using namespace movaris::sdk;
namespace protocol = movaris::protocol;

extern "C" int movaris_go_home(int axis, double speed) {
  if (!valid_axis(axis) || !fits_floats(&speed, 1)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  state().homed_since_move = 1;
  std::uint8_t* cursor = start_request(protocol::CMD_GO_HOME);
  *cursor++ = static_cast<std::uint8_t>(axis);
  append_floats(cursor, {speed});
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_go_home(axis=%d)", axis);
  return call.finish(result);
}

extern "C" int movaris_single_move_to(int axis, double speed, double target) {
  if (!valid_axis(axis) || !std::isfinite(speed) || !fits_floats(&target, 1)) return MOVARIS_RC_INVALID_ARGUMENT;
  double planned = speed;
  if (valid_axis(axis, kPlannedAxisCount)) {
    // Outside the lock: another caller may act between these reads and the move.
    int status[4] = {};
    if (const int result = movaris_get_axis_status(status); result != 0) return result;
    double position[3] = {};
    if (const int result = movaris_get_scale(&position[0], &position[1], &position[2]); result != 0) return result;
    planned = planned_single_speed(axis, std::fabs(target - position[axis]), speed);
  }
  if (!fits_floats(&planned, 1)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  const int result = send_single_move(axis, planned, target);
  trace_call(result, "movaris_single_move_to(axis=%d,speed=%.2f,target_pos=%.4f)", axis, planned, target);
  return call.finish(result);
}

extern "C" int movaris_XY_move_to(double speed, const double target[2]) { return interpolated_move(2, speed, target); }

extern "C" int movaris_XYZ_move_to(double speed, const double target[3]) { return interpolated_move(3, speed, target); }

extern "C" int movaris_single_move_to_rel(int axis, double speed, double delta) {
  if (!valid_axis(axis, kPlannedAxisCount) || !std::isfinite(speed) || !std::isfinite(delta))
    return MOVARIS_RC_INVALID_ARGUMENT;
  std::array<double, 3> target{};
  const double deltas[3] = {axis == 0 ? delta : 0.0, axis == 1 ? delta : 0.0, axis == 2 ? delta : 0.0};
  if (const int result = relative_targets(deltas, 3, target); result != 0) return result;
  return movaris_single_move_to(axis, speed, target[static_cast<std::size_t>(axis)]);
}

extern "C" int movaris_XY_move_to_rel(double speed, const double delta[2]) {
  if (delta == nullptr || !std::isfinite(speed) || !all_finite(delta, 2)) return MOVARIS_RC_INVALID_ARGUMENT;
  std::array<double, 3> target{};
  if (const int result = relative_targets(delta, 2, target); result != 0) return result;
  return movaris_XY_move_to(speed, target.data());
}

extern "C" int movaris_XYZ_move_to_rel(double speed, const double delta[3]) {
  if (delta == nullptr || !std::isfinite(speed) || !all_finite(delta, 3)) return MOVARIS_RC_INVALID_ARGUMENT;
  std::array<double, 3> target{};
  if (const int result = relative_targets(delta, 3, target); result != 0) return result;
  return movaris_XYZ_move_to(speed, target.data());
}

extern "C" int movaris_jog_start(int axis, double max_speed) {
  if (!valid_axis(axis) || !fits_floats(&max_speed, 1)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  state().jog_max_speed[static_cast<std::size_t>(axis)] = max_speed;
  const int result = send_jog(axis, max_speed, 0.0);
  trace_call(result, "movaris_jog_start(axis=%d,jog_speed_max=%.4f)", axis, max_speed);
  return call.finish(result);
}

extern "C" int movaris_change_speed(int axis, double speed) {
  if (!valid_axis(axis) || !fits_floats(&speed, 1)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  const int result = send_jog(axis, state().jog_max_speed[static_cast<std::size_t>(axis)], speed);
  trace_call(result, "movaris_change_speed(axis=%d,curnt_speed=%.4f)", axis, speed);
  return call.finish(result);
}

extern "C" int movaris_jog_stop(void) {
  CallScope call;
  if (!call.held()) return call.refusal();
  start_request(protocol::CMD_JOG_STOP)[0] = 0;
  const int result = export_result(exchange_frame());
  trace_call(result, "movaris_jog_stop()");
  return call.finish(result);
}

extern "C" int movaris_touch_move(double touch_speed, double comeback_speed, double search_radius,
                                  const double target[3]) {
  if (target == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  const double values[] = {touch_speed, comeback_speed, search_radius, target[0], target[1], target[2]};
  if (!fits_floats(values, 6)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  std::uint8_t* cursor = start_request(protocol::CMD_TOUCH_MOVE);
  append_floats(cursor, {touch_speed, comeback_speed, search_radius, target[0], target[1], target[2]});
  const int result = export_result(exchange_frame());
  trace_call(result,
             "movaris_touch_move(touch_speed=%.2f,comeback_speed=%.2f,search_radius=%.2f,target_pos[0]=%.3f,"
             "target_pos[1]=%.3f,target_pos[2]=%.3f)",
             touch_speed, comeback_speed, search_radius, target[0], target[1], target[2]);
  return call.finish(result);
}

extern "C" int movaris_clear_status(int axis) {
  if (!valid_axis(axis)) return MOVARIS_RC_INVALID_ARGUMENT;
  CallScope call;
  if (!call.held()) return call.refusal();
  start_request(protocol::CMD_CLEAR_AXIS)[0] = static_cast<std::uint8_t>(axis);
  return call.finish(export_result(exchange_frame()));
}

extern "C" int movaris_get_max_speed(double speed[4]) {
  if (speed == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  for (int axis = 0; axis < kAxisCount; ++axis) speed[axis] = cached_float(axis_param(axis, axis_offset::kMaxSpeed));
  return cache_result();
}

extern "C" int movaris_get_profile(double time[4], double speed[4]) {
  if (time == nullptr || speed == nullptr) return MOVARIS_RC_INVALID_ARGUMENT;
  for (int axis = 0; axis < kAxisCount; ++axis) {
    const float max_speed = cached_float(axis_param(axis, axis_offset::kMaxSpeed));
    speed[axis] = max_speed;
    time[axis] = max_speed / cached_float(axis_param(axis, axis_offset::kAcceleration));  // single precision
  }
  return cache_result();
}
