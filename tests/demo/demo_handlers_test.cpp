// The demo window's buttons: homing, point and coordinated moves, stops, the
// speed ratio, the U axis's units, the joystick settings, the outputs, the
// monitor group, burn-in start and the field checks that guard them.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <bit>
#include <cmath>

#include "demo_fixture.h"
#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/sim/model.h"
#include "tunewright/axis_claims.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::axis_param;
using movaris::protocol::get_u16_be;
using movaris::protocol::get_u32_be;
namespace axis_offset = movaris::protocol::axis_offset;
namespace param = movaris::protocol::param;
using movaris::sim::Model;

// Each test starts connected with one demo window open. The recorder and the simulator journal are
// cleared afterwards, so the window's own start-up traffic is not counted.
class DemoHandlers : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    connect();
    window = open_demo();
    recorder.calls.clear();
    sim().clear_journal();
  }
  // Sets the text directly with no key events, so no editing signals beyond textChanged are
  // involved.
  void type(int id, const QString& text) { ctl<QLineEdit>(window, id)->setText(text); }
  void type(int id, const char* text) { type(id, QString::fromUtf8(text)); }
  // Tests compare this label with `to_display` of the expected report text.
  QString status() { return ctl<QLabel>(window, 1216)->text(); }
  // The three parameters tick boxes 996, 997 and 1010 in X, Y, Z order.
  void tick_boxes(bool x, bool y, bool z) {
    ctl(window, 996)->setChecked(x);
    ctl(window, 997)->setChecked(y);
    ctl(window, 1010)->setChecked(z);
  }
  float param_float(int number) {
    return sim().with_model([&](Model& m) { return m.parameters.working_float(number); });
  }

  Cdemo* window = nullptr;
};

// X homes at the 12.5 typed into 1139. For U (button 1211) the stored homing speed 7.5 is used
// over the typed 99 and is written back into field 1148.
TEST_F(DemoHandlers, HomingUsesTheTypedSpeedExceptOnU) {
  type(1139, "12.5");
  click(window, 1190);
  ASSERT_EQ(recorder.named("go_home").size(), 1u);
  EXPECT_EQ(recorder.named("go_home")[0].axis, 0);
  EXPECT_DOUBLE_EQ(recorder.named("go_home")[0].speed, 12.5);
  EXPECT_EQ(status(), to_display(texts.report(0, "movaris_go_home")));

  // U: P432 replaces what was typed.
  set_param(axis_param(3, axis_offset::kHomingSpeed), 7.5f);
  type(1148, "99");
  click(window, 1211);
  ASSERT_EQ(recorder.named("go_home").size(), 2u);
  EXPECT_EQ(recorder.named("go_home")[1].axis, 3);
  EXPECT_DOUBLE_EQ(recorder.named("go_home")[1].speed, 7.5);
  EXPECT_EQ(ctl<QLineEdit>(window, 1148)->text(), "7.5");
}

// Field 1144 is Y's target. 100 = ratio 0.5 × Y's maximum speed 200.
TEST_F(DemoHandlers, APointMoveRunsAtRatioTimesTheMaximumSpeed) {
  type(1144, "7");
  click(window, 1213);
  const auto moves = recorder.named("single_move_to");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].axis, 1);
  EXPECT_DOUBLE_EQ(moves[0].speed, 0.5 * 200.0);
  EXPECT_DOUBLE_EQ(moves[0].targets[0], 7.0);
  EXPECT_EQ(status(), to_display(texts.report(0, "movaris_single_move_to")));
}

