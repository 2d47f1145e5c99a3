#include "tunewright/widgets/program_state.h"

namespace tunewright {

CTunewrightApp theApp;

int g_connected = 0;
std::array<int, 3> g_joystick_raw{};
std::ofstream g_demo_log_stream;
std::int32_t g_login_password = 0;
std::int32_t g_firmware_version = 0;
std::int32_t g_fpga_version = 0;
std::int32_t g_cpu_serial_word = 0;
std::int32_t g_model_number = 0;
FunctionConfig g_function_describe{};
int g_last_error = 0;
int g_demo_refresh_pending = 0;

void CTunewrightApp::apply_settings(const ProgramSettings& settings) {
  settings_ = settings;
  g_login_password = settings.fae_password;
}

void CTunewrightApp::close_tool_windows() {
  for (QPointer<QWidget>* window : {&m_pDemoDlg, &m_pGuideSheet, &m_pJoystickDlg}) {
    QWidget* open = window->data();
    if (open == nullptr) continue;
    // A window whose step waits with the event loop running refuses the
    // close and goes by itself once the step has returned: deleting it now
    // would pull it from under that step. Its pointer clears when it goes.
    if (!open->close()) continue;
    delete open;
    *window = nullptr;
  }
}

}  // namespace tunewright
