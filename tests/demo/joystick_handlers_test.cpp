// The joystick-box window's handlers against the simulator: Apply with its
// validation, writes and store; a direction box; the solution switch with its
// restart question; the calibration over scripted sweeps (captions, boxes,
// messages); the calibration data; and the window opened from the main
// window and destroyed by the firmware update.
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "joystick_fixture.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/ui/main_window.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_READ_JOYSTICK_ADC;
using movaris::protocol::CMD_STORE_FLASH;
using movaris::sim::Fault;
using movaris::sim::Model;
using movaris::sim::SimTime;

// Widget texts are compared with the looked-up text as converted for display, not with the raw
// lookup.
QString joystick(const char* key) { return to_display(joystick_text(key)); }

// What the save with the wait dialog sends after the window's writes.
const std::vector<std::string> kSaveFrames{"CMD_WRITE_PARAM", "CMD_WRITE_PARAM", "CMD_SET_LONG_OP_TIME",
                                           "CMD_STORE_FLASH"};

// Takes the list by value and appends the save frames, so an expected sequence reads as the
// handler's own frames, then the save.
std::vector<std::string> then_saved(std::vector<std::string> names) {
  names.insert(names.end(), kSaveFrames.begin(), kSaveFrames.end());
  return names;
}

class JoystickHandlers : public JoystickTest {
 protected:
  void SetUp() override {
    JoystickTest::SetUp();
    // A box set up within every range.
    for (const auto& [number, value] : std::initializer_list<std::pair<int, std::int32_t>>{
             {46, 60000}, {47, 3}, {55, 1}, {64, 6}, {128, 10}, {127, 1}, {227, 1}, {327, 1}})
      set_param_int(number, value);
  }
  // The journal is cleared after the window opens, so frames sent while it opens are not counted.
  CJoystickDialog* open_connected() {
    connect();
    CJoystickDialog* window = open_window();
    sim().clear_journal();
    return window;
  }
};

struct ValidationCase {
  const char* name;
  int field;
  const char* text;
  const char* message;               // empty: Apply passes
  std::vector<ParamWrite> expected;  // writes that must be among Apply's, when it passes
};

// Lets gtest print a failing case by its name.
void PrintTo(const ValidationCase& c, std::ostream* out) { *out << c.name; }

class JoystickApplyValidation : public JoystickHandlers, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(JoystickApplyValidation, ChecksTheFieldsBeforeAnythingIsSent) {
  const ValidationCase& c = GetParam();
  CJoystickDialog* window = open_connected();
  type(window, c.field, QString::fromUtf8(c.text));
  // 1331 is Apply; everything below checks what that one click did.
  click(window, 1331);
  // When a message is expected, the check must refuse the field: exactly one message, the focus on
  // that field, and no frame besides the reads.
  if (*c.message != '\0') {
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].notice.text, c.message);
    EXPECT_EQ(window->focusWidget(), ctl<QWidget>(window, c.field));
    EXPECT_TRUE(frame_names().empty()) << "nothing authenticated, written or stored";
    return;
  }
  EXPECT_TRUE(prompt.messages.empty());
  // Only membership is checked here; AuthenticateWriteInOrderThenStore covers the full order of
  // the writes.
  const std::vector<ParamWrite> writes = written();
  for (const ParamWrite& write : c.expected)
    EXPECT_NE(std::find(writes.begin(), writes.end(), write), writes.end())
        << "P" << write.number << " = " << write.value;
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);
}