TEST_F(DemoHandlers, CoordinatedMovesByTheAxesTicked) {
  // Maximum speeds 200, 200, 100; ratio 0.5; end positions 11, 12, 13.
  type(1152, "11");
  type(1153, "12");
  type(1154, "13");
  struct Case {
    bool x, y, z;
    std::vector<MotionCall> calls;
  };
  // XYZ: 0.5 × sqrt(200² + 200² + 100²) = 0.5 × 300 = 150. XY: 0.5 × sqrt(80000) ≈ 141.42, taken
  // in float, so the window must compute it the same way to pass the 1e-9 tolerance. A lone Y, and
  // X+Z or Y+Z, go as single moves in axis order at each axis's full maximum.
  const Case cases[] = {
      {false, true, false, {{"single_move_to", 1, 200.0, {12.0}}}},
      {true, true, true, {{"XYZ_move_to", -1, 150.0, {11.0, 12.0, 13.0}}}},
      {true, true, false, {{"XY_move_to", -1, 0.5 * std::sqrt(80000.0f), {11.0, 12.0}}}},
      {true, false, true, {{"single_move_to", 0, 200.0, {11.0}}, {"single_move_to", 2, 100.0, {13.0}}}},
      {false, true, true, {{"single_move_to", 1, 200.0, {12.0}}, {"single_move_to", 2, 100.0, {13.0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x ? "X" : "") + (c.y ? "Y" : "") + (c.z ? "Z" : ""));
    recorder.calls.clear();
    tick_boxes(c.x, c.y, c.z);
    click(window, 1088);
    ASSERT_EQ(recorder.calls.size(), c.calls.size());
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(recorder.calls[i].name, c.calls[i].name);
      EXPECT_EQ(recorder.calls[i].axis, c.calls[i].axis);
      EXPECT_NEAR(recorder.calls[i].speed, c.calls[i].speed, 1e-9);
      EXPECT_EQ(recorder.calls[i].targets, c.calls[i].targets);
    }
    // The status reports the last call of the case.
    EXPECT_EQ(status(), to_display(texts.report(0, "movaris_" + c.calls.back().name)));
  }

  // 1087 moves to the start positions.
  recorder.calls.clear();
  // With only Y ticked, 1087 takes Y's start field 1146 and sends one move to -4.
  tick_boxes(false, true, false);
  type(1146, "-4");
  click(window, 1087);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].targets, std::vector<double>{-4.0});

  // Nothing ticked: a message and no move.
  recorder.calls.clear();
  tick_boxes(false, false, false);
  click(window, 1088);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"至少勾选一个轴！\r\nPlease select at least one axis first."});
}

// The shown result is the sum of the failed stops: 4 + 100 = 104. The third case sums to 0 but is
// still not ok, so ok must come from each stop succeeding, not from a zero sum.
TEST_F(DemoHandlers, StopReportsTheSumAndOkOnlyWhenEveryStopSucceeded) {
  struct Case {
    std::map<int, int> failing;  // axis -> result
    int shown;
    bool ok;
  };
  const Case cases[] = {
      {{}, 0, true}, {{{1, 4}, {3, 100}}, 104, false}, {{{0, 3}, {2, -3}}, 0, false},  // failures that add up to 0
  };
  // Both buttons stop all four axes in order, with mode 0 for 1250 and 1 for 1251, and produce one
  // CMD_JOG_STOP frame.
  for (const int button : {1250, 1251}) {
    for (const Case& c : cases) {
      recorder.fail.clear();
      recorder.calls.clear();
      for (const auto& [axis, result] : c.failing) recorder.fail[{"stop", axis}] = result;
      sim().clear_journal();
      click(window, button);
      const auto stops = recorder.named("stop");
      ASSERT_EQ(stops.size(), 4u);
      for (int axis = 0; axis < 4; ++axis) {
        EXPECT_EQ(stops[axis].axis, axis);
        EXPECT_EQ(stops[axis].speed, button == 1250 ? 0.0 : 1.0) << "the mode";
      }
      EXPECT_EQ(frames("CMD_JOG_STOP").size(), 1u);
      EXPECT_EQ(status(), to_display(texts.report_as(c.ok, c.shown, "movaris_stop")));
    }
  }
}

// Button 1250 ends a burn-in started by 1275 with X ticked.
TEST_F(DemoHandlers, StopEndsABurnIn) {
  tick_boxes(true, false, false);
  click(window, 1275);
  ASSERT_TRUE(window->burn_in().running());
  click(window, 1250);
  EXPECT_FALSE(window->burn_in().running());
}

