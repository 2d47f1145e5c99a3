// The axis set-up page offscreen against the simulator: what a load shows and
// in which layout, the status poll, the writes made at once, Apply from the
// page (once per change, values nobody touched unchanged, disabled after a
// failed read), the validation of its fields, the keyboard, and renders.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "latency_probe.h"
#include "movaris/sim/model.h"
#include "striking_controller.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/link_events.h"
#include "tunewright/widgets/program_state.h"
#include "tuning_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;
using movaris::sim::Model;

// Looks the key up in the "Setting guide step1" text section and converts it for display, so the
// checks compare against the same text the page shows rather than a hard-coded copy.
QString guide(std::string_view key) { return to_display(lookup_text("Setting guide step1", key)); }

// Fixture for CParamPage inside the guide sheet; its helpers find the page's controls by their
// numeric ids.
class ParamPage : public GuidePageTest<CParamPage, 0> {
 protected:
  QString text(int id) { return field(id)->text(); }
  // isVisibleTo(page) rather than isVisible(): the answer depends only on the control's place in
  // the page's layout, so it holds while the sheet runs offscreen.
  bool visible(int id) { return ctl<QWidget>(page, id)->isVisibleTo(page); }
  // Sends the key to the axis combo box (1332) as a user would, so the page's own handling of a
  // new selection runs. Here End picks axis 3, Home axis 0, and Down and Up step by one.
  void choose_axis_by_keyboard(Qt::Key key) { QTest::keyClick(ctl<QComboBox>(page, 1332), key); }
  // Number of apply operations the simulated controller's host model has recorded, read through
  // with_model.
  int applies() {
    return sim().with_model([](Model& m) { return m.host.apply_count; });
  }
  // One tick of the status poll, once its reads are back from the worker.
  void poll() {
    // The first wait keeps OnTimer from starting while an earlier poll's reads are still out. The
    // second lets this tick's reads come back before the test looks at the fields.
    ASSERT_TRUE(wait_until([&] { return !page->poll_busy(); }));
    page->OnTimer(CParamPage::IDT_POLL);
    ASSERT_TRUE(wait_until([&] { return !page->poll_busy(); }));
  }
  // Frames that change the controller.
  std::vector<std::string> writes() {
    // rfind(prefix, 0) == 0 is a prefix test, so a frame starting with "read" is dropped and every
    // other frame is kept.
    std::vector<std::string> found;
    for (const auto& frame : sent())
      if (frame.rfind("read", 0) != 0) found.push_back(frame);
    return found;
  }
};

// P138, P139 and P132 are seeded before open() so the load reads them back. The map pairs each
// field id with the exact text the page must format, so any change in decimals or rounding fails
// here.
TEST_F(ParamPage, StartShowsTheXAxisInItsFormats) {
  set_int(138, 7);
  set_int(139, -4);
  set_float(132, 20.0f);
  open();
  // A load with every value in range raises no message.
  ASSERT_TRUE(prompt.messages.empty());
  EXPECT_EQ(sheet->tabs()->tabText(0), guide("Setting guide step1 title"));
  const std::map<int, const char*> shown{
      {2020, "0.000500000"}, {2022, "200"},   {2023, "0.40"}, {2024, "1.00"},   {2025, "0.000500"}, {2026, "10"},
      {2027, "300.00"},      {2028, "-1.00"}, {2029, "2000"}, {2030, "0.0020"}, {2031, "20.00"},    {2032, "0.003500"},
      {2041, "-0.002000"},   {2033, "5"},     {2034, "10"},   {2035, "5"},      {2036, "0.5"},      {2037, "0.500"},
      {2038, "0.1"},         {2039, "25"},    {2040, "25"}};
  // The id is streamed with each failure, so a wrong field names itself.
  for (const auto& [id, expected] : shown) EXPECT_EQ(text(id), expected) << id;

  EXPECT_TRUE(checked(1036)) << "loop mode 0";
  EXPECT_FALSE(checked(1037));
  EXPECT_TRUE(checked(1039)) << "homing direction 0";
  EXPECT_TRUE(checked(1008)) << "homing signal 0";
  EXPECT_TRUE(checked(1011)) << "P145 = -1 shows as the second radio";
  EXPECT_EQ(ctl<QGroupBox>(page, 1415)->title(), guide("Inposition mode") + ":0");
  EXPECT_EQ(ctl<QGroupBox>(page, 1336)->title(), guide("Short distance move Acceleration") + "10");
  EXPECT_EQ(ctl<QComboBox>(page, 1341)->currentIndex(), 3);
  EXPECT_EQ(ctl<QComboBox>(page, 1351)->currentText(), "0.45A") << "P35 = 6";
  EXPECT_EQ(ctl<QComboBox>(page, 1341)->itemText(4), guide("ZelLight_2_8"));
  EXPECT_EQ(ctl<QLabel>(page, 1093)->text(), guide("Resolution"));

  // Controls of the X layout. The second list must stay hidden on X and includes 1006 and 1007,
  // which the U test expects to see.
  for (const int id : {1429, 1348, 1107, 1349, 2020, 2027, 2028, 1346, 1036, 1037, 1008, 1513, 2032, 1570})
    EXPECT_TRUE(visible(id)) << id;
  for (const int id : {1131, 2029, 1132, 2030, 1006, 1007, 1433, 2021, 1419, 1428, 1038, 1041, 1383, 1528})
    EXPECT_FALSE(visible(id)) << id;
  EXPECT_TRUE(checked(1528)) << "the soft-limit extension, never shown";
  // A fresh load leaves nothing modified, Apply (1345) enabled, and both the status-poll and
  // diagnosis timers running.
  EXPECT_FALSE(page->modified());
  EXPECT_TRUE(enabled(page, 1345));
  EXPECT_TRUE(page->timer_running(CParamPage::IDT_POLL));
  EXPECT_TRUE(page->timer_running(CParamPage::IDT_DIAGNOSIS));
}

