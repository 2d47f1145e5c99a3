// Closing the program while a maintenance job runs and the guide is inside a
// box or its wait dialog: the guide goes only once its box or dialog has
// returned, whatever the order of the close request, the job's end and the
// box, and the close sequence (the access-code lock, then the library's
// close with its stops) goes out after the guide's last frame.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <ostream>

#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/program_state.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

// What the guide has open when the job ends.
enum class GuideLoop { range_box, question_box, wait_dialog };
// When the close is asked for: before the guide's box opens, while it is
// open (the job still running), or once the job has ended with the box open.
enum class CloseAsked { before_box, in_box_during_job, in_box_after_job };

struct CloseCase {
  GuideLoop loop;
  CloseAsked asked;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
  const char* loops[] = {"range box", "question box", "wait dialog"};
  const char* orders[] = {"close before the box", "close in the box during the job", "close in the box after the job"};
  *out << loops[static_cast<int>(c.loop)] << ", " << orders[static_cast<int>(c.asked)];
}

class CloseWithAToolWindowInALoop : public WindowTest, public ::testing::WithParamInterface<CloseCase> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    theApp.timings.wait_dialog = std::chrono::milliseconds(300);
    window = open_window();
    window->show();
    log_in(*window);
    click(window.get(), 1000);
    sheet = qobject_cast<CGuideSheet*>(theApp.m_pGuideSheet.data());
    ASSERT_NE(sheet, nullptr);
    page = qobject_cast<CParamPage*>(sheet->page(0));
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    controller.hold = false;
    theApp.close_tool_windows();
    window.reset();
    WindowTest::TearDown();
  }

  // A backup whose first read waits until the test lets it go.
  void start_held_backup() {
    controller.pause_code = 39;
    controller.hold = true;
    prompt.files.push_back(dir / "saved.ini");
    click(window.get(), 1003);
    ASSERT_TRUE(wait_until([&] { return controller.paused > 0; }));
  }
  bool backup_written() { return read_bytes(dir / "saved.ini").ends_with(";End"); }

  // Runs inside the guide's box or wait dialog: the job ends there, and the
  // close is asked for as the case says.
  void while_the_guide_waits() {
    if (inside_) return;  // a box of the main window opened meanwhile
    inside_ = true;
    ++loops_seen_;
    const CloseAsked asked = GetParam().asked;
    const std::size_t boxes = prompt.messages.size();
    if (asked == CloseAsked::in_box_during_job) window->close();
    controller.hold = false;
    ASSERT_TRUE(wait_until([&] { return backup_written(); }));
    if (asked == CloseAsked::in_box_after_job) {
      // The backup's report box comes and goes (answered by the script).
      ASSERT_TRUE(wait_until([&] { return prompt.messages.size() > boxes; }));
      window->close();
    }
    EXPECT_TRUE(wait_until([&] { return window->close_waits_for_loops(); }));
    // Whatever the job's end and the close request have posted runs here.
    wait_until([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(window->isVisible()) << "the close waits for the guide";
    EXPECT_EQ(theApp.m_pGuideSheet.data(), sheet) << "the guide stays while it waits";
    inside_ = false;
  }

  std::unique_ptr<CTunewrightDlg> window;
  CGuideSheet* sheet = nullptr;
  CParamPage* page = nullptr;
  bool inside_ = false;
  int loops_seen_ = 0;
};

TEST_P(CloseWithAToolWindowInALoop, TheGuideGoesAfterItsLoopAndTheCloseSequenceIsSent) {
  const CloseCase c = GetParam();
  start_held_backup();
  if (c.asked == CloseAsked::before_box) {
    window->close();
    ASSERT_TRUE(window->isVisible()) << "the close waits for the backup";
  }

  QTimer dialog_watch;
  switch (c.loop) {
    case GuideLoop::range_box:
      ctl<QLineEdit>(page, 2024)->setText(QStringLiteral("99999"));  // decel distance: at most 10000
      break;
    case GuideLoop::question_box:
      ctl<QLineEdit>(page, 2020)->setText(QStringLiteral("0.01"));  // an unusual resolution asks first
      break;
    case GuideLoop::wait_dialog:
      ctl<QLineEdit>(page, 2024)->setText(QStringLiteral("2.5"));
      dialog_watch.setInterval(5);
      QObject::connect(&dialog_watch, &QTimer::timeout, [&] {
        if (qobject_cast<CDelayDialog*>(QApplication::activeModalWidget()) == nullptr) return;
        dialog_watch.stop();
        while_the_guide_waits();
      });
      dialog_watch.start();
      break;
  }
  prompt.while_open = [&](const Notice&) { while_the_guide_waits(); };
  sim().clear_journal();
  click(page, 1345);
  prompt.while_open = nullptr;
  ASSERT_EQ(loops_seen_, 1) << "the job ended inside the guide's loop";

  ASSERT_TRUE(wait_until([&] { return !window->isVisible(); }));
  EXPECT_EQ(theApp.m_pGuideSheet.data(), nullptr) << "the guide closed with the program";
  const auto journal = sim().journal();
  // The close's lock is the last access code (Apply's unlock sends one too).
  const auto last_code =
      std::find_if(journal.rbegin(), journal.rend(), [](const auto& e) { return e.name == "CMD_ACCESS_CODE"; });
  ASSERT_NE(last_code, journal.rend()) << "the controller is locked again";
  const auto lock = std::prev(last_code.base());
  ASSERT_GE(lock->payload.size(), 24u);
  EXPECT_TRUE(std::all_of(lock->payload.begin() + 4, lock->payload.begin() + 24, [](std::uint8_t b) { return b == 0; }))
      << "the locking code, all zeros";
  EXPECT_TRUE(std::none_of(lock, journal.end(), [](const auto& e) {
    return e.name == "CMD_WRITE_PARAM" || e.name == "CMD_STORE_FLASH" || e.name == "CMD_READ_PARAM";
  })) << "nothing of the guide or the backup after the lock";
  EXPECT_TRUE(std::any_of(lock, journal.end(), [](const auto& e) { return e.name == "CMD_STOP"; }))
      << "the library's close stops the axes";
  if (c.loop == GuideLoop::wait_dialog) {
    EXPECT_TRUE(std::any_of(journal.begin(), lock, [](const auto& e) { return e.name == "CMD_STORE_FLASH"; }))
        << "the guide's Apply stored before the close";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, CloseWithAToolWindowInALoop,
                         ::testing::Values(CloseCase{GuideLoop::range_box, CloseAsked::before_box},
                                           CloseCase{GuideLoop::range_box, CloseAsked::in_box_during_job},
                                           CloseCase{GuideLoop::range_box, CloseAsked::in_box_after_job},
                                           CloseCase{GuideLoop::question_box, CloseAsked::before_box},
                                           CloseCase{GuideLoop::question_box, CloseAsked::in_box_during_job},
                                           CloseCase{GuideLoop::question_box, CloseAsked::in_box_after_job},
                                           CloseCase{GuideLoop::wait_dialog, CloseAsked::before_box},
                                           CloseCase{GuideLoop::wait_dialog, CloseAsked::in_box_during_job},
                                           CloseCase{GuideLoop::wait_dialog, CloseAsked::in_box_after_job}));

}  // namespace
}  // namespace tunewright::testing