// Positions run 50–1000 and the field shows position / 1000 with four decimals, so 333 gives
// "0.3330". The last position, 333, is still set when 1212 moves X at 0.333 × 200 = 66.6.
TEST_F(DemoHandlers, SpeedRatioSliderGivesAThousandthOfItsPosition) {
  auto* slider = ctl<QSlider>(window, 1317);
  EXPECT_EQ(slider->minimum(), 50);
  EXPECT_EQ(slider->maximum(), 1000);
  const std::pair<int, const char*> cases[] = {{50, "0.0500"}, {1000, "1.0000"}, {333, "0.3330"}};
  for (const auto& [position, shown] : cases) {
    slider->setValue(position);
    EXPECT_EQ(ctl<QLineEdit>(window, 1324)->text(), shown);
    EXPECT_DOUBLE_EQ(window->speed_ratio(), position / 1000.0);
  }
  click(window, 1212);
  EXPECT_DOUBLE_EQ(recorder.named("single_move_to").at(0).speed, 0.333 * 200.0);
}

TEST_F(DemoHandlers, TheUAxisJogsInPulses) {
  // P49 = 0, P400 = 0.001 and a U maximum speed of 20: 20 / 0.001 = 20000
  // pulses/s in the field, and the button jogs at a thousandth of it.
  theApp.close_tool_windows();
  // Tool windows close first and the library reconnects, so the new U parameters are read at
  // connect and the window is opened afresh.
  set_param_int(param::kUAxisUnits, 0);
  set_param(axis_param(3, axis_offset::kResolution), 0.001f);
  set_param(axis_param(3, axis_offset::kMaxSpeed), 20.0f);
  connect();
  window = open_demo();
  EXPECT_EQ(ctl<QLineEdit>(window, 1173)->text(), "20000");
  recorder.calls.clear();
  // Press and release of 1220 jogs U at 20000 / 1000 = 20.
  QTest::mousePress(ctl(window, 1220), Qt::LeftButton);
  QTest::mouseRelease(ctl(window, 1220), Qt::LeftButton);
  ASSERT_EQ(recorder.named("jog_start").size(), 1u);
  EXPECT_EQ(recorder.named("jog_start")[0].axis, 3);
  EXPECT_NEAR(recorder.named("jog_start")[0].speed, 20.0, 1e-9);

  // In steps the field is the speed itself.
  set_param_int(param::kUAxisUnits, 1);
  // Setting the flag makes the next OnTimer re-read the parameters, so the field is redisplayed in
  // the new units.
  g_demo_refresh_pending = 1;
  window->OnTimer();
  EXPECT_EQ(ctl<QLineEdit>(window, 1173)->text(), "20");
  EXPECT_EQ(ctl<QLabel>(window, 1469)->text(), "档/秒");
  type(1173, "30");
  click(window, 1030);
  recorder.calls.clear();
  QTest::mousePress(ctl(window, 1220), Qt::LeftButton);
  QTest::mouseRelease(ctl(window, 1220), Qt::LeftButton);
  EXPECT_NEAR(recorder.named("jog_start").at(0).speed, 30.0, 1e-9);
}

// X's 40 and the lift's 1000 are applied by 1030. Pressing 1239 (negative X) changes speed to -40,
// and another button (1244) holds the same speeds.
TEST_F(DemoHandlers, AppliedJogSpeedsReachEveryButton) {
  type(1170, "40");
  type(1014, "1000");
  click(window, 1030);
  QTest::mousePress(ctl(window, 1239), Qt::LeftButton);  // << - X
  QTest::mouseRelease(ctl(window, 1239), Qt::LeftButton);
  EXPECT_NEAR(recorder.named("change_speed").at(0).speed, -40.0, 1e-9);
  const auto* lift_button = ctl<CMyButton>(window, 1244);
  EXPECT_EQ(lift_button->speeds().lift, 1000.0);
  EXPECT_EQ(lift_button->speeds().x, 40.0);
}