// Field 1024 is the dead band, written to 128, 228 and 328 together. Field 1493 is the sleep time,
// typed in seconds and written to P46 in milliseconds: 30.25 becomes 30250, and 2100000 becomes
// 2100000000, still below the int32 limit of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Fields, JoystickApplyValidation,
    ::testing::Values(
        ValidationCase{"DeadBandZero", 1024, "0", "请输入一个 1 至 30 之间的整数。", {}},
        ValidationCase{"DeadBandThirtyOne", 1024, "31", "请输入一个 1 至 30 之间的整数。", {}},
        ValidationCase{"DeadBandNotAWholeNumber", 1024, "5.5", "请输入一个整数。", {}},
        ValidationCase{"DeadBandOne", 1024, "1", "", {{128, 1}, {228, 1}, {328, 1}}},
        ValidationCase{"DeadBandThirty", 1024, "30", "", {{128, 30}, {228, 30}, {328, 30}}},
        ValidationCase{"SleepJustBelowThirtySeconds", 1493, "29.9", "请输入一个 30 至 2100000 之间的整数。", {}},
        ValidationCase{"SleepThirtySeconds", 1493, "30", "", {{46, 30000}}},
        ValidationCase{"SleepFraction", 1493, "30.25", "", {{46, 30250}}},
        ValidationCase{"SleepLongest", 1493, "2100000", "", {{46, 2100000000}}},
        ValidationCase{"SleepBeyondLongest", 1493, "2100001", "请输入一个 30 至 2100000 之间的整数。", {}},
        ValidationCase{"SleepNotANumber", 1493, "60s", "请输入一个数字。", {}},
        // The hidden non-linearity never blocks; it keeps the controller's value.
        ValidationCase{"HiddenNonLinearityOutOfRange", 1025, "0", "", {{47, 3}}},
        ValidationCase{"HiddenNonLinearityNotANumber", 1025, "x", "", {{47, 3}}},
        ValidationCase{"HiddenNonLinearityInRange", 1025, "7", "", {{47, 7}}}),
    [](const ::testing::TestParamInfo<ValidationCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(JoystickHandlers, LoadedValuesTheUserCannotSeeNeverBlockApply) {
  // A non-linearity the hidden field cannot take and a power scheme no radio
  // shows: Apply passes and writes them back as they were.
  set_param_int(47, 50);
  set_param_int(55, 7);
  set_param_int(64, 8);
  CJoystickDialog* window = open_connected();
  // With these values, none of the three radios is ticked.
  for (const int id : {1036, 1006, 1007}) EXPECT_FALSE(ticked(window, id)) << id;
  click(window, 1331);
  EXPECT_TRUE(prompt.messages.empty());
  const std::vector<ParamWrite> writes = written();
  // Both go back unchanged, and the working copy of P55 still holds 7 afterwards.
  EXPECT_NE(std::find(writes.begin(), writes.end(), ParamWrite{47, 50}), writes.end());
  EXPECT_NE(std::find(writes.begin(), writes.end(), ParamWrite{55, 7}), writes.end());
  EXPECT_EQ(working(55), 7);
}

// Values as read that the fields' checks would refuse never block a handler
// and go back exactly as read; typed ones are checked.
TEST_F(JoystickHandlers, ValuesAsReadNeverBlockAndGoBackAsRead) {
  set_param_int(128, 0);        // dead band below 1
  set_param_int(46, 16777217);  // a sleep time no float of seconds gives back
  CJoystickDialog* window = open_connected();
  // Apply writes P46 and the dead band's copies exactly as read. 16777217 is 2^24 + 1, the first
  // whole number a single-precision float cannot hold, so a trip through float seconds would
  // change it.
  click(window, 1331);
  EXPECT_TRUE(prompt.messages.empty());
  const std::vector<ParamWrite> writes = written();
  for (const ParamWrite& write : {ParamWrite{46, 16777217}, ParamWrite{128, 0}, ParamWrite{228, 0}})
    EXPECT_NE(std::find(writes.begin(), writes.end(), write), writes.end()) << "P" << write.number;
  EXPECT_EQ(flash(46), 16777217);

  // The calibration starts as well.
  click(window, 1032);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(window->calibration().running());
  // The second click ends the calibration, and its messages are dropped so that the typed check
  // below starts with none.
  click(window, 1032);
  prompt.messages.clear();

  // Typed, the ranges hold.
  type(window, 1024, "0 ");
  // The trailing space still reads as 0, which the typed check refuses before any frame is sent.
  sim().clear_journal();
  click(window, 1331);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, "请输入一个 1 至 30 之间的整数。");
  EXPECT_TRUE(frame_names().empty());
}

