// Tunewright's program-wide state, all of it: the settings read from
// Tunewright.conf, the application object theApp and the g_ values that
// several windows share. Read and written on the user-interface thread only.
//
// theApp is built before main runs and lives until the program ends. It owns
// the registry of open tool windows (each tool window sets its pointer when it
// opens and the pointer clears itself when the window dies), the settings,
// and the seams the windows go through: the prompt (message boxes and file
// dialogs), the controller port, the clock of the sequences and the windows'
// waits, the beeper, and the durations of the windows' own timers. Tests
// replace the seams before they open a window.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>

#include "tunewright/beeper.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/controller_report.h"
#include "tunewright/login.h"
#include "tunewright/widgets/desktop_beeper.h"
#include "tunewright/widgets/prompt.h"

namespace tunewright {

// The program's settings file, Tunewright.conf (INI): the default FAE
// password and the access code. The defaults ship compiled in (Qt resource
// :/Tunewright.conf); a copy in the user's configuration folder overrides
// them key by key. Secrets are never logged or shown.
struct ProgramSettings {
  std::int32_t fae_password = 0;
  AccessCode access_code{};
};

// <configuration folder>/Tunewright/Tunewright.conf.
QString user_settings_file();

// The compiled-in defaults, overridden by the values of user_file that are
// valid (a bad value is named in a warning, without its content, and the
// default kept).
ProgramSettings load_program_settings(const QString& user_file = user_settings_file());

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

// 1 after movaris_initial succeeded at start-up, 0 otherwise.
extern int g_connected;
// Raw joystick X, Y, Z as the main window's poll last read them (unsigned
// 16-bit values; 0 before the first read).
extern std::array<int, 3> g_joystick_raw;
// "data.txt" in the working directory: the demo's burn-in and probe log.
// Opened at start-up once this copy knows it is the only one.
extern std::ofstream g_demo_log_stream;

// The number typed at the last login attempt; guarded writers send it with
// CMD_CHECK_PASSWORD first. Starts as the default FAE password.
extern std::int32_t g_login_password;

// From the controller report: the firmware (MDSP) and FPGA versions, the
// first CPU serial word, the model number and the function configuration.
extern std::int32_t g_firmware_version;
extern std::int32_t g_fpga_version;
extern std::int32_t g_cpu_serial_word;
extern std::int32_t g_model_number;
extern FunctionConfig g_function_describe;

// The controller's last error word as the most recent tool-window poll read it.
extern int g_last_error;
// Set when a window changed the controller's speed or axis settings; the
// demo window re-reads them and clears it.
extern int g_demo_refresh_pending;

}  // namespace tunewright
