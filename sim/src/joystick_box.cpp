/*
 * Maps 10-bit joystick converter readings to signed deflections and keeps a time-ordered script of
 * joystick frames. add and sweep build the script; apply sets a JoystickState for time t by linear
 * interpolation between the frames around t, holding the last frame once the script ends. Key
 * words are not interpolated: they come from the frame at or before t.
 */
#include "movaris/sim/joystick_box.h"

#include <algorithm>
#include <cmath>

namespace movaris::sim {

std::int16_t deflection_of(std::uint16_t converter) {
  // The centre reading maps to 0 and 1023 to +1; readings below the centre use the same divisor,
  // so 0 reaches -1 only when the centre is at least 511.5. The part is clamped, then scaled and
  // rounded.
  const double part = (static_cast<double>(converter) - kJoystickCentre) / (1023.0 - kJoystickCentre);
  return static_cast<std::int16_t>(std::lround(std::clamp(part, -1.0, 1.0) * kJoystickFullDeflection));
}

void JoystickScript::add(const JoystickFrame& frame) {
  // Frames stay sorted by time, and a frame at an existing time replaces the old one, so times
  // stay unique.
  const auto at = std::lower_bound(frames_.begin(), frames_.end(), frame.at,
                                   [](const JoystickFrame& f, SimTime t) { return f.at < t; });
  if (at != frames_.end() && at->at == frame.at)
    *at = frame;
  else
    frames_.insert(at, frame);
}

void JoystickScript::sweep(SimTime start, SimTime duration, int axis, std::uint16_t from, std::uint16_t to) {
  // Each frame sets only the chosen axis; the other axes keep JoystickFrame's defaults at both
  // ends of the sweep.
  const auto frame = [axis](SimTime at, std::uint16_t value) {
    JoystickFrame f;
    f.at = at;
    f.converter[static_cast<std::size_t>(axis)] = value;
    f.deflection[static_cast<std::size_t>(axis)] = deflection_of(value);
    return f;
  };
  add(frame(start, from));
  add(frame(start + duration, to));
}

void JoystickScript::apply(SimTime t, JoystickState& state) const {
  // Before the first frame the state is left untouched.
  if (frames_.empty() || t < frames_.front().at) return;
  const auto next = std::upper_bound(frames_.begin(), frames_.end(), t,
                                     [](SimTime time, const JoystickFrame& f) { return time < f.at; });
  // next is the first frame after t; the checks above guarantee a frame at or before t.
  const JoystickFrame& a = *(next - 1);
  state.key_word = a.key_word;
  state.second_key_word = a.second_key_word;
  if (next == frames_.end()) {
    state.deflection = a.deflection;
    state.converter = a.converter;
    return;
  }
  const JoystickFrame& b = *next;
  // Unique frame times make b.at - a.at positive, so part lies in 0..1; halfway between two frames
  // gives 0.5.
  const double part = seconds(t - a.at) / seconds(b.at - a.at);
  for (std::size_t i = 0; i < 3; ++i) {
    state.deflection[i] =
        static_cast<std::int16_t>(std::lround(a.deflection[i] + part * (b.deflection[i] - a.deflection[i])));
    state.converter[i] =
        static_cast<std::uint16_t>(std::lround(a.converter[i] + part * (b.converter[i] - a.converter[i])));
  }
}

}  // namespace movaris::sim