// Choosing the last axis by keyboard switches the page to U, whose speed fields are in pulses and
// whose unit labels differ from X's.
TEST_F(ParamPage, TheUAxisHasItsOwnLayoutAndUnits) {
  open();
  choose_axis_by_keyboard(Qt::Key_End);
  ASSERT_EQ(page->values().axis, 3) << "a keyboard choice selects the axis";
  // P49 = 0: pulses. P406 = 50 mm/s at 0.001 mm.
  EXPECT_EQ(text(2022), "50000");
  EXPECT_EQ(text(2025), "1");
  EXPECT_EQ(text(2031), "5000");
  EXPECT_EQ(ctl<QLabel>(page, 1421)->text(), guide("Unit_Pulse_Per_second"));
  EXPECT_EQ(ctl<QLabel>(page, 1432)->text(), guide("Unit_Pulse_Per_second"));
  EXPECT_EQ(ctl<QLabel>(page, 1093)->text(), guide("U unit select"));
  EXPECT_TRUE(checked(1006));
  for (const int id : {1006, 1007, 1048, 2025, 1093, 1039, 1040, 1419, 2022, 2023, 2031})
    EXPECT_TRUE(visible(id)) << id;
  for (const int id : {2020, 1348, 1349, 1036, 1037, 2027, 2028, 1346, 1008, 1009, 1433, 2021, 1513, 2032, 1573, 2041,
                       1570, 1012, 1011})
    EXPECT_FALSE(visible(id)) << id;

  // poll() waits out any earlier reads first, so the scale field is checked against this poll's
  // result.
  poll();
  EXPECT_EQ(text(1348), "0.000000") << "the scale read has no U";

  // Going back to X brings back the home-offset row and the mm/s label, so the layout switch works
  // in both directions.
  choose_axis_by_keyboard(Qt::Key_Home);
  EXPECT_EQ(page->values().axis, 0);
  EXPECT_TRUE(visible(2032));
  EXPECT_EQ(ctl<QLabel>(page, 1432)->text(), "mm/s");
}

