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
    if (*window) delete window->data();
    *window = nullptr;
  }
}

}  // namespace tunewright
