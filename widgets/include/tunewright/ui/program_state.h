// Program-wide state that several windows share. Everything here is read and
// written on the user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>

#include "tunewright/controller_report.h"

namespace tunewright {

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
