#include "tunewright/ui/app.h"

#include "tunewright/ui/program_state.h"

namespace tunewright {

CTunewrightApp theApp;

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