// A text that is no number would be written as 0: refused. The fields have
// no range.
TEST_F(DemoHandlers, JoystickSpeedsAreCheckedBeforeTheyAreWrittenAndStored) {
  auto* toggle = ctl(window, 1339);
  // A comma decimal, empty text and a lone minus are refused alongside letters.
  const std::pair<int, QString> bad[] = {{1524, "x"}, {1186, "abc"}, {1188, "1,5"}, {1187, ""}, {1187, "-"}};
  for (const auto& [id, typed] : bad) {
    SCOPED_TRACE(typed.toStdString());
    const QString kept = ctl<QLineEdit>(window, id)->text();
    type(id, typed);
    prompt.messages.clear();
    sim().clear_journal();
    toggle->click();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个数字。"});
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(frames("CMD_CHECK_PASSWORD").empty());
    EXPECT_TRUE(frames("CMD_WRITE_PARAM").empty());
    EXPECT_TRUE(frames("CMD_STORE_FLASH").empty());
    EXPECT_TRUE(frames("CMD_JOYSTICK_ON").empty());
    // The field is restored so the next case fails only on its own field.
    type(id, kept);
  }
}

// 1186, 1187 and 1188 are the high speeds of axes 0, 1 and 2, and 1524 is the low/high ratio.
// 1187's 40 × 0.25 gives axis 1's low speed 10, and 1188's 10 × 0.25 gives axis 2's 2.5.
TEST_F(DemoHandlers, EnablingTheJoystickWritesStoresAndSwitchesItOn) {
  g_login_password = 4711;
  type(1186, "60");
  type(1187, "40");
  type(1188, "10");
  type(1524, "0.25");
  auto* toggle = ctl(window, 1339);
  toggle->click();
  EXPECT_TRUE(prompt.messages.empty());
  const auto checks = frames("CMD_CHECK_PASSWORD");
  ASSERT_EQ(checks.size(), 1u);
  // The password travels as a big-endian 32-bit value.
  EXPECT_EQ(get_u32_be(checks[0].payload.data()), 4711u);
  // The six speeds, then the flash save's date stamp.
  const auto writes = frames("CMD_WRITE_PARAM");
  ASSERT_EQ(writes.size(), 8u);
  const int order[] = {129, 130, 229, 230, 329, 330, 25, 26};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(get_u16_be(writes[i].payload.data()), order[i]);
  const auto journal = sim().journal();
  // Index of the first journal entry with that name, or the journal's size if there is none.
  const auto position = [&](const char* name) {
    return std::find_if(journal.begin(), journal.end(), [&](const auto& entry) { return entry.name == name; }) -
           journal.begin();
  };
  EXPECT_LT(position("CMD_CHECK_PASSWORD"), position("CMD_WRITE_PARAM")) << "authenticated first";
  EXPECT_FLOAT_EQ(param_float(axis_param(0, axis_offset::kJoystickHighSpeed)), 60.0f);
  EXPECT_FLOAT_EQ(param_float(axis_param(1, axis_offset::kJoystickLowSpeed)), 10.0f);
  EXPECT_FLOAT_EQ(param_float(axis_param(2, axis_offset::kJoystickLowSpeed)), 2.5f);
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);
  EXPECT_EQ(frames("CMD_JOYSTICK_ON").size(), 1u);
  EXPECT_EQ(status(), to_display(texts.report(0, "movaris_enable_joystick")));
  EXPECT_TRUE(toggle->isChecked());

  // Unticked: switched off, nothing written.
  sim().clear_journal();
  toggle->click();
  EXPECT_EQ(frames("CMD_JOYSTICK_OFF").size(), 1u);
  EXPECT_TRUE(frames("CMD_WRITE_PARAM").empty());

  // Ticked while the controller reports it on: switched off and unticked.
  sim().with_model([](Model& m) { m.status.motion_flags = 0x08; });
  sim().clear_journal();
  toggle->click();
  EXPECT_EQ(frames("CMD_JOYSTICK_OFF").size(), 1u);
  EXPECT_TRUE(frames("CMD_JOYSTICK_ON").empty());
  EXPECT_FALSE(toggle->isChecked());
}