TEST_F(JoystickHandlers, AFailedWriteOrStoreIsToldOnceAfterEverything) {
  CJoystickDialog* window = open_connected();
  // Only the first write fails, with result 9; it is P46, because the sleep time is Apply's first
  // write.
  sim().inject(Fault::result_byte(movaris::protocol::CMD_WRITE_PARAM, 9).once());
  click(window, 1331);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.icon, NoticeIcon::error);
  EXPECT_NE(prompt.messages[0].notice.text.find(fill_in(lookup_text("Write failures", "Write item"), {"P46", "9"})),
            std::string::npos)
      << prompt.messages[0].notice.text;
  // A failed write does not stop Apply: the rest are sent, the store follows, and the single
  // message comes at the end.
  EXPECT_EQ(written().size(), 10u) << "the eight writes, then the date stamp";
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);

  // A direction the controller refused: the box shows the direction it holds.
  prompt.messages.clear();
  sim().clear_journal();
  sim().inject(Fault::result_byte(movaris::protocol::CMD_WRITE_PARAM, 9).once());
  // 998 is the Y direction box; its write fails, so the box stays unticked and the settings keep
  // direction 1.
  click(window, 998);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_FALSE(ticked(window, 998));
  EXPECT_EQ(window->settings().direction[1], 1);
  // Without a fault, the same click adds no message, ticks the box and leaves -1 in flash.
  click(window, 998);
  EXPECT_EQ(prompt.messages.size(), 1u) << "the same click again, taken";
  EXPECT_TRUE(ticked(window, 998));
  EXPECT_EQ(flash(227), -1);

  // The solution switch tells before its question: after it the program may end.
  prompt.messages.clear();
  // The first answer closes the store error and the second cancels the restart question, so no
  // restart is sent.
  prompt.answers = {PromptAnswer::ok, PromptAnswer::cancel};
  sim().inject(Fault::status_byte(CMD_STORE_FLASH, 0x11));
  click(window, 1038);
  ASSERT_EQ(prompt.messages.size(), 2u);
  // The error comes first and names the failed frame; only then is the ok/cancel question asked.
  EXPECT_NE(prompt.messages[0].notice.text.find("CMD_STORE_FLASH"), std::string::npos);
  EXPECT_EQ(prompt.messages[1].buttons, PromptButtons::ok_cancel);
}

class JoystickApplyWrites : public JoystickHandlers, public ::testing::WithParamInterface<int> {};

TEST_P(JoystickApplyWrites, AuthenticateWriteInOrderThenStore) {
  const int index = GetParam();
  // Across the four instances, P64 takes 6 to 9, the values the solution radios write.
  set_param_int(64, index + 6);
  CJoystickDialog* window = open_connected();
  // 45 seconds goes out as 45000, and the dead band 12 goes to each axis's copy.
  type(window, 1493, "45");
  type(window, 1024, "12");
  click(window, 998);   // Y reversed (its own write and store)
  click(window, 1036);  // power on manually
  sim().clear_journal();
  click(window, 1331);

  // Order: P46, then per axis its direction and dead band (127/128, 227/228, 327/328), then P47.
  // P227 is -1 from the Y box clicked above.
  std::vector<ParamWrite> expected{{46, 45000}, {127, 1}, {128, 12}, {227, -1},
                                   {228, 12},   {327, 1}, {328, 12}, {47, 3}};
  std::vector<std::string> names{"CMD_CHECK_PASSWORD"};
  // With P64 at 8 or 9 and manual power-on ticked, P55 is written as 0; with 6 or 7 it is not
  // written, and flash keeps 1.
  if (index >= 2) expected.push_back({55, 0});
  names.insert(names.end(), expected.size(), "CMD_WRITE_PARAM");
  // P25 and P26 are added only after the names are counted, because their two frames are the first
  // two of kSaveFrames.
  expected.push_back({25, 20240304});
  expected.push_back({26, 0});
  EXPECT_EQ(written(), expected);
  EXPECT_EQ(frame_names(), then_saved(names));
  EXPECT_EQ(movaris::protocol::get_u32_be(frames("CMD_CHECK_PASSWORD").at(0).payload.data()), 8406u);
  EXPECT_EQ(flash(46), 45000) << "stored";
  EXPECT_EQ(flash(328), 12);
  EXPECT_EQ(flash(55), index >= 2 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Solutions, JoystickApplyWrites, ::testing::Values(0, 1, 2, 3));

TEST_F(JoystickHandlers, ADirectionBoxWritesItsAxisAndStores) {
  CJoystickDialog* window = open_connected();
  // 999 is the Z box: one click checks the password, writes P327 and saves, with no Apply.
  click(window, 999);
  EXPECT_EQ(frame_names(), then_saved({"CMD_CHECK_PASSWORD", "CMD_WRITE_PARAM"}));
  EXPECT_EQ(written().front(), (ParamWrite{327, -1}));
  EXPECT_EQ(flash(327), -1);
  EXPECT_EQ(window->settings().direction[2], -1);

  // Back to normal, even with a field that does not pass: the message, and
  // the click still counts.
  type(window, 1024, "0");
  sim().clear_journal();
  click(window, 999);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, "请输入一个 1 至 30 之间的整数。");
  EXPECT_EQ(written().front(), (ParamWrite{327, 1}));
  EXPECT_EQ(flash(327), 1);
  EXPECT_EQ(flash(128), 10) << "the dead band is not written";
}

