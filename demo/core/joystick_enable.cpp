/*
 * Reads, combines and applies the joystick's high and low speeds for three axes, each held as a
 * float's bit pattern in a 32-bit parameter. read_joystick_speeds reads the stored words and notes
 * failed reads. joystick_speeds mixes the typed values with those words, and
 * unread_joystick_speeds lists the failed reads that mix would rely on. switch_joystick_on writes
 * the words with the login password, saves them to flash, and then toggles the joystick by its
 * enabled flag.
 */
#include "tunewright/demo/joystick_enable.h"

#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/login.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

int high_param(int axis) { return proto::axis_param(axis, proto::axis_offset::kJoystickHighSpeed); }
int low_param(int axis) { return proto::axis_param(axis, proto::axis_offset::kJoystickLowSpeed); }

}  // namespace

// A value is empty when its read failed, and that failure is noted in failed.
StoredJoystickSpeeds read_joystick_speeds(Controller& controller) {
  StoredJoystickSpeeds stored;
  for (int axis = 0; axis < 3; ++axis) {
    const auto a = static_cast<std::size_t>(axis);
    stored.high[a] = stored.failed.note(high_param(axis), read_param_u32(controller, high_param(axis))).value;
    stored.low[a] = stored.failed.note(low_param(axis), read_param_u32(controller, low_param(axis))).value;
  }
  return stored;
}

// Only the X speeds make the ratio, and it is empty unless both were read. A non-finite ratio (for
// example, a stored high of 0.0) becomes 0.
std::optional<double> stored_joystick_ratio(const StoredJoystickSpeeds& stored) {
  if (!stored.high[0] || !stored.low[0]) return std::nullopt;
  const float high = std::bit_cast<float>(*stored.high[0]);
  const float low = std::bit_cast<float>(*stored.low[0]);
  const double ratio = static_cast<double>(low) / static_cast<double>(high);
  return std::isfinite(ratio) ? ratio : 0.0;
}

// Lists only the failures joystick_speeds would use: an axis's high when none was typed, its low
// when neither its high nor a ratio was typed, and otherwise the X pair behind the stored ratio.
// contains keeps numbers unique across axes.
UnreadParams unread_joystick_speeds(const StoredJoystickSpeeds& stored, const TypedJoystickSpeeds& typed) {
  UnreadParams unread;
  const auto need = [&](int number) {
    for (const UnreadParam& read : stored.failed.list())
      if (read.number == number && !unread.contains(number)) unread.add(read);
  };
  for (int axis = 0; axis < 3; ++axis) {
    const auto a = static_cast<std::size_t>(axis);
    if (!typed.high[a]) need(high_param(axis));
    if (!typed.high[a] && !typed.ratio) {
      need(low_param(axis));
    } else if (!typed.ratio) {
      // The ratio read: low X / high X.
      need(high_param(0));
      need(low_param(0));
    }
  }
  return unread;
}

JoystickSpeeds joystick_speeds(const StoredJoystickSpeeds& stored, const TypedJoystickSpeeds& typed) {
  JoystickSpeeds speeds;
  // The typed ratio is used, else the stored one, else 0.
  const float ratio = static_cast<float>(typed.ratio.value_or(stored_joystick_ratio(stored).value_or(0.0)));
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const std::optional<double>& typed_high = typed.high[axis];
    const std::uint32_t stored_high = stored.high[axis].value_or(0);
    // A typed high is converted to float for its word, while a stored word is kept as it is, so it
    // goes back unchanged.
    speeds.high[axis] = typed_high ? *typed_high : std::bit_cast<float>(stored_high);
    speeds.high_word[axis] = typed_high ? std::bit_cast<std::uint32_t>(static_cast<float>(*typed_high)) : stored_high;
    // With nothing typed for the axis, the low keeps the stored word.
    if (!typed_high && !typed.ratio) {
      speeds.low_word[axis] = stored.low[axis].value_or(0);
      speeds.low[axis] = std::bit_cast<float>(speeds.low_word[axis]);
      continue;
    }
    // Otherwise the low follows the high; for example, a ratio of 0.1 and a high of 200 give 20.
    speeds.low[axis] = ratio * speeds.high[axis];
    speeds.low_word[axis] = std::bit_cast<std::uint32_t>(static_cast<float>(speeds.low[axis]));
  }
  return speeds;
}

JoystickSwitch switch_joystick_on(Controller& controller, std::int32_t login_password, const JoystickSpeeds& speeds,
                                  const std::function<FlashSaveResult()>& store_to_flash) {
  // As words, so that what goes back as read is bit for bit what was read.
  std::vector<ParamWrite> writes;
  for (int axis = 0; axis < 3; ++axis) {
    const auto a = static_cast<std::size_t>(axis);
    writes.push_back({high_param(axis), static_cast<std::int32_t>(speeds.high_word[a])});
    writes.push_back({low_param(axis), static_cast<std::int32_t>(speeds.low_word[a])});
  }
  JoystickSwitch outcome;
  outcome.writes = write_guarded(controller, login_password, writes);
  // The flash save runs whatever the guarded writes returned.
  outcome.writes.flash_save(store_to_flash());

  int flags = 0;
  controller.get_motion_status(&flags);
  // An enabled joystick is switched off instead and not enabled again; on and enable_result are
  // then not set here.
  if ((static_cast<std::uint32_t>(flags) & proto::motion_flags::kJoystickEnabled) != 0) {
    controller.disable_joystick();
    return outcome;
  }
  const int result = controller.enable_joystick(speeds.low.data(), speeds.high.data());
  outcome.on = result == 0;
  outcome.enable_result = result;
  return outcome;
}

}  // namespace tunewright
