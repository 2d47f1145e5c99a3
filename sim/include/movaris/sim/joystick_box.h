// The joystick box as the controller sees it: the stick's deflections and
// raw converter values, the key words, and the box's own status words. A test
// scripts the stick over controller time with frames (all values at an
// instant; deflections and converter values run in a straight line from one
// frame to the next, keys change at a frame); without a script the state keeps
// whatever a test put into it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "movaris/sim/clock.h"

namespace movaris::sim {

// Converter value of a stick at rest; the ends are 0 and 1023.
inline constexpr std::uint16_t kJoystickCentre = 512;
// Deflection the controller reports at either end of the stick's travel.
inline constexpr int kJoystickFullDeflection = 420;

struct JoystickState {
  std::array<std::int16_t, 3> deflection{};
  std::int16_t kept_word = 0;
  std::int16_t key_word = 0;
  std::int32_t second_key_word = 0;
  std::array<std::uint16_t, 3> converter{kJoystickCentre, kJoystickCentre, kJoystickCentre};  // CMD_READ_JOYSTICK_ADC
  std::uint16_t touch_flag = 0;
  std::uint16_t auto_touch_flag = 0;
  float comeback_speed = 0.0f;
  float comeback_distance = 0.0f;
  std::array<std::int32_t, 3> comeback_position{};  // counts
  // The box's status words (CMD_READ_JOYBOX_STATUS): the joystick solution
  // in use (P64 at the last restart), 1 while a box is connected, 0, and the
  // box's supply voltage as a 10-bit converter value.
  std::int32_t solution = 6;
  bool connected = true;
  std::uint16_t supply = 900;
};

struct JoystickFrame {
  SimTime at{0};
  std::array<std::int16_t, 3> deflection{};
  std::array<std::uint16_t, 3> converter{kJoystickCentre, kJoystickCentre, kJoystickCentre};
  std::int16_t key_word = 0;
  std::int32_t second_key_word = 0;
};

// The deflection a converter value gives (the centre 0, the ends +-420).
std::int16_t deflection_of(std::uint16_t converter);

class JoystickScript {
 public:
  // Frames are kept in time order; a frame at the time of another replaces it.
  void add(const JoystickFrame& frame);
  // The stick of one axis moved from one converter value to another over
  // `duration` from `start`, its deflection following, the others centred.
  void sweep(SimTime start, SimTime duration, int axis, std::uint16_t from, std::uint16_t to);
  void clear() { frames_.clear(); }
  bool empty() const { return frames_.empty(); }
  const std::vector<JoystickFrame>& frames() const { return frames_; }

  // The values at t into the state (nothing before the first frame).
  void apply(SimTime t, JoystickState& state) const;

 private:
  std::vector<JoystickFrame> frames_;
};

}  // namespace movaris::sim