// An edit is made first so the test can show that the radio's immediate write reloads the page and
// drops that edit. The journal is cleared just before the click, so writes() holds only what the
// click sent.
TEST_F(ParamPage, UnitRadiosWriteAtOnceAndReload) {
  open();
  choose_axis_by_keyboard(Qt::Key_End);
  enter(2023, "3");
  sim().clear_journal();
  click(page, 1007);
  EXPECT_EQ(int_param(49), 1);
  EXPECT_EQ(writes(), (std::vector<std::string>{write_frame(49, 1)})) << "no authentication, no store";
  EXPECT_TRUE(visible(2021));
  EXPECT_TRUE(enabled(page, 2025));
  EXPECT_EQ(ctl<QLabel>(page, 1432)->text(), guide("Unit_ShiftHolds_Per_second"));
  EXPECT_EQ(ctl<QLabel>(page, 1421)->text(), guide("Unit_ShiftHolds_Per_second"));
  // With P49 = 1 the same stored speed shows as 50, the value as read, where the pulse unit showed
  // 50000.
  EXPECT_EQ(text(2022), "50") << "steps unit: as read";
  EXPECT_NE(text(2023), "3") << "the reload dropped the edit";
  EXPECT_FALSE(page->modified());

  // Returning to pulses hides row 2021 and disables 2025 on U. On X, 2025 stays enabled.
  click(page, 1006);
  EXPECT_EQ(int_param(49), 0);
  EXPECT_FALSE(visible(2021));
  EXPECT_FALSE(enabled(page, 2025));
  choose_axis_by_keyboard(Qt::Key_Home);
  EXPECT_TRUE(enabled(page, 2025)) << "X's mapping factor stays editable";
}

// The simulator's machine starts with P409 = 1 on U.
TEST_F(ParamPage, MotorDirectionAndLimitMaskWriteAtOnce) {
  open();
  choose_axis_by_keyboard(Qt::Key_End);
  EXPECT_TRUE(checked(1419)) << "P409 = 1";
  // Each click flips P409 between 1 and -1 and writes it at once, with no Apply.
  click(page, 1419);
  EXPECT_EQ(int_param(409), -1);
  click(page, 1419);
  EXPECT_EQ(int_param(409), 1);

  // k34 15: normally closed switches, neither limit active.
  choose_axis_by_keyboard(Qt::Key_Home);
  // The toggle works from the limit state of the last poll, so every change of scripted_bits is
  // followed by poll() before toggle_limit_mask().
  ASSERT_EQ(int_param(134), 15);
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = 0x20; });
  poll();
  page->toggle_limit_mask();
  // With scripted bits 0x20, 15 with bit 0 cleared is 14. A second toggle sets the bit again,
  // giving 15.
  EXPECT_EQ(int_param(134), 14) << "positive limit active: bit 0 flips";
  page->toggle_limit_mask();
  EXPECT_EQ(int_param(134), 15);
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = 0x40; });
  poll();
  page->toggle_limit_mask();
  // With scripted bits 0x40, 15 with bit 1 cleared is 13.
  EXPECT_EQ(int_param(134), 13) << "negative limit active: bit 1 flips";

  // P134 is set back to 15 and no limit is scripted. 1428 is checked by hand so the test can see
  // the toggle uncheck it.
  set_int(134, 15);
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = 0; });
  poll();
  ctl(page, 1428)->setChecked(true);
  sim().clear_journal();
  page->toggle_limit_mask();
  EXPECT_FALSE(checked(1428)) << "no limit active: unchecked, nothing written";
  EXPECT_TRUE(writes().empty());
}

// The first poll fills the scale and count fields from the simulator.
TEST_F(ParamPage, ThePollShowsTheAxisAndStopsForGoodWhenTheStatusFails) {
  open();
  poll();
  EXPECT_EQ(text(1348), "0.000000");
  EXPECT_EQ(text(1349), "0");

  class FailingStatus : public ForwardingController {
   public:
    using ForwardingController::ForwardingController;
    // Forwards the status read, so the simulator still answers it, but returns 31 instead of the
    // library's result, which the page treats as a failed read.
    int get_axis_status(int status[4]) override {
      ForwardingController::get_axis_status(status);
      return 31;
    }
  } failing{library_controller()};
  // The failing forwarder is installed for one poll only and put back before the checks. It is a
  // local of this test and must not stay in use after it goes out of scope.
  theApp.controller = &failing;
  poll();
  theApp.controller = &controller;
  // Only the poll timer stops; the diagnosis timer keeps running.
  EXPECT_FALSE(page->timer_running(CParamPage::IDT_POLL));
  EXPECT_TRUE(page->timer_running(CParamPage::IDT_DIAGNOSIS));
}