// Stored speeds the fields' checks would refuse, each goes back as stored
// when the engineer enables the joystick without typing: nothing is
// rewritten, and nothing stops the switch.
TEST_F(DemoHandlers, StoredJoystickSpeedsStayWhenTheJoystickIsEnabledUntouched) {
  // Untouched fields show the stored values: 12000 as "12000.00", and a ratio of 1200 / 12000 as
  // "0.10". Enabling writes each stored value's exact bits back, so P330 stays 400 rather than
  // becoming P329's 40 × 0.1 = 4.
  const std::pair<int, float> stored[] = {{129, 12000.0f}, {130, 1200.0f}, {229, -3.0f},
                                          {230, 7.0f},     {329, 40.0f},   {330, 400.0f}};
  theApp.close_tool_windows();
  for (const auto& [number, value] : stored) set_param(number, value);
  window = open_demo();
  EXPECT_EQ(ctl<QLineEdit>(window, 1186)->text(), "12000.00");
  EXPECT_EQ(ctl<QLineEdit>(window, 1187)->text(), "-3.00");
  EXPECT_EQ(ctl<QLineEdit>(window, 1524)->text(), "0.10");
  sim().clear_journal();
  ctl(window, 1339)->click();
  EXPECT_TRUE(prompt.messages.empty());
  const auto writes = frames("CMD_WRITE_PARAM");
  ASSERT_EQ(writes.size(), 8u) << "six speeds, then the date stamp";
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(get_u16_be(writes[i].payload.data()), stored[i].first);
    EXPECT_EQ(get_u32_be(writes[i].payload.data() + 2), std::bit_cast<std::uint32_t>(stored[i].second))
        << "P" << stored[i].first << " as stored";
  }
  for (const auto& [number, value] : stored) {
    EXPECT_EQ(param_float(number), value) << "P" << number;
    EXPECT_EQ(sim().with_model([n = number](Model& m) { return m.parameters.flash()[static_cast<std::size_t>(n)]; }),
              std::bit_cast<std::uint32_t>(value))
        << "P" << number << " stored";
  }
  EXPECT_EQ(frames("CMD_JOYSTICK_ON").size(), 1u);
}

// Only the typed axis 1 is recomputed: 100, and 100 × 0.1 = 10. Axis 0's stored pair stays as it
// was.
TEST_F(DemoHandlers, ATypedJoystickSpeedTakesTheStoredRatio) {
  theApp.close_tool_windows();
  for (const auto& [number, value] : {std::pair{129, 12000.0f}, {130, 1200.0f}, {229, -3.0f}, {230, 7.0f}})
    set_param(number, value);
  window = open_demo();
  type(1187, "100");
  ctl(window, 1339)->click();
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(param_float(229), 100.0f);
  EXPECT_EQ(param_float(230), 0.1f * 100.0f) << "ratio 1200 / 12000";
  EXPECT_EQ(param_float(129), 12000.0f);
  EXPECT_EQ(param_float(130), 1200.0f);
}

// Any number goes: a stored 12000 typed back, a ratio above 1, a negative
// speed.
TEST_F(DemoHandlers, TypedJoystickSpeedsHaveNoRange) {
  theApp.close_tool_windows();
  set_param(129, 12000.0f);
  set_param(130, 1200.0f);
  window = open_demo();
  type(1186, "12000");
  type(1187, "-5");
  type(1524, "1.5");
  auto* toggle = ctl(window, 1339);
  toggle->click();
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(param_float(129), 12000.0f);
  EXPECT_EQ(param_float(130), 1.5f * 12000.0f);
  EXPECT_EQ(param_float(229), -5.0f);
  EXPECT_EQ(param_float(230), 1.5f * -5.0f);
  EXPECT_EQ(frames("CMD_JOYSTICK_ON").size(), 1u);
}