// Solutions 6 and 7 restart with payload byte 0, and 8 and 9 with byte 1.
struct SwitchCase {
  int radio;
  std::int32_t p64;
  std::uint8_t restart_byte;
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << "radio " << c.radio; }

class JoystickSolutionSwitch : public JoystickHandlers, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(JoystickSolutionSwitch, OkRestartsTheControllerWithTheSolutionsByte) {
  const SwitchCase& c = GetParam();
  CJoystickDialog* window = open_connected();
  // A single answer, Ok, for the restart question, so no other prompt may come before it.
  prompt.answers = {PromptAnswer::ok};
  click(window, c.radio);

  ASSERT_EQ(prompt.messages.size(), 1u);
  const ScriptedPrompt::Message& question = prompt.messages[0];
  EXPECT_EQ(question.notice.text,
            "操纵盒方案切换以后，需重启控制器生效.\r\n点击【确定】按钮以后，控制器将重启, 请重新启动软件.");
  EXPECT_EQ(question.notice.caption, "提示");
  EXPECT_EQ(question.notice.icon, NoticeIcon::exclamation);
  EXPECT_EQ(question.buttons, PromptButtons::ok_cancel);

  // The controller does not answer the restart: its frame may reach the
  // journal a moment after the click has returned.
  ASSERT_TRUE(wait_until([&] { return !frames("CMD_RESTART").empty(); }, std::chrono::seconds(5)));
  // Expected order: joystick off, password, the P64 write, the save, and last the restart.
  std::vector<std::string> names{"CMD_JOYSTICK_OFF", "CMD_CHECK_PASSWORD", "CMD_WRITE_PARAM"};
  names = then_saved(names);
  names.push_back("CMD_RESTART");
  const std::vector<std::string> sent = frame_names();
  // Only a prefix is compared; frames sent after the restart are not part of this check.
  ASSERT_GE(sent.size(), names.size());
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(names.size())), names);
  EXPECT_EQ(written().front(), (ParamWrite{64, c.p64}));
  const auto restarts = frames("CMD_RESTART");
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0].payload, (std::vector<std::uint8_t>{c.restart_byte}));
  EXPECT_EQ(sim().with_model([](Model& m) { return m.joystick.solution; }), c.p64)
      << "the controller restarted with the new solution";
}

INSTANTIATE_TEST_SUITE_P(Radios, JoystickSolutionSwitch,
                         ::testing::Values(SwitchCase{1037, 6, 0}, SwitchCase{1038, 7, 0}, SwitchCase{1039, 8, 1},
                                           SwitchCase{1040, 9, 1}),
                         [](const ::testing::TestParamInfo<SwitchCase>& param_info) {
                           return "Radio" + std::to_string(param_info.param.radio);
                         });

TEST_F(JoystickHandlers, CancelKeepsTheControllerRunningWithTheSolutionStored) {
  QPointer<CJoystickDialog> window = open_connected();
  // Cancel still writes and stores P64 = 9; only the restart is skipped.
  prompt.answers = {PromptAnswer::cancel};
  click(window, 1040);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_TRUE(frames("CMD_RESTART").empty());
  EXPECT_EQ(flash(64), 9);
  EXPECT_EQ(sim().with_model([](Model& m) { return m.joystick.solution; }), 6) << "until the next restart";
  EXPECT_TRUE(window);
  // The window stays open, and its display keeps running after Cancel.
  EXPECT_TRUE(window->display_running());
}

