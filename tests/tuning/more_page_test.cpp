// The options page offscreen: its texts, Save through the wait dialog (the
// customer code never written, untouched values exact), Save after a failed
// read, validation, Refresh, and the reserve box following the focus.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <functional>
#include <set>
#include <tuple>

#include "movaris/sim/model.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/more_page.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"
#include "tuning_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;
using movaris::sim::Model;

QString more(std::string_view key) { return to_display(lookup_text("More", key)); }

class MorePage : public GuidePageTest<CMorePage, 2> {
 protected:
  std::uint32_t flash(int number) {
    return sim().with_model([&](Model& m) { return m.parameters.flash()[static_cast<std::size_t>(number)]; });
  }
  int stores() {
    int count = 0;
    for (const auto& frame : sent())
      if (frame.rfind("CMD_STORE_FLASH", 0) == 0) ++count;
    return count;
  }
  static void leave(QLineEdit* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
  }
};

// Values are set in the simulator before open() because the page reads its options only when it
// opens.
TEST_F(MorePage, ShowsItsTextsAndTheOptionsRead) {
  set_int(1939, 0);
  set_float(273, 0.02f);
  set_int(1890, 4711);
  set_int(1921, 0);
  open();
  EXPECT_EQ(ctl<QGroupBox>(page, 1558)->title(), more("IO Module"));
  EXPECT_EQ(ctl<QLabel>(page, 1575)->text(), more("Common"));
  EXPECT_EQ(ctl<QLabel>(page, 1562)->text(), "Y " + more("Backlash value"));
  EXPECT_EQ(ctl<QAbstractButton>(page, 1544)->text(), more("Save"));
  EXPECT_EQ(ctl<QAbstractButton>(page, 1540)->text(), more("Update"));
  EXPECT_EQ(ctl<QAbstractButton>(page, 1014)->accessibleName(), "DI123+ DO1作通用DIDO用途，测量软件可操作")
      << "the radio keeps its template text";

  EXPECT_TRUE(checked(1014)) << "P1944 = -1";
  EXPECT_TRUE(checked(1011)) << "P1939 = 0 shows as the second radio";
  EXPECT_EQ(field(1557)->text(), "0.02");
  EXPECT_EQ(field(1554)->text(), "4711");
  EXPECT_TRUE(field(1554)->isReadOnly());
  EXPECT_TRUE(checked(1010)) << "P1936 = 1";
  EXPECT_TRUE(checked(1550)) << "P1921 = 0";
}

// The journal is cleared just before Save, so stores() and sent() count only the frames Save
// sends, not those from opening or reading.
TEST_F(MorePage, SaveWritesEveryOptionStoresAndTheCustomerCodeAsRead) {
  set_float(173, 0.0123456789f);
  set_int(1890, 4711);
  open();
  enter(1554, "1");  // read-only for the engineer; even a changed text is not written
  ctl(page, 1013)->click();
  ctl(page, 1547)->click();
  enter(1545, "5");
  // Clearing here also drops the reads from opening, so the write_frame search below can only
  // match a frame that Save sent.
  sim().clear_journal();
  click(page, 1544);
  EXPECT_EQ(stores(), 1);
  EXPECT_EQ(flash(1943), 0u) << "absolute positioning";
  EXPECT_EQ(flash(1942), 1u);
  EXPECT_EQ(flash(1925), 5u);
  // The float is compared by its bit pattern, so a value that went through the two-decimal text
  // shown would fail; Save must write the value it read, not the text.
  EXPECT_EQ(flash(173), std::bit_cast<std::uint32_t>(0.0123456789f)) << "shown rounded, kept exact";
  EXPECT_EQ(flash(1890), 4711u);
  const auto frames = sent();
  // The customer code goes out with 4711 as read, not the "1" typed into its read-only field.
  EXPECT_NE(std::find(frames.begin(), frames.end(), write_frame(1890, 4711)), frames.end()) << "written back unchanged";
}

