/*
 * Loads and stores the joystick settings page. load_joystick reads the calibration ranges,
 * directions, solution, power scheme, dead band, non-linearity and sleep time. Each failed read is
 * noted, and its member keeps its value. apply_writes builds the parameter writes for the
 * settings, and apply_sources lists the sleep, dead band, power and direction parameter numbers.
 * write_solution turns the joystick off before writing the solution, and restart_controller sends
 * a restart command with a mode byte.
 */
#include "tunewright/demo/joystick_settings.h"

#include <algorithm>
#include <limits>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/login.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// Assigns what was read; a failed read leaves the member and is noted.
void read_into(Controller& controller, UnreadParams& failed, int number, std::int32_t& member) {
  // note passes the read through, and only a successful one is assigned.
  if (const auto read = failed.note(number, read_param_i32(controller, number))) member = *read;
}

// Seconds to ms in single precision, truncated, as the field holds a float;
// held to the int32 range so that no value makes the conversion undefined.
std::int32_t sleep_ms(float seconds) {
  // For example, 2.5 s gives 2500 ms and 3e6 s gives int32 max. NaN fails the next test and gives
  // int32 min.
  const float ms = seconds * 1000.0f;
  if (!(ms > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  if (ms >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(ms);
}

}  // namespace

// Values 6 to 9 map to 0 to 3, values above 9 give 0, and values below 6 give negatives (5 gives
// -1). The subtraction is in 64 bits so that int32 min minus 6 cannot overflow.
std::int32_t solution_index_of(std::int32_t p64) {
  const std::int64_t index = static_cast<std::int64_t>(p64) - 6;
  if (index > 3) return 0;
  // Any negative index ticks no radio; held within the member's range.
  return static_cast<std::int32_t>(std::max<std::int64_t>(index, std::numeric_limits<std::int32_t>::min()));
}

LoadedJoystick load_joystick(Controller& controller) {
  LoadedJoystick loaded;
  UnreadParams& failed = loaded.failed;
  const auto read = [&](int number, std::int32_t& member) { read_into(controller, failed, number, member); };
  for (int axis = 0; axis < kStickAxes; ++axis) {
    AxisRange& range = loaded.calibration[static_cast<std::size_t>(axis)];
    read(proto::axis_param(axis, proto::axis_offset::kJoystickMax), range.maximum);
    read(proto::axis_param(axis, proto::axis_offset::kJoystickMin), range.minimum);
    read(proto::axis_param(axis, proto::axis_offset::kJoystickCentre), range.centre);
  }
  JoystickSettings& settings = loaded.settings;
  for (int axis = 0; axis < kStickAxes; ++axis)
    read(proto::axis_param(axis, proto::axis_offset::kJoystickDirection),
         settings.direction[static_cast<std::size_t>(axis)]);
  // The solution is read as a word and stored as the radio index derived from it.
  if (const auto p64 =
          failed.note(proto::param::kJoystickSolution, read_param_i32(controller, proto::param::kJoystickSolution)))
    settings.solution_index = solution_index_of(*p64);
  read(proto::param::kJoystickPower, settings.power_scheme);
  // The dead band is read from axis 0 only, and apply_writes writes it to every axis.
  read(proto::axis_param(0, proto::axis_offset::kJoystickDeadBand), settings.dead_band);
  read(proto::param::kJoystickNonLinearity, settings.non_linearity);
  loaded.sleep_ms =
      failed.note(proto::param::kJoystickSleep, read_param_i32(controller, proto::param::kJoystickSleep)).value;
  // The parameter holds milliseconds, so 1500 gives 1.5 seconds.
  if (loaded.sleep_ms) settings.sleep_seconds = static_cast<float>(*loaded.sleep_ms / 1000.0);
  return loaded;
}

std::vector<int> apply_sources() {
  std::vector<int> numbers{proto::param::kJoystickSleep, proto::axis_param(0, proto::axis_offset::kJoystickDeadBand),
                           proto::param::kJoystickPower};
  for (int axis = 0; axis < kStickAxes; ++axis)
    numbers.push_back(proto::axis_param(axis, proto::axis_offset::kJoystickDirection));
  return numbers;
}

std::vector<ParamWrite> apply_writes(const JoystickSettings& settings, std::optional<std::int32_t> sleep_ms_as_loaded) {
  std::vector<ParamWrite> writes;
  // Seconds in a float do not give every word back.
  writes.push_back({proto::param::kJoystickSleep, sleep_ms_as_loaded.value_or(sleep_ms(settings.sleep_seconds))});
  for (int axis = 0; axis < kStickAxes; ++axis) {
    writes.push_back(direction_write(axis, settings.direction[static_cast<std::size_t>(axis)]));
    writes.push_back({proto::axis_param(axis, proto::axis_offset::kJoystickDeadBand), settings.dead_band});
  }
  writes.push_back({proto::param::kJoystickNonLinearity, settings.non_linearity});
  // The power scheme is written only for solution indexes that has_power_scheme accepts.
  if (has_power_scheme(settings.solution_index))
    writes.push_back({proto::param::kJoystickPower, settings.power_scheme});
  return writes;
}

ParamWrite direction_write(int axis, std::int32_t direction) {
  return {proto::axis_param(axis, proto::axis_offset::kJoystickDirection), direction};
}

WriteOutcome write_solution(Controller& controller, std::int32_t password, std::int32_t index) {
  controller.disable_joystick();
  // solution_p64 turns the index back into the parameter's value, and the joystick has been
  // disabled before the write.
  return write_guarded(controller, password, {{proto::param::kJoystickSolution, solution_p64(index)}});
}

// One request byte carries the mode, and no reply bytes are asked for. The call's result is not
// used.
void restart_controller(Controller& controller, std::uint8_t mode) {
  std::array<std::uint8_t, 1> request{mode};
  std::array<std::uint8_t, 4> reply{};
  controller.super_command(proto::pass_through_code(proto::CMD_RESTART), 1, 0, request.data(), reply.data());
}

}  // namespace tunewright
