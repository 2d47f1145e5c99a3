// The guide sheet as the main window opens it: one sheet at a time, pages
// that start when first shown, a fresh sheet after closing, and the firmware
// update closing it.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tunewright/text_lookup.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/ui/main_window.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"
#include "tuning_fixture.h"

namespace tunewright::testing {
namespace {

// Fixture that builds the main dialog for each test and stops at once unless control 1000 is
// enabled after clicking 1407. The tests click 1000 to open the guide sheet, which is then reached
// through theApp.m_pGuideSheet.
class GuideSheet : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    window = std::make_unique<CTunewrightDlg>();
    // OnInitDialog is called by hand before any click, so the clicks below act on a dialog that
    // has already been initialised.
    window->OnInitDialog();
    click(window.get(), 1407);
    // An ASSERT in SetUp ends the test here, so no test body runs against a dialog whose guide
    // control stayed disabled.
    ASSERT_TRUE(enabled(window.get(), 1000)) << "the guide opens after login";
    // Frames sent during setup are dropped, so reads_of counts only what the test causes. For
    // example, reads_of(100) == 1 means one read of parameter 100 since this point.
    sim().clear_journal();
  }
  void TearDown() override {
    // Tool windows are closed while the dialog still exists, and only then is the dialog
    // destroyed.
    theApp.close_tool_windows();
    window.reset();
    TuningTest::TearDown();
  }
  // Counts visible top-level widgets that are CGuideSheet instances. A result of 1 after two
  // clicks shows the second click opened no further sheet.
  static int open_sheets() {
    const auto tops = QApplication::topLevelWidgets();
    return static_cast<int>(std::count_if(tops.begin(), tops.end(), [](QWidget* w) {
      return qobject_cast<CGuideSheet*>(w) != nullptr && w->isVisible();
    }));
  }
  // Counts the sent frames equal to the read frame of that parameter, since the journal was last
  // cleared.
  int reads_of(int number) {
    const auto frames = sent();
    return static_cast<int>(std::count(frames.begin(), frames.end(), read_frame(number)));
  }
  // Delivers pending DeferredDelete events, so widgets scheduled with deleteLater are destroyed
  // now and QPointers to them turn null before the checks.
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::unique_ptr<CTunewrightDlg> window;
};

// The first click builds a three-page sheet that reads parameter 100 once. A second click must
// leave the same object in theApp, one visible sheet and still one read.
TEST_F(GuideSheet, ASecondPressRaisesTheOpenSheet) {
  click(window.get(), 1000);
  // The QPointer nulls itself if the sheet is destroyed, so the later comparison with first.data()
  // would catch a replaced sheet.
  QPointer<QWidget> first = theApp.m_pGuideSheet;
  ASSERT_TRUE(first);
  auto* sheet = qobject_cast<CGuideSheet*>(first.data());
  ASSERT_NE(sheet, nullptr);
  // Titles are built through lookup_text and to_display, so they follow whichever language file
  // the fixture provides.
  EXPECT_EQ(sheet->windowTitle(), to_display(lookup_text("Start Page", "setting guide")));
  ASSERT_EQ(sheet->page_count(), 3);
  EXPECT_EQ(sheet->tabs()->tabText(1), to_display(lookup_text("Setting guide step2", "Setting guide step2 title")));
  EXPECT_EQ(sheet->tabs()->tabText(2), to_display(lookup_text("More", "title")));
  EXPECT_EQ(reads_of(100), 1) << "the first page read X";

  click(window.get(), 1000);
  EXPECT_EQ(theApp.m_pGuideSheet, first.data());
  EXPECT_EQ(open_sheets(), 1);
  EXPECT_EQ(reads_of(100), 1) << "no second load";
}

// After opening, page 0 has started and page 2 has not. Page 2 reads 1944 once, the first time its
// tab becomes current; returning to tab 0 and back to tab 2 must not read it again.
TEST_F(GuideSheet, LaterPagesStartWhenFirstShown) {
  click(window.get(), 1000);
  auto* sheet = qobject_cast<CGuideSheet*>(theApp.m_pGuideSheet.data());
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->page(0)->started());
  EXPECT_FALSE(sheet->page(2)->started());
  EXPECT_EQ(reads_of(1944), 0);
  sheet->tabs()->setCurrentIndex(2);
  EXPECT_TRUE(sheet->page(2)->started());
  EXPECT_EQ(reads_of(1944), 1);
  sheet->tabs()->setCurrentIndex(0);
  sheet->tabs()->setCurrentIndex(2);
  EXPECT_EQ(reads_of(1944), 1) << "switching tabs keeps the page";
  auto* axis_page = qobject_cast<CParamPage*>(sheet->page(0));
  // Page 0's poll timer keeps running while tab 2 is shown.
  EXPECT_TRUE(axis_page->timer_running(CParamPage::IDT_POLL)) << "the hidden page keeps polling";
}