// The timer must be running before the controller goes silent, or the wait below would pass at
// once.
TEST_F(ParamPage, ThePollWaitsForTheControllerOffTheWindowsThread) {
  open();
  ASSERT_TRUE(page->timer_running(CParamPage::IDT_POLL));
  // The probe is created before the silence, so its worst() covers the whole period of the
  // library's retries.
  LatencyProbe latency;
  silence_controller();
  // The first read finds no reply after the library's attempts: the poll
  // stops for good, as when any read fails.
  EXPECT_TRUE(wait_until([&] { return !page->timer_running(CParamPage::IDT_POLL); }, std::chrono::seconds(10)));
  EXPECT_LT(latency.worst(), std::chrono::milliseconds(500));
  speak_again();
}

// P117 = 2 shows both rows 2029 and 2030.
TEST_F(ParamPage, LoopModeTwoShowsTheRowsButNeitherPollsPulsesNorSteps) {
  set_int(117, 2);
  open();
  EXPECT_TRUE(visible(2029));
  EXPECT_TRUE(visible(2030));
  // The tick count is taken before a direct OnTimer call, so the +1 shows that the diagnosis
  // handler ran once.
  const int ticks = page->diagnosis_ticks();
  page->OnTimer(CParamPage::IDT_DIAGNOSIS);
  EXPECT_EQ(page->diagnosis_ticks(), ticks + 1);
  sim().clear_journal();
  poll();
  // Every journal entry since the clear is scanned, and a single CMD_READ_PULSE_COUNT entry fails
  // the test.
  for (const auto& entry : sim().journal()) EXPECT_NE(entry.name, "CMD_READ_PULSE_COUNT");
}

// P117 = 3 matches neither radio: the load tells the engineer once, leaves both radios unchecked,
// and shows the raw 3 in the group title.
TEST_F(ParamPage, ALoopModeThePageDoesNotOfferIsReportedAndAppliedAsNone) {
  set_int(117, 3);
  open();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice, (Notice{lookup_text("Setting guide step1", "Diagnosis inposition mode err"),
                                               lookup_text("Setting guide step1", "Annotate"), NoticeIcon::none}));
  EXPECT_FALSE(checked(1036));
  EXPECT_FALSE(checked(1037));
  EXPECT_EQ(ctl<QGroupBox>(page, 1415)->title(), guide("Inposition mode") + ":3");

  // An edit is needed for Apply to run. With neither radio checked Apply writes -1 for P117; after
  // choosing closed loop (1037) it writes 1.
  enter(2024, "2.5");
  click(page, 1345);
  EXPECT_EQ(int_param(117), -1) << "neither radio selected";
  click(page, 1037);
  EXPECT_TRUE(visible(2029)) << "closed loop shows the following-error row";
  click(page, 1345);
  EXPECT_EQ(int_param(117), 1);
}

// P35 = 3 is not in the current list, so the combo shows its default entry. Choosing index 5 and
// applying writes 15, not 5, so the index is mapped to a value before it is written.
TEST_F(ParamPage, ADriverCurrentNotInTheListShowsTheDefaultEntry) {
  set_int(35, 3);
  open();
  EXPECT_EQ(ctl<QComboBox>(page, 1351)->currentText(), "0.30A");
  ctl<QComboBox>(page, 1351)->setCurrentIndex(5);
  click(page, 1345);
  EXPECT_EQ(int_param(35), 15);
}

// The first press comes right after the load with nothing changed, so the apply count stays 0.
TEST_F(ParamPage, ApplyRunsOncePerChangeAndReloads) {
  open();
  EXPECT_TRUE(enabled(page, 1345));
  click(page, 1345);
  EXPECT_EQ(applies(), 0) << "nothing changed since the load";

  // Zeroed so the check after Apply shows that this Apply set the flag to 1.
  g_demo_refresh_pending = 0;
  enter(2024, "2.5");
  EXPECT_TRUE(page->modified());
  click(page, 1345);
  EXPECT_EQ(applies(), 1);
  // P135 ends up at 2.5 both in the working set and in flash; the flash word is compared bit for
  // bit through bit_cast. The field shows the reload's two-decimal text.
  EXPECT_EQ(float_param(135), 2.5f);
  EXPECT_EQ(text(2024), "2.50") << "reloaded";
  EXPECT_FALSE(page->modified());
  EXPECT_EQ(g_demo_refresh_pending, 1);
  EXPECT_EQ(sim().with_model([](Model& m) { return m.parameters.flash()[135]; }), std::bit_cast<std::uint32_t>(2.5f));

  // Apply runs only while the page is modified.
  click(page, 1345);
  EXPECT_EQ(applies(), 1) << "a second press without an edit does nothing";
}

