// Fixture of the main window's tests: the program's test fixture with a
// controller that can pause before chosen raw commands, and the main window.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tunewright/ui/main_window.h"
#include "tunewright/widgets/program_state.h"
#include "tunewright_fixture.h"

namespace tunewright::testing {

// The library, with a pause before the raw commands a test picks (taken
// outside the library's call lock, so other threads go on meanwhile): a fixed
// time, and for as long as the test holds them. on_pause runs first, on the
// caller's thread. It counts the pauses begun and the movaris_initial calls.
class PausingController : public ForwardingController {
 public:
  using ForwardingController::ForwardingController;
  int pause_code = -1;
  std::chrono::milliseconds pause{0};
  std::atomic<bool> hold{false};
  std::function<void()> on_pause;
  std::atomic<int> paused{0};
  std::atomic<int> initials{0};

  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    if (code == pause_code) {
      ++paused;
      if (on_pause) on_pause();
      std::this_thread::sleep_for(pause);
      while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ForwardingController::super_command(code, in_len, out_len, in, out);
  }
  int initial() override {
    ++initials;
    return ForwardingController::initial();
  }
};

class WindowTest : public TunewrightTest {
 protected:
  void SetUp() override;

  std::string extra_texts() const override;

  // Constructed and started (OnInitDialog).
  std::unique_ptr<CTunewrightDlg> open_window();
  // Logs in as FAE with the default password.
  void log_in(CTunewrightDlg& window);

  FastClock& clock = fast_clock;
  PausingController controller{library_controller()};
};

}  // namespace tunewright::testing