TEST_F(GuideSheet, ClosingEndsItAndTheNextPressReadsAgain) {
  click(window.get(), 1000);
  QPointer<QWidget> first = theApp.m_pGuideSheet;
  first->close();
  // Without settle, a sheet whose close scheduled a deferred delete would still exist and `first`
  // would not yet be null.
  settle();
  EXPECT_FALSE(first) << "closing destroys the sheet";
  EXPECT_EQ(theApp.m_pGuideSheet, nullptr);

  // The journal is cleared again, so the single read of 100 below belongs to the second sheet.
  sim().clear_journal();
  click(window.get(), 1000);
  ASSERT_TRUE(theApp.m_pGuideSheet);
  EXPECT_EQ(reads_of(100), 1) << "a fresh first page";
  EXPECT_EQ(open_sheets(), 1);
}

// Clicking 1540 with the file dialog cancelled still destroys the sheet and clears the app's
// pointer.
TEST_F(GuideSheet, TheFirmwareUpdateClosesItFirst) {
  click(window.get(), 1000);
  QPointer<QWidget> sheet = theApp.m_pGuideSheet;
  click(window.get(), 1540);  // the file dialog is cancelled
  EXPECT_FALSE(sheet);
  EXPECT_EQ(theApp.m_pGuideSheet, nullptr);

  // Its timers died with it.
  sim().clear_journal();
  // The condition never holds, so this waits the whole 300 ms and gives any leftover timer time to
  // send. The journal must then hold no axis-status read.
  wait_until([] { return false; }, std::chrono::milliseconds(300));
  for (const auto& entry : sim().journal()) EXPECT_NE(entry.name, "CMD_READ_AXIS_STATUS");
}

// Escape on the axis page stays with the page; on the PID and options pages
// it closes the sheet, as a dialog does.
class EscapeOnPage : public GuideSheet, public ::testing::WithParamInterface<std::pair<int, bool>> {};

// Each parameter pairs a page index with whether Escape on that page should destroy the sheet. The
// tab is made current first so the page is shown and started before the key arrives.
TEST_P(EscapeOnPage, ClosesTheSheetOnlyWhereThePageLeavesItToTheDialog) {
  const auto [index, closes] = GetParam();
  click(window.get(), 1000);
  QPointer<QWidget> open = theApp.m_pGuideSheet;
  auto* sheet = qobject_cast<CGuideSheet*>(open.data());
  ASSERT_NE(sheet, nullptr);
  sheet->tabs()->setCurrentIndex(index);
  QTest::keyClick(sheet->page(index), Qt::Key_Escape);
  settle();
  EXPECT_EQ(open.isNull(), closes);
}

// Three instances, one per page: only page 0 is expected to keep the sheet open.
INSTANTIATE_TEST_SUITE_P(Pages, EscapeOnPage,
                         ::testing::Values(std::pair{0, false}, std::pair{1, true}, std::pair{2, true}));

// Every text the guide looks up is in both language files.
class LanguageFiles : public TuningTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Text containing "**" counts as a failed lookup, the same marker the later lookup_text checks
  // compare against. The message names the widget by its objectName.
  static void expect_found(const QString& text, const QWidget* where) {
    EXPECT_FALSE(text.contains(QStringLiteral("**"))) << where->objectName().toStdString() << ": " << to_utf8(text);
  }
};

// Copies a language file from the source tree into the fixture's directory as Language.ini and
// opens the guide without a parent. Visiting every tab makes each page start and set its texts
// before labels, buttons, group titles and combo items are checked.
TEST_P(LanguageFiles, HoldEveryTextOfTheGuide) {
  // Binary mode copies the bytes unchanged, with no newline translation.
  std::ifstream file(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / GetParam(), std::ios::binary);
  dir.write("Language.ini", std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  CGuideSheet* sheet = open_tuning_guide(nullptr);
  for (int i = 0; i < sheet->page_count(); ++i) {
    sheet->tabs()->setCurrentIndex(i);
    expect_found(sheet->tabs()->tabText(i), sheet);
  }
  expect_found(sheet->windowTitle(), sheet);
  // findChildren searches recursively, so widgets on every page are included.
  for (const QWidget* w : sheet->findChildren<QWidget*>()) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) expect_found(label->text(), w);
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) expect_found(button->text(), w);
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) expect_found(box->title(), w);
    if (const auto* list = qobject_cast<const QComboBox*>(w))
      for (int i = 0; i < list->count(); ++i) expect_found(list->itemText(i), w);
  }
  // Texts of boxes and of the U layout.
  for (const char* key : {"Diagnosis inposition mode err", "Annotate", "Warring", "Resolution warring",
                          "Re-initial error", "U unit select", "Unit_Pulse_Per_second", "Unit_ShiftHolds_Per_second"})
    EXPECT_NE(lookup_text("Setting guide step1", key), "**") << key;
  EXPECT_NE(lookup_text("Start Page", "Communication error"), "**");
}

INSTANTIATE_TEST_SUITE_P(Files, LanguageFiles, ::testing::Values("Language.ini", "Language.en.ini"),
                         [](const auto& param_info) {
                           // Language.ini is named Chinese and any other file English, so failures
                           // read as HoldEveryTextOfTheGuide/Chinese or /English.
                           return std::string(param_info.param == std::string("Language.ini") ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace tunewright::testing
