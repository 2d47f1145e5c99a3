// Opening the function demo from the main window: button 1001 after login,
// one window at a time, and the firmware update destroying an open demo
// (its poll and the axes it moves stop) before it asks for the image.
#include <QPointer>
#include <QTest>

#include "demo_fixture.h"
#include "tunewright/ui/main_window.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

class MainWindowDemo : public DemoTest {
 protected:
  std::unique_ptr<CTunewrightDlg> open_main_window() {
    auto window = std::make_unique<CTunewrightDlg>();
    window->OnInitDialog();
    return window;
  }
};

TEST_F(MainWindowDemo, Button1001OpensOneDemoAfterLogin) {
  const auto main = open_main_window();
  EXPECT_FALSE(enabled(main.get(), 1001));
  click(main.get(), 1407);
  ASSERT_TRUE(enabled(main.get(), 1001));

  click(main.get(), 1001);
  QPointer<QWidget> first = theApp.m_pDemoDlg;
  ASSERT_TRUE(first);
  EXPECT_TRUE(qobject_cast<Cdemo*>(first.data()));
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), main.get());

  first->showMinimized();
  click(main.get(), 1001);
  EXPECT_EQ(theApp.m_pDemoDlg, first) << "the open one is brought forward";
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(main->findChildren<Cdemo*>().size(), 1);

  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  click(main.get(), 1001);
  EXPECT_TRUE(theApp.m_pDemoDlg);
  EXPECT_NE(theApp.m_pDemoDlg, first);
}

TEST_F(MainWindowDemo, TheFirmwareUpdateDestroysTheOpenDemoFirst) {
  const auto main = open_main_window();
  click(main.get(), 1407);
  click(main.get(), 1001);
  QPointer<QWidget> demo = theApp.m_pDemoDlg;
  ASSERT_TRUE(demo);
  QTest::mousePress(ctl(demo, 1217), Qt::LeftButton);  // X + >> held
  ASSERT_TRUE(jogging(0));
  sim().clear_journal();

  bool demo_gone_when_asked = false;
  prompt.while_open = [&](const Notice&) { demo_gone_when_asked = !demo; };
  click(main.get(), 1540);  // no file chosen: cancelled
  EXPECT_TRUE(demo_gone_when_asked);
  EXPECT_FALSE(demo);
  EXPECT_FALSE(theApp.m_pDemoDlg);
  EXPECT_FALSE(jogging(0));
  EXPECT_EQ(frames("CMD_STOP").size(), 4u);
  EXPECT_EQ(frames("CMD_JOG_STOP").size(), 1u);

  // Its poll is gone with it (the main window's own poll goes on).
  sim().clear_journal();
  QTest::qWait(3 * static_cast<int>(theApp.timings.demo_poll.count()));
  EXPECT_TRUE(frames("CMD_READ_AXIS_STATUS").empty());
  EXPECT_TRUE(frames("CMD_READ_MONITOR").empty());
}

}  // namespace
}  // namespace tunewright::testing
