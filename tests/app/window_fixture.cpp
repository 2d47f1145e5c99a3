#include "window_fixture.h"

namespace tunewright::testing {

void WindowTest::SetUp() {
  TunewrightTest::SetUp();
  theApp.controller = &controller;
}

std::string WindowTest::extra_texts() const {
  // Texts the tests add to the shipped ones: error codes 9 and 7.
  return "\n[Start Page]\n"
         "ErrMsg9=Overrun: -1\n"
         "ErrMsg7=-1:word\n"
         "ErrMsg17=Following error\n";
}

std::unique_ptr<CTunewrightDlg> WindowTest::open_window() {
  auto window = std::make_unique<CTunewrightDlg>();
  window->OnInitDialog();
  return window;
}

void WindowTest::log_in(CTunewrightDlg& window) {
  click(&window, 1407);
  ASSERT_TRUE(enabled(&window, 1003)) << "logged in";
}

}  // namespace tunewright::testing