TEST_F(JoystickHandlers, ShowCalibrationDataListsTheControllersRanges) {
  // 124 to 126 hold X, 224 to 226 Y and 324 to 326 Z, each as max, min, mid.
  for (const auto& [number, value] : std::initializer_list<std::pair<int, std::int32_t>>{
           {124, 1000}, {125, 24}, {126, 512}, {224, 990}, {225, 30}, {226, 511}, {324, 1010}, {325, 12}, {326, 513}})
    set_param_int(number, value);
  CJoystickDialog* window = open_connected();
  // 1035 fills field 1008 from values read when the window opened, so no frame beyond the reads is
  // sent.
  click(window, 1035);
  const std::string max = joystick_text("ADC Max"), min = joystick_text("ADC Min"), mid = joystick_text("ADC Mid");
  const std::string expected = joystick_text("Calibration data as flow") + "\r\n" +         //
                               "X" + max + "1000, X" + min + "24, X" + mid + "512, \r\n" +  //
                               "Y" + max + "990, Y" + min + "30, Y" + mid + "511, \r\n" +   //
                               "Z" + max + "1010, Z" + min + "12, Z" + mid + "513, ";
  EXPECT_EQ(text(window, 1008), to_display(expected));
  EXPECT_TRUE(frame_names().empty());
}

// ---- Calibration through the window, in virtual time.

class JoystickCalibrationWindow : public JoystickSweepTest {
 protected:
  // 1032 starts and ends the calibration; its caption and field 1008 show which state it is in.
  CJoystickDialog* start_calibration() {
    CJoystickDialog* window = open_window();
    click(window, 1032);
    EXPECT_EQ(text(window, 1032), joystick("End Calibration"));
    EXPECT_EQ(text(window, 1008), joystick("Calibration Msg"));
    EXPECT_TRUE(window->calibration().running());
    return window;
  }
  // The main window's poll and this window's display, tick by tick, over
  // sweeps of every axis.
  void sweep_and_tick(CJoystickDialog* window, const std::array<std::array<std::uint16_t, 2>, 3>& ends) {
    // end chains the three sweeps so the axes move one after another, ending 4800, 9600 and 14400
    // ms from now.
    SimTime end{0};
    for (int axis = 0; axis < 3; ++axis) end = sweep(axis, ends[axis][0], ends[axis][1], end);
    // 300 ms past the last sweep, so the return to the centre is read before the loop stops.
    const SimTime until = sim().clock().now() + end + std::chrono::milliseconds(300);
    while (sim().clock().now() < until) {
      // The poll tick moves the clock and fills g_joystick_raw before the window's OnTimer uses
      // it.
      main_poll_tick();
      window->OnTimer();
    }
    // Cleared so each test sees only the frames of the click that ends the calibration.
    sim().clear_journal();
  }
};

TEST_F(JoystickCalibrationWindow, AFullSweepIsWrittenAndStored) {
  CJoystickDialog* window = start_calibration();
  type(window, 1024, "15");
  sweep_and_tick(window, {{{0, 1023}, {1023, 0}, {0, 1023}}});
  click(window, 1032);

  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(text(window, 1032), joystick("Start Calibration"));
  EXPECT_EQ(text(window, 1008), joystick("Calib success"));
  for (const int base : {124, 224, 324}) {
    EXPECT_EQ(flash(base), 1023) << base;
    EXPECT_EQ(flash(base + 1), 0) << base;
    EXPECT_EQ(flash(base + 2), 512) << base;
    // base + 4 is each axis's dead band: 128, 228 and 328.
    EXPECT_EQ(flash(base + 4), 15) << "the dead band as typed";
  }
}

TEST_F(JoystickCalibrationWindow, ANarrowSweepShowsTheValuesAndResetsTheWindows) {
  CJoystickDialog* window = start_calibration();
  // Z reaches only 800, so the calibration fails.
  sweep_and_tick(window, {{{0, 1023}, {0, 1023}, {0, 800}}});
  click(window, 1032);

  ASSERT_EQ(prompt.messages.size(), 1u);
  // The notice gives result 1, then nine numbered values, three per line as max, min, mid.
  EXPECT_EQ(prompt.messages[0].notice,
            (Notice{"result:1\r\n0:1023,1:0,2:512\r\n3:1023,4:0,5:512\r\n6:800,7:0,8:512", "", NoticeIcon::none}));
  EXPECT_EQ(text(window, 1008), joystick("Calib failure"));
  EXPECT_EQ(text(window, 1032), joystick("Start Calibration"));
  EXPECT_TRUE(written().empty());
  EXPECT_TRUE(frames("CMD_STORE_FLASH").empty());

  click(window, 1035);
  EXPECT_TRUE(text(window, 1008)
                  .contains("X" + joystick("ADC Max") + "1023, X" + joystick("ADC Min") + "0, X" + joystick("ADC Mid") +
                            "512, "))
      << "the window's values reset";
}