// Values the controller would not give show as none, are named with the
// offer to read again, and are never written: Save writes nothing while one
// the engineer can give is neither read nor given; the customer code, which
// he cannot give, is left out.
TEST_F(MorePage, ValuesNotReadAreNamedShownEmptyAndNeverWritten) {
  set_int(1944, 1);
  set_int(1930, 1);
  set_int(1941, 600);
  set_int(1890, 4711);
  // Every number in this set fails to read in the model, so opening raises one yes/no prompt
  // naming all four.
  const std::set<int> refused{1944, 1930, 1941, 1890};
  sim().with_model([&](Model& m) { m.parameters.unreadable = refused; });
  // The answer is queued before open() because the prompt comes during opening; "no" declines the
  // re-read, so the empty values stay.
  prompt.answers = {PromptAnswer::no};
  open();
  ASSERT_EQ(prompt.messages.size(), 1u);
  const Notice& opened = prompt.messages[0].notice;
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::yes_no);
  for (const char* name : {"P1944", "P1930", "P1941", "P1890"})
    EXPECT_NE(opened.text.find(name), std::string::npos) << name << " in " << opened.text;
  EXPECT_FALSE(checked(1014));
  EXPECT_FALSE(checked(1015));
  // A tick box whose value was not read shows as partially checked rather than as on or off.
  EXPECT_EQ(ctl<QCheckBox>(page, 1518)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(field(1009)->text(), "");
  EXPECT_EQ(field(1554)->text(), "");

  // Save: nothing written or stored, the three he can give named.
  prompt.messages.clear();
  prompt.answers = {PromptAnswer::no};
  sim().clear_journal();
  click(page, 1544);
  ASSERT_EQ(prompt.messages.size(), 1u);
  const std::string& refused_text = prompt.messages[0].notice.text;
  EXPECT_NE(refused_text.find(lookup_text("Read failures", "Not written")), std::string::npos);
  EXPECT_EQ(refused_text.find("P1890"), std::string::npos) << "the customer code is only left out";
  EXPECT_TRUE(sent().empty());

  // Given by the engineer: written; the customer code is not.
  ctl(page, 1015)->click();
  ctl(page, 1518)->click();
  enter(1009, "300");
  prompt.messages.clear();
  sim().clear_journal();
  click(page, 1544);
  EXPECT_TRUE(prompt.messages.empty()) << prompt.texts().front();
  EXPECT_EQ(stores(), 1);
  EXPECT_EQ(flash(1944), 1u);
  EXPECT_EQ(flash(1930), 1u) << "ticked by the click";
  EXPECT_EQ(flash(1941), 300u);
  // rfind with position 0 is a prefix test: no frame may start with a write of P1890.
  for (const auto& frame : sent()) EXPECT_NE(frame.rfind("write P1890", 0), 0u);

  // Read again (Yes in the refresh's box): the customer code goes back too.
  sim().with_model([](Model& m) { m.parameters.unreadable.clear(); });
  click(page, 1540);
  EXPECT_EQ(field(1554)->text(), "4711");
  sim().clear_journal();
  click(page, 1544);
  EXPECT_EQ(stores(), 1);
  const auto frames = sent();
  EXPECT_NE(std::find(frames.begin(), frames.end(), write_frame(1890, 4711)), frames.end());
}

// 101 is one past the top of the range in the message, so Save sends nothing and puts the focus
// back on the field.
TEST_F(MorePage, TheSensitivityRangeStopsSave) {
  open();
  enter(1546, "101");
  sim().clear_journal();
  click(page, 1544);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, "请输入一个 -1 至 100 之间的整数。");
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(sheet->focusWidget(), field(1546));
}

// The range is checked only on typed text; a value read from the controller, here 150, is written
// back as it is and stored.
TEST_F(MorePage, ASensitivityAsReadNeverBlocksSaveAndGoesBackAsRead) {
  set_int(1940, 150);
  open();
  EXPECT_EQ(field(1546)->text(), "150");
  sim().clear_journal();
  click(page, 1544);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(flash(1940), 150u);
  EXPECT_EQ(stores(), 1);

  // Typed, the range holds.
  enter(1546, "160");
  sim().clear_journal();
  click(page, 1544);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, "请输入一个 -1 至 100 之间的整数。");
  EXPECT_TRUE(sent().empty());
}

// The name also becomes the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct SaveFailure {
  const char* name;
  Fault fault;
  const char* line;  // what the message names
};
void PrintTo(const SaveFailure& c, std::ostream* out) { *out << c.name; }

class MorePageSaveFailure : public MorePage, public ::testing::WithParamInterface<SaveFailure> {};

// A fault in one step does not end Save: every write and the store still go out, and only one
// error message follows.
TEST_P(MorePageSaveFailure, IsToldOnceAfterEveryWriteAndTheStore) {
  open();
  enter(1545, "5");
  sim().clear_journal();
  // The fault is injected after the edit and after the journal is cleared, so it meets only the
  // frames that Save sends.
  sim().inject(GetParam().fault);
  click(page, 1544);
  ASSERT_EQ(prompt.messages.size(), 1u);
  const Notice& told = prompt.messages[0].notice;
  EXPECT_EQ(told.icon, NoticeIcon::error);
  EXPECT_EQ(told.caption, to_utf8(more("title")));
  EXPECT_NE(told.text.find(GetParam().line), std::string::npos) << told.text;
  EXPECT_EQ(stores(), 1) << "the store still goes out";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MorePageSaveFailure,
    ::testing::Values(SaveFailure{"FirstWriteRefused", Fault::result_byte(movaris::protocol::CMD_WRITE_PARAM, 6).once(),
                                  "P1944"},
                      SaveFailure{"StoreUnanswered", Fault::status_byte(movaris::protocol::CMD_STORE_FLASH, 0x11),
                                  "CMD_STORE_FLASH"}),
    [](const ::testing::TestParamInfo<SaveFailure>& test) { return std::string(test.param.name); });

