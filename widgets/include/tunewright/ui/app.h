// Tunewright, the commissioning program: its application object theApp.
//
// theApp is built before main runs and lives until the program ends. It owns
// the registry of open tool windows (each tool window sets its pointer when it
// opens and the pointer clears itself when the window dies), the settings,
// and the seams the windows go through: the prompt (message boxes and file
// dialogs), the controller port, the clock of the sequences and the windows'
// waits, the beeper, and the durations of the windows' own timers. Tests replace the seams before
// they open a window. Everything here is used on the user-interface thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>

#include "tunewright/beeper.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/ui/desktop_beeper.h"
#include "tunewright/ui/prompt.h"
#include "tunewright/ui/settings.h"

namespace tunewright {

struct UiTimings {
  std::chrono::milliseconds poll_period{100};    // main window's error and joystick poll
  std::chrono::milliseconds wait_dialog{3000};   // the save wait dialog's progress run
  std::chrono::milliseconds progress_step{20};   // its progress updates
  std::chrono::milliseconds close_pause{200};    // after the library is closed
  std::chrono::milliseconds demo_poll{80};       // the demo window's status poll
  std::chrono::milliseconds joystick_poll{100};  // the joystick-box window's display
  // Between the main window's attempts to connect again while the controller is gone.
  std::chrono::milliseconds reconnect_period{2000};
};

class CTunewrightApp {
 public:
  // Registry of open tool windows.
  QPointer<QWidget> m_pDemoDlg;
  QPointer<QWidget> m_pGuideSheet;
  QPointer<QWidget> m_pJoystickDlg;

  Prompt* prompt = &qt_prompt();
  Controller* controller = &library_controller();
  Clock* clock = &system_clock();
  Beeper* beeper = &desktop_beeper();
  UiTimings timings;

  const ProgramSettings& settings() const { return settings_; }
  // Also makes the default FAE password the initial g_login_password.
  void apply_settings(const ProgramSettings& settings);

  // Closes and destroys the open demo window, guide sheet and joystick-box
  // window, in this order, and clears their pointers; a window that refuses
  // the close (a step of it waiting with the event loop running) goes by
  // itself as soon as it can.
  void close_tool_windows();

 private:
  ProgramSettings settings_;
};

extern CTunewrightApp theApp;

}  // namespace tunewright