TEST_F(JoystickCalibrationWindow, AFailedCentreReadEndsTheCalibrationWritingNothing) {
  CJoystickDialog* window = start_calibration();
  sweep_and_tick(window, {{{0, 1023}, {1023, 0}, {0, 1023}}});
  // The centre read made when ending fails on its status byte.
  sim().inject(Fault::status_byte(CMD_READ_JOYSTICK_ADC, 0xE4));
  click(window, 1032);
  EXPECT_EQ(text(window, 1032), joystick("Start Calibration"));
  EXPECT_FALSE(window->calibration().running());
  EXPECT_EQ(text(window, 1008), joystick("Calib read error"));
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(written().empty());
  EXPECT_TRUE(frames("CMD_STORE_FLASH").empty());
}

// A refused store ends nothing: the button still reads "End Calibration",
// the ranges stay, and the next click writes and stores them again.
TEST_F(JoystickCalibrationWindow, AfterARefusedStoreTheButtonEndsTheCalibrationAgain) {
  CJoystickDialog* window = start_calibration();
  type(window, 1024, "15");
  sweep_and_tick(window, {{{0, 1023}, {1023, 0}, {0, 1023}}});
  sim().inject(Fault::result_byte(CMD_STORE_FLASH, 1));
  click(window, 1032);

  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice, (Notice{joystick_text("Save param error") + "\r\n" +
                                                   fill_in(lookup_text("Write failures", "Store item"), {"1"}) +
                                                   "\r\n" + lookup_text("Write failures", "Not stored"),
                                               "", NoticeIcon::none}));
  EXPECT_EQ(text(window, 1032), joystick("End Calibration"));
  EXPECT_TRUE(window->calibration().running());
  EXPECT_EQ(text(window, 1008), joystick("Calibration Msg")) << "the message field keeps its text";
  for (const AxisRange& range : window->calibration().values()) EXPECT_EQ(range, (AxisRange{1023, 0, 512}));
  // The refused store is the only one: nothing is retried before the next click.
  EXPECT_EQ(written().size(), 14u) << "twelve writes, then the date stamp";
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);

  // The display goes on widening the ranges until the engineer ends again.
  sim().clear_journal();
  // One more tick while the calibration runs; the ranges are already at the sweep's ends, so they
  // stay.
  main_poll_tick();
  window->OnTimer();
  EXPECT_TRUE(window->calibration().running());
  click(window, 1032);
  // Still one message: the second store succeeds without a new prompt.
  EXPECT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(text(window, 1032), joystick("Start Calibration"));
  EXPECT_FALSE(window->calibration().running());
  EXPECT_EQ(text(window, 1008), joystick("Calib success"));
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);
  for (const int base : {124, 224, 324}) {
    EXPECT_EQ(flash(base), 1023) << base;
    EXPECT_EQ(flash(base + 1), 0) << base;
    EXPECT_EQ(flash(base + 2), 512) << base;
    EXPECT_EQ(flash(base + 4), 15) << base;
  }
}

// ---- From the main window.

class MainWindowJoystick : public JoystickTest {
 protected:
  std::unique_ptr<CTunewrightDlg> open_main_window() {
    auto window = std::make_unique<CTunewrightDlg>();
    // OnInitDialog is called directly, since the window is never run with exec here.
    window->OnInitDialog();
    return window;
  }
  // Logs in and opens the joystick-box window with button 1004.
  static CJoystickDialog* log_in_and_open(CTunewrightDlg* main) {
    // 1407 logs in; 1004 is enabled only after that.
    click(main, 1407);
    click(main, 1004);
    return qobject_cast<CJoystickDialog*>(theApp.m_pJoystickDlg.data());
  }
};