// The store of an Apply lost on the way (the controller never stored) or its
// reply lost (it stored, but nobody can tell): either way the engineer is
// told, the page keeps its edits and its modified flag, and an Apply once
// the controller answers stores them.
enum class StoreLoss { frame, reply };

// Runs the store-loss test once for each StoreLoss value. The page's calls go through the
// StrikingController wrapped around the library controller, and the test sets its strike_code and
// hooks.
class ParamPageStoreLoss : public ParamPage, public ::testing::WithParamInterface<StoreLoss> {
 protected:
  // Raw 32-bit flash word of a parameter, so floats are compared bit for bit.
  std::uint32_t stored(int number) {
    return sim().with_model([&](Model& m) { return m.parameters.flash()[static_cast<std::size_t>(number)]; });
  }
  StrikingController striking{library_controller()};
};

TEST_P(ParamPageStoreLoss, IsToldAndNothingShowsAsSaved) {
  // striking must be the app's controller before open(), so every call the page makes goes through
  // it.
  theApp.controller = &striking;
  open();
  const std::uint32_t before = stored(135);
  // The stored word must differ from 2.5 beforehand, or the later checks could not tell a store
  // from no store.
  ASSERT_NE(before, std::bit_cast<std::uint32_t>(2.5f));
  striking.strike_code = movaris::protocol::pass_through_code(movaris::protocol::CMD_STORE_FLASH);
  // For a lost frame, the controller is silenced around the struck call and brought back after it,
  // so the store never arrives. For a lost reply, the simulator drops the store's answer once
  // after storing.
  if (GetParam() == StoreLoss::frame) {
    striking.before = [this] { silence_controller(); };
    striking.after = [this] { speak_again(); };
  } else {
    sim().inject(Fault::drop(movaris::protocol::CMD_STORE_FLASH).once());
  }
  g_demo_refresh_pending = 0;
  enter(2024, "2.5");
  click(page, 1345);
  // Exactly one store command passed through striking.
  ASSERT_EQ(striking.struck, 1);

  ASSERT_EQ(prompt.messages.size(), 1u) << "told once";
  const Notice& told = prompt.messages[0].notice;
  EXPECT_EQ(told.icon, NoticeIcon::error);
  // find over the whole text: the message must contain the Store item text filled with 17 and the
  // Not stored text, with other lines allowed around them.
  EXPECT_NE(told.text.find(fill_in(lookup_text("Write failures", "Store item"), {"17"})), std::string::npos)
      << told.text;
  EXPECT_NE(told.text.find(lookup_text("Write failures", "Not stored")), std::string::npos);
  EXPECT_TRUE(page->modified()) << "nothing shown as applied";
  EXPECT_EQ(text(2024), "2.5") << "the edit stays";
  EXPECT_TRUE(enabled(page, 1345));
  EXPECT_EQ(g_demo_refresh_pending, 0);
  EXPECT_EQ(float_param(135), 2.5f) << "in the controller's working set";
  // The flash word depends on the case: unchanged when the frame was lost, 2.5 when only the reply
  // was.
  EXPECT_EQ(stored(135), GetParam() == StoreLoss::frame ? before : std::bit_cast<std::uint32_t>(2.5f));

  // The same Apply again, the controller answering.
  click(page, 1345);
  // The second Apply adds no message and clears modified, and flash then holds 2.5 in both cases.
  EXPECT_EQ(prompt.messages.size(), 1u);
  EXPECT_FALSE(page->modified());
  EXPECT_EQ(stored(135), std::bit_cast<std::uint32_t>(2.5f));
}

// The name generator gives each case a readable test name.
INSTANTIATE_TEST_SUITE_P(Losses, ParamPageStoreLoss, ::testing::Values(StoreLoss::frame, StoreLoss::reply),
                         [](const ::testing::TestParamInfo<StoreLoss>& test) {
                           return test.param == StoreLoss::frame ? "StoreFrameLost" : "StoreReplyLost";
                         });