// A bad status byte on the flash store gives exactly one error notice naming the command, and the
// joystick is still switched on.
TEST_F(DemoHandlers, AJoystickSaveThatFailedIsToldAndTheJoystickStillSwitches) {
  type(1186, "60");
  sim().inject(movaris::sim::Fault::status_byte(movaris::protocol::CMD_STORE_FLASH, 0x11));
  auto* toggle = ctl(window, 1339);
  toggle->click();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.icon, NoticeIcon::error);
  EXPECT_NE(prompt.messages[0].notice.text.find("CMD_STORE_FLASH"), std::string::npos)
      << prompt.messages[0].notice.text;
  EXPECT_EQ(frames("CMD_JOYSTICK_ON").size(), 1u) << "the sequence goes on as before";
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(status(), to_display(texts.report(0, "movaris_enable_joystick")));
}

// Outputs are active low. 1350 clears bit 0 (0xFFFE), then 1352 clears bit 2 (0xFFFA). The bad
// count in 1184 shows its message, yet 1350 still toggles bit 0 back, giving 0xFFFB.
TEST_F(DemoHandlers, OutputsAreActiveLowAndGoOutDespiteAnotherBadField) {
  click(window, 1350);
  EXPECT_EQ(sim().with_model([](Model& m) { return m.output_word; }), 0xFFFE);
  click(window, 1352);
  EXPECT_EQ(sim().with_model([](Model& m) { return m.output_word; }), 0xFFFA);
  type(1184, "many");
  click(window, 1350);
  EXPECT_EQ(prompt.messages.size(), 1u) << "the field's message";
  EXPECT_EQ(sim().with_model([](Model& m) { return m.output_word; }), 0xFFFB);
}

// In 0xFFFD only bit 1 is low, so only box 1351 is ticked after the refresh.
TEST_F(DemoHandlers, TheRefreshTicksTheOutputsThatAreOn) {
  sim().with_model([](Model& m) { m.output_word = 0xFFFD; });
  ASSERT_EQ(theApp.controller->set_output(0xFFFD), 0);
  g_demo_refresh_pending = 1;
  window->OnTimer();
  EXPECT_FALSE(ctl(window, 1350)->isChecked());
  EXPECT_TRUE(ctl(window, 1351)->isChecked());
  EXPECT_EQ(window->output_word(), 0xFFFD);
}

// 8 is refused and the group stays 0, so the next poll tick still polls. 7 is then read with
// payload {7, 1}.
TEST_F(DemoHandlers, TheMonitorGroupIsZeroToSeven) {
  type(1005, "8");
  click(window, 1032);
  ASSERT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个 0 至 7 之间的整数。"});
  EXPECT_EQ(window->fields().monitor_group, 0);
  window->OnTimer();
  EXPECT_TRUE(window->poll().polling_allowed()) << "the controller was never asked for group 8";

  type(1005, "7");
  click(window, 1032);
  sim().clear_journal();
  window->OnTimer();
  const auto reads = frames("CMD_READ_MONITOR");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].payload, (std::vector<std::uint8_t>{7, 1}));
}

