// The demo window's joystick switch, without the window: switching on writes
// the high speeds of X, Y and Z and the low ones (the ratio of them) with
// authentication, makes them permanent, then enables the joystick unless the
// controller reports it on already, in which case it goes off. A speed the
// engineer did not type goes back exactly as it was read. Every write and
// the store go out whatever the ones before returned; the failures come back
// for the window to tell. The window checks what was typed first and gives
// the flash save with its wait dialog. User-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "tunewright/controller.h"
#include "tunewright/flash_save.h"
#include "tunewright/param_access.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

// The six speed parameters as read: P129, P229, P329 (high) and P130, P230,
// P330 (low), as their words; nothing for a read that failed.
struct StoredJoystickSpeeds {
  std::array<std::optional<std::uint32_t>, 3> high{};
  std::array<std::optional<std::uint32_t>, 3> low{};
  UnreadParams failed;

  bool complete() const { return failed.empty(); }
};
StoredJoystickSpeeds read_joystick_speeds(Controller& controller);

// The ratio the window shows for the speeds read: low X / high X, 0 when high
// X is 0 or either is no number; nothing when either was not read.
std::optional<double> stored_joystick_ratio(const StoredJoystickSpeeds& stored);

// What the engineer typed into the four fields; nothing for a field that
// still shows what was read.
struct TypedJoystickSpeeds {
  std::optional<double> ratio;
  std::array<std::optional<double>, 3> high;
};

// What the switch writes (as words) and enables the joystick with (mm/s).
struct JoystickSpeeds {
  std::array<std::uint32_t, 3> high_word{};
  std::array<std::uint32_t, 3> low_word{};
  std::array<double, 3> high{};
  std::array<double, 3> low{};
};

// The speeds that would have to come from reads that failed: the switch
// writes nothing while there are any.
UnreadParams unread_joystick_speeds(const StoredJoystickSpeeds& stored, const TypedJoystickSpeeds& typed);

// A high speed not typed goes back as read; a low speed as read while its
// high speed and the ratio are; any other low speed is the ratio (typed, or
// the one read) times the high speed, in single precision. Only for speeds
// with nothing unread (unread_joystick_speeds).
JoystickSpeeds joystick_speeds(const StoredJoystickSpeeds& stored, const TypedJoystickSpeeds& typed);

struct JoystickSwitch {
  // The joystick is on afterwards: the window's box stays ticked.
  bool on = false;
  // movaris_enable_joystick's result, when it was called.
  std::optional<int> enable_result;
  // The failed writes and store.
  WriteOutcome writes;
};

// store_to_flash returns once the save has ended, with its results.
JoystickSwitch switch_joystick_on(Controller& controller, std::int32_t login_password, const JoystickSpeeds& speeds,
                                  const std::function<FlashSaveResult()>& store_to_flash);

}  // namespace tunewright
