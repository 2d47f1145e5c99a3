// The demo window's joystick switch, without the window: switching on writes
// the high speeds of X, Y and Z and the low ones (the ratio of them) with
// authentication, makes them permanent, then enables the joystick unless the
// controller reports it on already, in which case it goes off. The window
// checks its fields first and gives the flash save with its wait dialog.
// User-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "tunewright/controller.h"

namespace tunewright {

struct JoystickSpeeds {
  float ratio = 0.0f;            // low speed / high speed
  std::array<double, 3> high{};  // mm/s of X, Y, Z
};

struct JoystickSwitch {
  // The joystick is on afterwards: the window's box stays ticked.
  bool on = false;
  // movaris_enable_joystick's result, when it was called.
  std::optional<int> enable_result;
};

// store_to_flash returns once the save has ended.
JoystickSwitch switch_joystick_on(Controller& controller, std::int32_t login_password, const JoystickSpeeds& speeds,
                                  const std::function<void()>& store_to_flash);

}  // namespace tunewright
