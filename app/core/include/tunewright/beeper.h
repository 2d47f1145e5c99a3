// The tones of the tool windows (limit warnings, the demo's error tone), in
// one place. The program plays them through the desktop's bell, which has
// no pitch or length; tests record them.
#pragma once

#include <chrono>

namespace tunewright {

class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void beep(int frequency_hz, std::chrono::milliseconds duration) = 0;
};

}  // namespace tunewright