// The raw words are taken before open() and compared after an Apply that changed only P141. If any
// untouched field were written back from its rounded text, its word would differ.
TEST_F(ParamPage, ValuesNobodyTouchedGoBackBitForBit) {
  // Words whose shown texts are rounded.
  set_float(104, 300.0f);
  set_float(103, 1.2345678f);
  set_int(136, 600001);
  set_int(137, -1999);
  set_float(132, 12.345f);
  set_int(138, 3);
  set_int(139, -3);
  set_float(118, 1234.5678f);
  set_float(81, 4.123456789f);
  set_int(1936, 1);
  std::map<int, std::uint32_t> before;
  // P141 is recorded with the others but skipped in the comparison, because the edit of 2026 to 11
  // changes it.
  for (const int n : {100, 103, 104, 106, 117, 118, 123, 132, 136, 137, 138, 139, 141, 135, 81, 82, 86, 87, 80, 33})
    before[n] = word(n);
  open();
  enter(2026, "11");
  click(page, 1345);
  ASSERT_EQ(applies(), 1);
  EXPECT_EQ(float_param(141), 11.0f);
  for (const auto& [n, w] : before) {
    if (n != 141) {
      EXPECT_EQ(word(n), w) << "P" << n;
    }
  }
}

// The simulator answers one parameter read with status byte 0xE5, so the load fails and Apply is
// off.
TEST_F(ParamPage, AFailedReadKeepsApplyOffUntilALoadSucceeds) {
  sim().inject(Fault::status_byte(movaris::protocol::CMD_READ_PARAM, 0xE5).times(1));
  open();
  EXPECT_FALSE(enabled(page, 1345));
  enter(2024, "2.5");
  // Called directly rather than through the disabled button, so this shows that apply_params
  // refuses on its own: no apply and no write.
  page->apply_params();
  EXPECT_EQ(applies(), 0);
  EXPECT_TRUE(writes().empty());

  // Down then Up reloads through the combo, and that successful load turns Apply back on.
  choose_axis_by_keyboard(Qt::Key_Down);
  choose_axis_by_keyboard(Qt::Key_Up);
  EXPECT_TRUE(enabled(page, 1345));
}

// Values the controller did not give show as none (never 0 or "nan"), the
// disabled Apply says which, and the page reads again by itself once the
// controller is back.
TEST_F(ParamPage, ValuesNotReadShowAsNoneAndThePageReadsAgainWhenTheControllerIsBack) {
  // Known values for the fields to return to later. While every read succeeds, Apply's tooltip is
  // empty.
  set_float(106, 80.0f);
  set_float(104, 400.0f);
  set_int(117, 1);
  open();
  ASSERT_TRUE(enabled(page, 1345));
  EXPECT_TRUE(ctl<QWidget>(page, 1345)->toolTip().isEmpty());

  // P106, P117 and P63 become unreadable, and the axis is chosen again so the page reloads.
  sim().with_model([](Model& m) { m.parameters.unreadable = {106, 117, 63}; });
  choose_axis_by_keyboard(Qt::Key_Down);
  choose_axis_by_keyboard(Qt::Key_Up);
  EXPECT_EQ(text(2022), "") << "maximum speed";
  EXPECT_EQ(text(2023), "") << "acceleration time, made from it";
  EXPECT_FALSE(checked(1036));
  EXPECT_FALSE(checked(1037));
  EXPECT_EQ(ctl<QComboBox>(page, 1341)->currentIndex(), -1) << "light solution";
  EXPECT_FALSE(enabled(page, 1345));
  const QString why = ctl<QWidget>(page, 1345)->toolTip();
  // Each unread parameter appears in the tooltip through the Read item text, filled with its
  // number and 228.
  for (const char* n : {"106", "117", "63"}) {
    const std::string item = fill_in(lookup_text("Read failures", "Read item"), {n, "228"});
    EXPECT_TRUE(why.contains(to_display(item))) << item << " in " << why.toStdString();
  }
  EXPECT_TRUE(prompt.messages.empty()) << "told by the button, no box";

  // Once the list is cleared, the controller_back signal alone makes the page read again, with no
  // axis switch.
  sim().with_model([](Model& m) { m.parameters.unreadable.clear(); });
  emit link_events().controller_back();
  EXPECT_EQ(text(2022), "80");
  // The acceleration time, which depends on the maximum speed, comes back with it.
  EXPECT_EQ(text(2023), "0.20");
  EXPECT_TRUE(checked(1037));
  EXPECT_TRUE(enabled(page, 1345));
  EXPECT_TRUE(ctl<QWidget>(page, 1345)->toolTip().isEmpty());
}