TEST_F(MainWindowJoystick, Button1004OpensOneWindowAfterLogin) {
  const auto main = open_main_window();
  EXPECT_FALSE(enabled(main.get(), 1004));
  click(main.get(), 1407);
  ASSERT_TRUE(enabled(main.get(), 1004));

  click(main.get(), 1004);
  QPointer<QWidget> first = theApp.m_pJoystickDlg;
  ASSERT_TRUE(first);
  EXPECT_TRUE(qobject_cast<CJoystickDialog*>(first.data()));
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->parentWidget(), main.get());

  // A minimized window is restored rather than a second one being opened.
  first->showMinimized();
  click(main.get(), 1004);
  EXPECT_EQ(theApp.m_pJoystickDlg, first) << "the open one is brought forward";
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(main->findChildren<CJoystickDialog*>().size(), 1);

  first->close();
  // close deletes the window later; sending deferred deletes now clears the QPointer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);
  click(main.get(), 1004);
  EXPECT_TRUE(theApp.m_pJoystickDlg);
  EXPECT_NE(theApp.m_pJoystickDlg, first);
}

TEST_F(MainWindowJoystick, CalibrationFollowsTheMainWindowsRawReads) {
  const auto main = open_main_window();
  CJoystickDialog* window = log_in_and_open(main.get());
  ASSERT_NE(window, nullptr);
  click(window, 1032);
  // Raw converter values per axis: X 1000, Y 10, Z 990.
  sim().with_model([](Model& m) { m.joystick.converter = {1000, 10, 990}; });
  // The main window's reads come back from its poll worker.
  ASSERT_TRUE(wait_until([&] { return !main->poll_busy(); }));
  main->OnTimer();
  ASSERT_TRUE(wait_until([&] { return !main->poll_busy(); }));
  window->OnTimer();
  // The read widens X's max to 1000, Y's min to 10 and Z's max to 990; the ends it does not reach
  // stay at 530.
  EXPECT_EQ(window->calibration().values()[0], (AxisRange{1000, 530, 530}));
  EXPECT_EQ(window->calibration().values()[1], (AxisRange{530, 10, 530}));
  EXPECT_EQ(window->calibration().values()[2], (AxisRange{990, 530, 530}));
}

TEST_F(MainWindowJoystick, OkInTheRestartQuestionEndsTheProgram) {
  const auto main = open_main_window();
  QPointer<CJoystickDialog> window = log_in_and_open(main.get());
  ASSERT_TRUE(window);
  prompt.answers = {PromptAnswer::ok};
  // Shown so that its closing can be observed through isVisible.
  main->show();
  sim().clear_journal();
  click(window, 1039);
  EXPECT_TRUE(wait_until([&] { return !frames("CMD_RESTART").empty(); }, std::chrono::seconds(5)));
  EXPECT_FALSE(main->isVisible()) << "the main window closed";
  EXPECT_EQ(main->result(), QDialog::Rejected);
  EXPECT_FALSE(main->poll_running()) << "its close sequence ran";
}

TEST_F(MainWindowJoystick, TheFirmwareUpdateDestroysTheOpenWindowFirst) {
  const auto main = open_main_window();
  QPointer<CJoystickDialog> window = log_in_and_open(main.get());
  ASSERT_TRUE(window);

  bool gone_when_asked = false;
  // Runs when the prompt opens and records whether the joystick window is already gone by then.
  prompt.while_open = [&](const Notice&) { gone_when_asked = !window; };
  click(main.get(), 1540);  // no file chosen: cancelled
  EXPECT_TRUE(gone_when_asked);
  EXPECT_FALSE(window);
  EXPECT_FALSE(theApp.m_pJoystickDlg);

  // Its display is gone with it (the main window's own poll goes on).
  sim().clear_journal();
  // Waits three joystick poll periods; with the window gone, none of its display reads reach the
  // journal.
  QTest::qWait(3 * static_cast<int>(theApp.timings.joystick_poll.count()));
  EXPECT_TRUE(frames("CMD_READ_JOYSTICK").empty());
  EXPECT_TRUE(frames("CMD_READ_JOYBOX_STATUS").empty());
}

}  // namespace
}  // namespace tunewright::testing
