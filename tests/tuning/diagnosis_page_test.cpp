// The auto-diagnosis through the axis set-up page: its buttons, its timer's
// ticks in virtual time, the log edit, the controls a run disables, closing
// the sheet during a run, and renders.
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "diagnosis_fixture.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/ui/main_window.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

class DiagnosisPage : public DiagnosisTest {
 protected:
  void SetUp() override {
    DiagnosisTest::SetUp();
    sheet = open_tuning_guide(nullptr);
    param_page = qobject_cast<CParamPage*>(sheet->page(0));
    ASSERT_NE(param_page, nullptr);
    sim().clear_journal();
  }
  // One tick of the page's diagnosis timer, then 100 ms of controller time.
  void page_tick() {
    param_page->OnTimer(CParamPage::IDT_DIAGNOSIS);
    sim_clock->sleep_for(std::chrono::milliseconds(100));
  }
  bool run_page_until(const std::function<bool()>& done, int max_ticks = 3000) {
    for (int i = 0; i < max_ticks; ++i) {
      if (done()) return true;
      page_tick();
    }
    return done();
  }
  QString shown_log() { return ctl<QPlainTextEdit>(param_page, 1347)->toPlainText(); }
  QString edit_text(int id) { return ctl<QLineEdit>(param_page, id)->text(); }

  QPointer<CGuideSheet> sheet;
  CParamPage* param_page = nullptr;
};

TEST_F(DiagnosisPage, XRunsFromTheStartButtonToTheStoredResult) {
  g_demo_refresh_pending = 0;
  click(param_page, 1033);
  ASSERT_TRUE(param_page->diagnosis().running());
  EXPECT_EQ(prompt.messages.at(0).notice.text, text("Diagnosis XYZ Msg"));
  for (const int id : {1345, 1332, 1033, 1346, 1036, 1037}) EXPECT_FALSE(enabled(param_page, id)) << id;
  EXPECT_TRUE(enabled(param_page, 1034));

  ASSERT_TRUE(run_page_until([&] { return param_page->diagnosis().state() == DIAG_SOFT_NEG_APPROACH; }));
  EXPECT_EQ(shown_log(), to_display(param_page->diagnosis().log()));
  save_sheet_render(*sheet, "guide-diagnosis-running.png");
  EXPECT_EQ(g_demo_refresh_pending, 0) << "no result written yet";

  ASSERT_TRUE(run_page_until([&] { return !param_page->diagnosis().running(); }));
  EXPECT_EQ(g_demo_refresh_pending, 1) << "the demo window reads the result";
  g_demo_refresh_pending = 0;
  QString expected;
  for (const char* key : kXSuccessLog) expected += to_display(text(key));
  EXPECT_EQ(shown_log(), expected);
  for (const int id : {1332, 1033, 1346, 1036, 1037}) EXPECT_TRUE(enabled(param_page, id)) << id;

  // The page shows what the controller now holds: the switches 51 mm below
  // and 11 mm above the mark, half a millimetre further out.
  EXPECT_NEAR(edit_text(2028).toDouble(), -51.5, 0.15);
  EXPECT_NEAR(edit_text(2027).toDouble(), 11.5, 0.15);
  EXPECT_NEAR(int_param(137) * 0.0005, edit_text(2028).toDouble(), 0.006);
  EXPECT_NEAR(edit_text(2025).toDouble(), 0.4, 0.0004);
  save_sheet_render(*sheet, "guide-diagnosis.png");
}