// NoStatus fails only the motion-status read. That alone makes open() report a communication
// error, read nothing and start neither timer.
TEST_F(ParamPage, WithoutAWorkingLinkThePageStaysAsTheTemplateHasIt) {
  class NoStatus : public ForwardingController {
   public:
    using ForwardingController::ForwardingController;
    int get_motion_status(int*) override { return 31; }
  } no_status{library_controller()};
  theApp.controller = &no_status;
  open();
  ASSERT_EQ(prompt.messages.size(), 1u);
  // The caption is the application name, converted to UTF-8 for the comparison.
  EXPECT_EQ(prompt.messages[0].notice.text, lookup_text("Start Page", "Communication error"));
  EXPECT_EQ(prompt.messages[0].notice.caption, to_utf8(QCoreApplication::applicationName()));
  EXPECT_FALSE(enabled(page, 1345)) << "nothing was read";
  EXPECT_FALSE(page->timer_running(CParamPage::IDT_POLL));
  EXPECT_FALSE(page->timer_running(CParamPage::IDT_DIAGNOSIS));
  // Nothing was read, so the page keeps its template: rows a load would hide, such as 1428 and
  // 2029, stay visible, and 2020 keeps 0.001.
  EXPECT_TRUE(visible(1428));
  EXPECT_TRUE(visible(2029));
  EXPECT_EQ(text(2020), "0.001") << "the page's own starting values";
  EXPECT_TRUE(checked(1040)) << "homing direction 1";
  // Put back before the local forwarder goes out of scope.
  theApp.controller = &controller;
}

// Starting from P63 = 1, one Down key in the combo makes light_solution 2 and marks the page
// modified; Apply then writes 2 for P63.
TEST_F(ParamPage, AKeyboardChoiceOfTheLightSolutionIsApplied) {
  set_int(63, 1);
  open();
  QTest::keyClick(ctl<QComboBox>(page, 1341), Qt::Key_Down);
  EXPECT_TRUE(page->modified());
  EXPECT_EQ(page->values().light_solution, 2);
  click(page, 1345);
  EXPECT_EQ(int_param(63), 2);
}

// The edit of 2024 to 9 is lost when switching to axis 1: the field shows 1.00, P135 stays at 1.0,
// and nothing was written.
TEST_F(ParamPage, SwitchingTheAxisDropsUnappliedEdits) {
  open();
  enter(2024, "9");
  choose_axis_by_keyboard(Qt::Key_Down);
  EXPECT_EQ(page->values().axis, 1);
  EXPECT_EQ(text(2024), "1.00");
  EXPECT_FALSE(page->modified());
  EXPECT_EQ(float_param(135), 1.0f);
}

// Moving the slider to 42 marks the page modified and changes the group title, yet the following
// Apply leaves P116 at 10.
TEST_F(ParamPage, TheSliderMarksThePageButIsNotWritten) {
  open();
  ctl<QSlider>(page, 1346)->setValue(42);
  EXPECT_TRUE(page->modified());
  EXPECT_EQ(ctl<QGroupBox>(page, 1336)->title(), guide("Short distance move Acceleration") + "42");
  click(page, 1345);
  EXPECT_EQ(applies(), 1);
  EXPECT_EQ(int_param(116), 10);
}

// Each key goes to the edited field.
TEST_F(ParamPage, EscapeAndEnterLeaveTheSheetOpen) {
  open();
  enter(2024, "2.5");
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(field(2024), key);
  // Runs any queued close or accept, so the checks after it see their effect.
  QCoreApplication::processEvents();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(theApp.m_pGuideSheet, sheet.data());
  EXPECT_EQ(applies(), 0) << "Enter presses no button";
}

// One validation case: the field id and text to enter, the expected message, and the P117 loop
// mode set before open().
struct FieldCase {
  const char* name;
  int id;
  const char* text;
  const char* message;  // empty: Apply runs
  // With 1 the following-error row 2029 is validated; with 0 it never blocks, as the cases below
  // show.
  std::int32_t loop_mode = 0;
};
// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }

class Validation : public ParamPage, public ::testing::WithParamInterface<FieldCase> {};

