// The auto-diagnosis through the axis set-up page: its buttons, its timer's
// ticks in virtual time, the log edit, the controls a run disables, closing
// the sheet during a run, and renders.
#include <QPlainTextEdit>
#include <QPointer>

#include "diagnosis_fixture.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/ui/app.h"
#include "tunewright/ui/display_text.h"
#include "tunewright/ui/program_state.h"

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

}  // namespace
}  // namespace tunewright::testing
