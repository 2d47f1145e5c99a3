// The main window's tool-window buttons: each opens its window once, and a
// second click brings the open one forward instead of making another; what
// Enter and Escape do to each of these windows.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <ostream>

#include "tunewright/demo/demo_window.h"
#include "tunewright/demo/joystick_dialog.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/widgets/program_state.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

struct ToolButton {
  const char* name;
  int id;
  QPointer<QWidget> CTunewrightApp::*registered;
  const char* class_name;
  bool escape_closes;
};

void PrintTo(const ToolButton& button, std::ostream* out) { *out << button.name; }

class ToolWindowButton : public WindowTest, public ::testing::WithParamInterface<ToolButton> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window = open_window();
    log_in(*window);
  }
  void TearDown() override {
    theApp.close_tool_windows();
    window.reset();
    WindowTest::TearDown();
  }
  QPointer<QWidget>& registered() const { return theApp.*GetParam().registered; }
  // Open windows of the button's kind.
  int open_of_its_kind() const {
    const auto tops = QApplication::topLevelWidgets();
    return static_cast<int>(std::count_if(tops.begin(), tops.end(), [](const QWidget* w) {
      return w->inherits(GetParam().class_name) && w->isVisible();
    }));
  }
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::unique_ptr<CTunewrightDlg> window;
};

TEST_P(ToolWindowButton, OpensOneWindowAndBringsTheOpenOneForward) {
  click(window.get(), GetParam().id);
  const QPointer<QWidget> first = registered();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->inherits(GetParam().class_name));
  EXPECT_TRUE(first->inherits("tunewright::ToolWindow"));
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), window.get());

  first->showMinimized();
  click(window.get(), GetParam().id);
  EXPECT_EQ(registered(), first) << "the open one, not a second";
  EXPECT_FALSE(first->isMinimized()) << "restored";
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(open_of_its_kind(), 1);

  first->close();
  settle();
  EXPECT_FALSE(first) << "closing deletes it";
  EXPECT_FALSE(registered());
  click(window.get(), GetParam().id);
  EXPECT_TRUE(registered()) << "a fresh one";
  EXPECT_EQ(open_of_its_kind(), 1);
}

// Owned by the main window: on X its window is transient for the main
// window's (WM_TRANSIENT_FOR), which Qt marks only for a dialog, so the
// window manager keeps it above the main window and opens it where the
// program places it.
TEST_P(ToolWindowButton, IsOwnedByTheMainWindow) {
  window->show();
  click(window.get(), GetParam().id);
  ASSERT_TRUE(registered());
  const QWindow* handle = registered()->windowHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->transientParent(), window->windowHandle());
  EXPECT_EQ(handle->type(), Qt::Dialog);
  const Qt::WindowFlags buttons = handle->flags();
  EXPECT_TRUE(buttons.testFlag(Qt::WindowMinimizeButtonHint) && buttons.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(buttons.testFlag(Qt::WindowMaximizeButtonHint));
}

// Enter and Escape leave the demo and joystick-box windows open; Escape
// closes the guide sheet, as it closes a dialog.
TEST_P(ToolWindowButton, DialogKeysLeaveItOpenUnlessEscapeClosesIt) {
  click(window.get(), GetParam().id);
  const QPointer<QWidget> open = registered();
  ASSERT_TRUE(open);
  if (GetParam().escape_closes) {
    QTest::keyClick(open, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(open);
    return;
  }
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(open, key);
    settle();
    ASSERT_TRUE(open) << key;
    EXPECT_TRUE(open->isVisible()) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ToolWindowButton,
    ::testing::Values(ToolButton{"Demo", 1001, &CTunewrightApp::m_pDemoDlg, "tunewright::Cdemo", false},
                      ToolButton{"Guide", 1000, &CTunewrightApp::m_pGuideSheet, "tunewright::CGuideSheet", true},
                      ToolButton{"Joystick", 1004, &CTunewrightApp::m_pJoystickDlg, "tunewright::CJoystickDialog",
                                 false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tunewright::testing