// Refresh reads from the controller again, so the typed 77 gives way to the simulator's value, 0.
TEST_F(MorePage, RefreshDropsEdits) {
  open();
  enter(1009, "77");
  click(page, 1540);
  EXPECT_EQ(field(1009)->text(), "0");
}

// The reserve box shows one parameter's 32-bit value two ways: 1016 as the integer with the same
// bits, 1017 as a float. Reading P106 = 200.0f fills 1016 with bit_cast<int32_t>(200.0f) and 1017
// with "200.000000".
TEST_F(MorePage, TheReserveBoxReadsAndSetsTheKindLeftLast) {
  set_float(106, 200.0f);
  open();
  enter(1519, "106");
  click(page, 1069);
  EXPECT_EQ(field(1016)->text(), QString::number(std::bit_cast<std::int32_t>(200.0f)));
  EXPECT_EQ(field(1017)->text(), "200.000000");
  EXPECT_TRUE(prompt.messages.empty());

  enter(1519, "1941");
  enter(1016, "33");
  enter(1017, "2.5");
  // Leaving the float edit last makes the kind real, so the set after it writes 2.5 as a float and
  // shows an information prompt.
  leave(field(1017));
  EXPECT_EQ(page->reserve_kind(), ReserveKind::real);
  click(page, 1068);
  EXPECT_EQ(float_param(1941), 2.5f);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.icon, NoticeIcon::information);

  // Leaving the integer edit switches the kind back, so the same parameter now gets 33 as an
  // integer.
  leave(field(1016));
  click(page, 1068);
  EXPECT_EQ(int_param(1941), 33);
  // Setting from the reserve box writes only the working value and sends no store, so flash keeps
  // 0.
  EXPECT_EQ(flash(1941), 0u) << "the reserve box does not store";

  // 2000 is refused before anything is sent, and the last prompt gives the range text from the
  // language data.
  enter(1519, "2000");
  sim().clear_journal();
  click(page, 1068);
  EXPECT_EQ(prompt.messages.back().notice.text, lookup_text("More", "Reserve number range"));
  EXPECT_TRUE(sent().empty());
}

// No focus events are sent here, so the edit whose text changed last decides the kind.
TEST_F(MorePage, WithoutFocusTheReserveEditChangedLastIsSet) {
  open();
  enter(1519, "1941");
  enter(1017, "2.5");  // set without the edit ever having the focus
  click(page, 1068);
  EXPECT_EQ(float_param(1941), 2.5f);
  enter(1016, "44");
  click(page, 1068);
  EXPECT_EQ(int_param(1941), 44);

  // A read fills both edits and changes no choice.
  enter(1017, "1.5");
  // A read fills both edits but leaves the kind chosen by the last typed edit, real here.
  click(page, 1069);
  EXPECT_EQ(page->reserve_kind(), ReserveKind::real);
}

// P0 is set to 5 before the loop; no bad input may reach it.
TEST_F(MorePage, AReserveTextThatIsNoNumberWritesNothing) {
  set_int(0, 5);
  open();
  // Each case needs a number and a value that both parse in full: "12x" has trailing characters
  // and "2,5" uses a comma, so both are refused like plain words. Each must give one error prompt
  // and no frame.
  for (const auto& [number, value, kind_edit] : {std::tuple{"abc", "7", 1016}, std::tuple{"12x", "7", 1016},
                                                 std::tuple{"1941", "seven", 1016}, std::tuple{"1941", "2,5", 1017}}) {
    SCOPED_TRACE(std::string(number) + " " + value);
    enter(1519, number);
    enter(kind_edit, value);
    prompt.messages.clear();
    sim().clear_journal();
    click(page, 1068);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].notice.icon, NoticeIcon::error);
    EXPECT_TRUE(sent().empty());
  }
  EXPECT_EQ(int_param(0), 5) << "P0 untouched";
}

// Renders the opened page to a screenshot file.
TEST_F(MorePage, Render) {
  open();
  save_render("guide-options.png");
}

}  // namespace
}  // namespace tunewright::testing
