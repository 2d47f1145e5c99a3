#include "tunewright/demo/joystick_enable.h"

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/login.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

JoystickSwitch switch_joystick_on(Controller& controller, std::int32_t login_password, const JoystickSpeeds& speeds,
                                  const std::function<void()>& store_to_flash) {
  check_password(login_password, controller);
  std::array<double, 3> low{};
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = speeds.ratio * speeds.high[axis];
    write_param_f32(proto::axis_param(axis, proto::K_JOYSTICK_HIGH_SPEED), static_cast<float>(speeds.high[axis]),
                    controller);
    write_param_f32(proto::axis_param(axis, proto::K_JOYSTICK_LOW_SPEED), static_cast<float>(low[axis]), controller);
  }
  store_to_flash();

  int flags = 0;
  controller.get_motion_status(&flags);
  if ((static_cast<std::uint32_t>(flags) & proto::MOTION_JOYSTICK_ENABLED) != 0) {
    controller.disable_joystick();
    return {};
  }
  const int result = controller.enable_joystick(low.data(), speeds.high.data());
  return {result == 0, result};
}

}  // namespace tunewright
