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
  // A reply lost on a loaded machine refuses the login with a box, as at the
  // desk; the engineer clicks again. The boxes of refused tries are dropped.
  std::string refusals;
  for (int attempt = 0; attempt < 3 && !enabled(&window, 1003); ++attempt) {
    const std::size_t before = prompt.messages.size();
    click(&window, 1407);
    for (std::size_t i = before; i < prompt.messages.size(); ++i) refusals += prompt.messages[i].notice.text + "\n";
    prompt.messages.erase(prompt.messages.begin() + static_cast<std::ptrdiff_t>(before), prompt.messages.end());
  }
  ASSERT_TRUE(enabled(&window, 1003)) << "logged in; refused:\n" << refusals;
}

}  // namespace tunewright::testing