TEST_F(DiagnosisPage, TheStopButtonEndsTheRunAndReloads) {
  click(param_page, 1033);
  ASSERT_TRUE(run_page_until([&] { return param_page->diagnosis().state() == DIAG_SECOND_LIMIT; }));
  sim().clear_journal();
  click(param_page, 1034);
  EXPECT_FALSE(param_page->diagnosis().running());
  EXPECT_EQ(stops(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  EXPECT_TRUE(enabled(param_page, 1033));
  // Reloaded: the opened limits as the controller holds them.
  EXPECT_NEAR(edit_text(2027).toDouble(), 1.0e6, 1.0);
}

TEST_F(DiagnosisPage, ClosingTheSheetDuringARunStopsEveryAxis) {
  click(param_page, 1033);
  ASSERT_TRUE(run_page_until([&] { return param_page->diagnosis().state() == DIAG_FIRST_LIMIT; }));
  sim().clear_journal();
  theApp.close_tool_windows();
  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(stops(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  sim_clock->sleep_for(std::chrono::seconds(1));
  sim().with_model([](movaris::sim::Model& m) { EXPECT_EQ(m.true_velocity(0), 0.0); });
}

// ---- Closing the sheet while a step waits inside its poll.

// Ways the sheet is asked to close; each arrives through the event loop that
// the step's poll keeps running.
enum class CloseBy { window_manager, escape_on_pid_page, escape_on_options_page, firmware_update, program_exit };

class CloseDuringAStep : public DiagnosisPage, public ::testing::WithParamInterface<CloseBy> {
 protected:
  // Starts U and ticks until its positive limit is active: the next tick
  // finds it and creeps off it inside a poll.
  void run_u_to_its_first_limit() {
    ctl<QComboBox>(param_page, 1332)->setCurrentIndex(kAxisU);
    param_page->select_axis();
    click(param_page, 1033);
    ASSERT_TRUE(param_page->diagnosis().running());
    ASSERT_TRUE(run_page_until(
        [&] { return sim().with_model([](movaris::sim::Model& m) { return (m.axis_status(kAxisU) & 0x20) != 0; }); }));
    ASSERT_EQ(param_page->diagnosis().state(), U_FIRST_LIMIT) << param_page->diagnosis().log();
  }
  // Queues the request so that the poll's event loop delivers it.
  void request_close(CloseBy by) {
    switch (by) {
      case CloseBy::window_manager:
        QCoreApplication::postEvent(sheet->windowHandle(), new QCloseEvent);
        break;
      case CloseBy::escape_on_pid_page:
      case CloseBy::escape_on_options_page:
        QCoreApplication::postEvent(sheet->page(by == CloseBy::escape_on_pid_page ? 1 : 2),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        break;
      case CloseBy::firmware_update:
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { theApp.close_tool_windows(); }, Qt::QueuedConnection);
        break;
      case CloseBy::program_exit:
        // The main window closes (its close box, confirmed).
        main_window = std::make_unique<CTunewrightDlg>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { main_window->reject(); }, Qt::QueuedConnection);
        break;
    }
  }
  void TearDown() override {
    main_window.reset();
    DiagnosisPage::TearDown();
  }
  std::unique_ptr<CTunewrightDlg> main_window;
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_P(CloseDuringAStep, StopsEveryAxisEndsTheStepThenClosesTheSheet) {
  run_u_to_its_first_limit();
  // The engineer looks at the options page while the diagnosis runs. (The PID
  // page is not shown: its ramp monitor's idle polls would run the virtual
  // clock on; the key reaches it all the same.)
  if (GetParam() == CloseBy::escape_on_options_page) sheet->tabs()->setCurrentIndex(2);
  sim().clear_journal();
  request_close(GetParam());
  page_tick();
  settle();
  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(theApp.m_pGuideSheet, nullptr);
  // Every axis stopped at once, and after that nothing moves: no jog, no
  // move, no counter set by the step.
  const auto journal = sim().journal();
  const auto stop_of = [](const movaris::sim::JournalEntry& e, int axis) {
    return e.name == "CMD_STOP" && e.payload.size() >= 2 && e.payload[0] == axis && e.payload[1] == 1;
  };
  auto all_stopped = journal.end();
  for (auto it = journal.begin(); journal.end() - it >= 4; ++it)
    if (stop_of(it[0], 0) && stop_of(it[1], 1) && stop_of(it[2], 2) && stop_of(it[3], 3)) {
      all_stopped = it;
      break;
    }
  ASSERT_NE(all_stopped, journal.end());
  for (auto it = all_stopped; it != journal.end(); ++it)
    EXPECT_TRUE(it->name != "CMD_JOG" && it->name != "CMD_MOVE_AXIS" && it->name != "CMD_GO_HOME" &&
                it->name != "CMD_SET_PULSE_COUNT")
        << it->name;
  sim_clock->sleep_for(std::chrono::seconds(1));
  sim().with_model([](movaris::sim::Model& m) { EXPECT_EQ(m.true_velocity(kAxisU), 0.0); });
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseDuringAStep,
                         ::testing::Values(CloseBy::window_manager, CloseBy::escape_on_pid_page,
                                           CloseBy::escape_on_options_page, CloseBy::firmware_update,
                                           CloseBy::program_exit),
                         [](const auto& param_info) {
                           switch (param_info.param) {
                             case CloseBy::window_manager:
                               return std::string("WindowManager");
                             case CloseBy::escape_on_pid_page:
                               return std::string("EscapeOnPidPage");
                             case CloseBy::escape_on_options_page:
                               return std::string("EscapeOnOptionsPage");
                             case CloseBy::firmware_update:
                               return std::string("FirmwareUpdate");
                             case CloseBy::program_exit:
                               return std::string("ProgramExit");
                           }
                           return std::string();
                         });

TEST_F(DiagnosisPage, EscapeOnThePidPageBetweenStepsStopsEveryAxisBeforeTheSheetGoes) {
  click(param_page, 1033);
  ASSERT_TRUE(run_page_until([&] { return param_page->diagnosis().state() == DIAG_FIRST_LIMIT; }));
  sheet->tabs()->setCurrentIndex(1);
  sim().clear_journal();
  QTest::keyClick(sheet->page(1), Qt::Key_Escape);
  // Closed: the axes stand and no step follows, before the window is freed.
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(stops(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
  EXPECT_FALSE(param_page->diagnosis().running());
  EXPECT_FALSE(param_page->timer_running(CParamPage::IDT_DIAGNOSIS));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
}

}  // namespace
}  // namespace tunewright::testing