// The group is checked where it is used: its own Apply and the poll's read.
TEST_F(DemoHandlers, AWrongMonitorGroupNeverBlocksAnotherHandler) {
  // The point moves are recorded, not made: the axes stay at rest and their buttons enabled.
  recorder.fail[{"single_move_to", 0}] = 0;
  type(1005, "3");
  click(window, 1032);
  double jog_speed = 40.0;
  for (const char* wrong : {"8", "abc", "-1"}) {
    SCOPED_TRACE(wrong);
    type(1005, wrong);
    recorder.calls.clear();
    prompt.messages.clear();
    click(window, 1212);  // point move X
    // The jog speed rises each pass (41, 42, 43), so the check sees that pass's Apply.
    type(1170, QString::number(++jog_speed));
    click(window, 1030);  // jog speeds
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(recorder.named("single_move_to").size(), 1u);
    EXPECT_EQ(ctl<CMyButton>(window, 1239)->speeds().x, jog_speed);
    sim().clear_journal();
    window->OnTimer();
    const auto reads = frames("CMD_READ_MONITOR");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].payload, (std::vector<std::uint8_t>{3, 1})) << "the poll keeps the last group";
    EXPECT_TRUE(window->poll().polling_allowed());
  }
  // A good group typed reaches the poll through any handler, as before.
  type(1005, "5");
  click(window, 1212);
  sim().clear_journal();
  window->OnTimer();
  EXPECT_EQ(frames("CMD_READ_MONITOR").at(0).payload, (std::vector<std::uint8_t>{5, 1}));

  // The help names any number; only a group has a note, and the poll keeps its group.
  type(1005, "9");
  prompt.messages.clear();
  click(window, 1033);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"第9组参数定义:\r\n"});
  sim().clear_journal();
  window->OnTimer();
  EXPECT_EQ(frames("CMD_READ_MONITOR").at(0).payload, (std::vector<std::uint8_t>{5, 1}));
}

TEST_F(DemoHandlers, GroupHelpShowsTheGroupsNote) {
  type(1005, "2");
  click(window, 1033);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"第2组参数定义:\r\n" + demo_text("Param note2")});
}

// 20000 is outside 0–10000, so homing is refused and focus goes to the field. The focus check is
// skipped when the window is not active.
TEST_F(DemoHandlers, ABadFieldStopsAHandlerButAHiddenOneNever) {
  type(1192, "20000");
  click(window, 1190);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个 0 至 10000 之间的整数。"});
  EXPECT_TRUE(recorder.named("go_home").empty());
  EXPECT_TRUE(ctl<QLineEdit>(window, 1192)->hasFocus() || !window->isActiveWindow());

  type(1192, "500");
  // Without a lift the lift panel is hidden.
  sim().with_model([](Model& m) { m.lift.present = false; });
  g_demo_refresh_pending = 1;
  window->OnTimer();
  ASSERT_FALSE(ctl<QWidget>(window, 1014)->isVisibleTo(window));
  type(1014, "lots");
  prompt.messages.clear();
  click(window, 1190);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(recorder.named("go_home").size(), 1u);
}

// With no axis ticked nothing starts. With X and Z ticked, 1275 starts a 4-set burn-in and sends
// one joystick-off frame; 1277 ends it.
TEST_F(DemoHandlers, BurnInNeedsAnAxisAndSwitchesTheJoystickOff) {
  tick_boxes(false, false, false);
  click(window, 1275);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{demo_text("No axis be selected")});
  EXPECT_FALSE(window->burn_in().running());

  tick_boxes(true, false, true);
  type(1184, "4");
  click(window, 1275);
  EXPECT_TRUE(window->burn_in().running());
  EXPECT_EQ(window->burn_in().set_count(), 4);
  EXPECT_EQ(frames("CMD_JOYSTICK_OFF").size(), 1u);

  click(window, 1277);
  EXPECT_FALSE(window->burn_in().running());
  EXPECT_EQ(window->burn_in().actual_count(), 4);
}