// Each case sets the loop mode, loads, enters one text and presses Apply. An empty message means
// the value passes and Apply runs once.
TEST_P(Validation, StopsAtTheFieldWithItsMessage) {
  const FieldCase& c = GetParam();
  set_int(117, c.loop_mode);
  open();
  enter(c.id, c.text);
  sim().clear_journal();
  click(page, 1345);
  // Tests for an empty expected message.
  if (*c.message == '\0') {
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(applies(), 1);
    return;
  }
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, c.message);
  EXPECT_TRUE(writes().empty()) << "nothing sent";
  EXPECT_EQ(applies(), 0);
  // Focus must land on the rejected field for every case except 2022.
  if (c.id != 2022) {
    EXPECT_EQ(sheet->focusWidget(), field(c.id));
  }
  EXPECT_TRUE(page->modified()) << "the edits stay";
}

// The cases cover non-numbers, both sides of range ends (63 passes, 64 fails), a hidden row that
// never blocks, an empty field, and text with trailing letters (7mm passes, 12abc fails).
INSTANTIATE_TEST_SUITE_P(
    Fields, Validation,
    ::testing::Values(FieldCase{"ResolutionNotANumber", 2020, "abc", "请输入一个数字。"},
                      FieldCase{"ResolutionOutOfRange", 2020, "2", "请输入一个 1e-09 至 1 之间的数字。"},
                      FieldCase{"AccelerationTimeZero", 2023, "0", "请输入一个 0.0001 至 10000 之间的数字。"},
                      FieldCase{"JogAccelerationAbove63", 2039, "64", "请输入一个 9 至 63 之间的整数。"},
                      FieldCase{"JogAcceleration63", 2039, "63", ""},
                      FieldCase{"JoystickAccelerationAbove45", 2040, "46", "请输入一个 9 至 45 之间的整数。"},
                      FieldCase{"InpositionTimeAbove2", 2038, "2.5", "请输入一个 0 至 2 之间的数字。"},
                      FieldCase{"FollowErrorShown", 2029, "0.05", "请输入一个 0.1 至 20000 之间的数字。", 1},
                      FieldCase{"FollowErrorHiddenNeverBlocks", 2029, "abc", "", 0},
                      FieldCase{"SoftLimitNotANumber", 2027, "12abc", "请输入一个数字。"},
                      FieldCase{"SoftLimitCountTooLarge", 2028, "-2000000",
                                "请输入一个 -1.07374e+06 至 1.07374e+06 之间的数字。"},
                      FieldCase{"SoftLimitInRange", 2027, "1000000", ""},
                      FieldCase{"HomeOffsetPartRange", 2032, "1000000", "请输入一个 -999999 至 999999 之间的数字。"},
                      FieldCase{"HomePresetEmpty", 2041, "", "请输入一个数字。"},
                      FieldCase{"MaximumSpeedZero", 2022, "0", "最大运行速度太小！"},
                      FieldCase{"HomingSpeedTextReadsItsNumber", 2031, "7mm", ""}),
    [](const ::testing::TestParamInfo<FieldCase>& param_info) { return std::string(param_info.param.name); });

// P44 = 0 lies outside 9 to 63, yet the load shows 0 unchanged. An Apply for an unrelated edit
// then stops at field 2039 until it is set to 20.
TEST_F(ParamPage, ALoadedValueOutsideItsRangeIsShownAndMustBeCorrected) {
  set_int(44, 0);
  open();
  EXPECT_EQ(text(2039), "0");
  enter(2024, "2.5");
  click(page, 1345);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, "请输入一个 9 至 63 之间的整数。");
  EXPECT_EQ(applies(), 0);
  enter(2039, "20");
  click(page, 1345);
  EXPECT_EQ(applies(), 1);
  EXPECT_EQ(int_param(44), 20);
}

// Clicking homing direction 1040 with 2039 at 99 checks every field, reports the 9 to 63 range
// once, and leaves the page modified.
TEST_F(ParamPage, TheHomingDirectionRadiosTakeTheValues) {
  open();
  enter(2039, "99");
  click(page, 1040);
  ASSERT_EQ(prompt.messages.size(), 1u) << "the click takes every value";
  EXPECT_EQ(prompt.messages[0].notice.text, "请输入一个 9 至 63 之间的整数。");
  EXPECT_TRUE(page->modified());
}

// Saves one image of each layout: X after a poll, then U after choosing it with End.
TEST_F(ParamPage, RendersOfBothLayouts) {
  open();
  poll();
  save_render("guide-axis-xyz.png");
  choose_axis_by_keyboard(Qt::Key_End);
  save_render("guide-axis-u.png");
}

}  // namespace
}  // namespace tunewright::testing
