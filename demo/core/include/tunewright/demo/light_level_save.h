// Storing the three standard light levels in the light controller: the
// password check, all lights off, then CMD_LIGHT_SAVE_LEVELS. It runs on a
// worker so that the window keeps polling meanwhile; the window makes the
// levels permanent with the flash store once the worker reports success.
//
// Ownership: the window owns it and, through it, the worker, which the
// destructor joins. The worker gets copies of everything it uses and touches
// no window: its callback runs on the worker, and the window posts what it
// shows to its own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/demo/light_group.h"
#include "tunewright/notice.h"
#include "tunewright/worker.h"

namespace tunewright {

// Between switching the lights off and storing the levels.
inline constexpr std::chrono::milliseconds kLightsOffPause{100};

// The message box of a store that failed.
Notice light_save_failure_notice(int result);

class LightLevelSave {
 public:
  LightLevelSave(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}

  // The sequence on the calling thread; the result of CMD_LIGHT_SAVE_LEVELS
  // (the password check and the lights-off step do not stop it).
  int run(LightLevelSet levels, std::int32_t password);
  // run() on the worker; finished gets its result there.
  void start(LightLevelSet levels, std::int32_t password, std::function<void(int result)> finished);
  void wait() { worker_.join(); }

 private:
  Controller& controller_;
  Clock& clock_;
  Worker worker_;
};

}  // namespace tunewright