TEST_F(DemoHandlers, AnAxisAnotherJobHoldsRefusesTheButtonsMotionsWithABoxAndSendsNothing) {
  // The guide's diagnosis runs on X.
  ClaimOutcome diagnosis = axis_claims().claim(MotionJob::diagnosis, axis_bit(0));
  ASSERT_TRUE(diagnosis.granted());
  const std::string refused = claim_refusal_text({MotionJob::diagnosis, 0});

  click(window, 1190);  // homing X
  click(window, 1212);  // point move X
  tick_boxes(true, false, false);
  click(window, 1275);  // burn-in of X
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{refused, refused, refused}));
  EXPECT_FALSE(window->burn_in().running());
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(frames("CMD_JOYSTICK_OFF").empty()) << "a refused burn-in sends nothing";

  // The jog button of X: nothing on the press, nor on the release (its jog
  // stop would end the diagnosis's jog); the box follows the press.
  auto* jog_x = ctl<CMyButton>(window, 1222);
  // The refused press leaves the button unheld and adds a fourth refusal. Neither the press nor
  // the release sends a jog or jog stop.
  QTest::mousePress(jog_x, Qt::LeftButton);
  QTest::mouseRelease(jog_x, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(jog_x->held());
  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{refused, refused, refused, refused}));
  EXPECT_TRUE(frames("CMD_JOG").empty());
  EXPECT_TRUE(frames("CMD_JOG_STOP").empty());

  // Y is free.
  click(window, 1191);
  EXPECT_EQ(recorder.named("go_home").size(), 1u);

  // The diagnosis over, X is free again.
  diagnosis.claim.release();
  click(window, 1212);
  EXPECT_EQ(recorder.named("single_move_to").size(), 1u);
  EXPECT_EQ(prompt.texts().size(), 4u);
}

TEST_F(DemoHandlers, MaintenanceButtonsClearZeroAndCopy) {
  // X is moved 1 mm and refreshed, so 1057 differs from its initial text before the copy buttons
  // run.
  shift(0, 1.0);
  window->OnTimer();
  click(window, 1006);
  EXPECT_EQ(ctl<QLineEdit>(window, 1143)->text(), ctl<QLineEdit>(window, 1057)->text());
  click(window, 1016);
  EXPECT_EQ(ctl<QLineEdit>(window, 1152)->text(), ctl<QLineEdit>(window, 1057)->text());
  EXPECT_EQ(ctl<QLineEdit>(window, 1155)->text(), "200") << "U is not copied";

  // 1013 clears each axis in order 0–3, and 1040 sends four scale frames that zero X's scale
  // count. 1042 sends one frame that zeroes axis 1's command count of 500.
  click(window, 1013);
  const auto clears = frames("CMD_CLEAR_AXIS");
  ASSERT_EQ(clears.size(), 4u);
  for (int axis = 0; axis < 4; ++axis) EXPECT_EQ(clears[axis].payload[0], axis);
  click(window, 1040);
  EXPECT_EQ(frames("CMD_SET_SCALE_AXIS").size(), 4u);
  EXPECT_EQ(sim().with_model([](Model& m) { return m.scale_count(0); }), 0);
  sim().with_model([](Model& m) { m.set_command_count(1, 500); });
  click(window, 1042);
  EXPECT_EQ(frames("CMD_SET_PULSE_COUNT").size(), 1u);
  EXPECT_EQ(sim().with_model([](Model& m) { return m.command_count(1); }), 0);
}

// The motions the buttons start are watched by the poll: a following error
// of the homing axis stops every axis and says so; the engineer's stop ends
// the watch; a refused move is not watched.
TEST_F(DemoHandlers, TheMotionsOfTheButtonsAreWatchedUntilTheyEnd) {
  click(window, 1190);
  EXPECT_TRUE(window->poll().motions_watched());
  // The scripted bits are cleared right after the tick, so only that tick sees them. The status
  // names X, and all four axes are stopped.
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = 0x8000; });
  recorder.calls.clear();
  window->OnTimer();
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = 0; });
  EXPECT_EQ(status(), to_display(texts.excute_error + fill_in(lookup_text("Job end", "Following error"), {"X"})));
  EXPECT_EQ(recorder.named("stop").size(), 4u);
  EXPECT_FALSE(window->poll().motions_watched());

  type(1144, "20");
  click(window, 1213);
  EXPECT_TRUE(window->poll().motions_watched()) << "the point move";
  click(window, 1250);
  EXPECT_FALSE(window->poll().motions_watched()) << "stopped by the engineer";

  // Axis 2's move returns 30, so nothing is watched.
  recorder.fail[{"single_move_to", 2}] = 30;
  click(window, 1214);
  EXPECT_FALSE(window->poll().motions_watched()) << "a refused move moves nothing";
}

}  // namespace
}  // namespace tunewright::testing
