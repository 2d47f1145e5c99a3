// The demo window as the engineer meets it: opening with the controller's
// settings or locked out without one, captions from Language.ini, the poll
// applied to the controls, a pending refresh, closing, and a render.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include "demo_fixture.h"
#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/sim/model.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::axis_param;
namespace axis_offset = movaris::protocol::axis_offset;
namespace param = movaris::protocol::param;
using movaris::sim::Model;

// Runs a caption key through demo_text and to_display, so expectations use the same display form
// as the widgets' text.
QString demo(const char* key) { return to_display(demo_text(key)); }

// Adds only a reader for the I/O list's value column; connecting, opening the window, clicks and
// finding widgets by numeric id all come from DemoWindowTest.
class DemoWindow : public DemoWindowTest {
 protected:
  // Reads column 1 of table 1008 at the given row; a missing row returns "(no row)" instead of
  // dereferencing null, so a failing expectation prints something readable.
  QString list_value(const QWidget* window, int row) {
    const QTableWidgetItem* item = ctl<QTableWidget>(window, 1008)->item(row, 1);
    return item == nullptr ? "(no row)" : item->text();
  }
};

TEST_F(DemoWindow, OpensWithTheControllersSettings) {
  connect();
  // The outputs as the library last set them: all off, also after a test of
  // this process that switched one on.
  ASSERT_EQ(library_controller().set_output(0xFFFF), 0);
  Cdemo* window = open_demo();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(theApp.m_pDemoDlg, window);
  EXPECT_TRUE(window->poll_timer_running());
  EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));

  // Each pair is a control id and the exact text it must show on opening, so "20.0" where "20" is
  // expected fails as well.
  const std::pair<int, const char*> shown[] = {
      // Homing speeds from P132..P432; U in steps (P49 = 1).
      {1139, "20"},
      {1145, "10"},
      {1148, "5"},
      // Jog speeds: half the maximum speeds (200, 200, 100, 50).
      {1170, "100"},
      {1172, "50"},
      {1173, "25"},
      {1468, "档/秒"},
      {1469, "档/秒"},
      {1517, "档/秒"},
      // Joystick speeds: P129.. with "%.2f", and low / high of X.
      {1186, "50.00"},
      {1188, "50.00"},
      {1524, "0.10"},
      // Template defaults.
      {1141, "10"},
      {1152, "200"},
      {1184, "10"},
      {1185, "0"},
      {1192, "500"},
      {1005, "0"},
      {1014, "25600"},
      {1015, "-3200"},
      {1324, "0.5000"},
      {1527, "0"},
  };
  // Streaming the id into each failure names the control that showed the wrong text.
  for (const auto& [id, expected] : shown) EXPECT_EQ(text(window, id), expected) << id;
  for (const int id : {1350, 1351, 1352}) EXPECT_FALSE(ctl(window, id)->isChecked()) << id;
  // The window reports the 0xFFFF that was set before it opened, so it reads the outputs from the
  // library rather than starting from a default.
  EXPECT_EQ(window->output_word(), 0xFFFF);

  // Only what this window shows is visible; the machine's light has a lift.
  for (const int id : {1477, 1458, 1012, 1151, 1155}) EXPECT_FALSE(ctl<QWidget>(window, id)->isVisibleTo(window)) << id;
  EXPECT_TRUE(ctl<QWidget>(window, 1470)->isVisibleTo(window));

  auto* list = ctl<QTableWidget>(window, 1008);
  // Six rows in fixed order; row 3 is the second general purpose input, built from the shared
  // caption with "2" appended.
  ASSERT_EQ(list->rowCount(), 6);
  EXPECT_EQ(list->horizontalHeaderItem(0)->text(), demo("Item"));
  EXPECT_EQ(list->item(0, 0)->text(), demo("Emergency stop switch"));
  EXPECT_EQ(list->item(3, 0)->text(), demo("General purpose input") + "2");
  EXPECT_EQ(list->item(5, 0)->text(), demo("Collided signal"));
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(DemoWindow, CaptionsComeFromSectionDemo) {
  connect();
  Cdemo* window = open_demo();
  EXPECT_EQ(window->windowTitle(), demo("Demo title"));
  EXPECT_EQ(text(window, 1130), demo("All axis status"));
  // Per-axis captions are the axis letter, a space and one shared caption from section Demo.
  EXPECT_EQ(text(window, 1156), "X " + demo("Axis status"));
  EXPECT_EQ(text(window, 1209), "U " + demo("Axis status"));
  EXPECT_EQ(text(window, 1271), "Z " + demo("Target position"));
  EXPECT_EQ(text(window, 1272), "U " + demo("Rel target position"));
  EXPECT_EQ(text(window, 1279), "U " + demo("Start position"));
  EXPECT_EQ(text(window, 1280), demo("End position"));
  EXPECT_EQ(text(window, 1532), "U " + demo("Axis speed"));
  EXPECT_EQ(text(window, 1307), "Z " + demo("High level speed"));
  EXPECT_EQ(text(window, 1211), demo("Homing start"));
  EXPECT_EQ(text(window, 1353), demo("General purpose output4"));
  EXPECT_EQ(text(window, 1036), demo("Extern Zoom start"));
  // Control 1030 is the one caption here that comes from another section.
  EXPECT_EQ(text(window, 1030), to_display(lookup_text("Setting guide step1", "Param apply")));
  // Axis jog buttons keep the template's captions; the lift's come from the file.
  EXPECT_EQ(text(window, 1224), "Z + >");
  EXPECT_EQ(text(window, 1242), "<< - W");
  EXPECT_EQ(text(window, 1232), demo("Lift up slow"));
  EXPECT_EQ(text(window, 1244), demo("Lift down fast"));
}

TEST_F(DemoWindow, WithoutAControllerTheMotionControlsAreLockedOut) {
  // The start-up found no controller: the library knows no way to it, also
  // when an earlier test of this process had connected it.
  unplug_controller();
  // A non-zero result from initial() confirms the library has no route to the controller before
  // the window opens, as after a failed start-up.
  ASSERT_NE(library_controller().initial(), 0);
  Cdemo* window = open_demo();
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"控制器连接失败,无法使用!"});
  const int locked[] = {1190, 1191, 1210, 1211, 1212, 1213, 1214, 1215, 1275, 1030, 1339, 1224, 1219, 1228, 1241, 1223,
                        1218, 1227, 1240, 1222, 1217, 1226, 1239, 1225, 1220, 1238, 1242, 1006, 1016, 1277, 1250, 1251};
  // The size check catches an id that was dropped from or added to the locked list.
  ASSERT_EQ(std::size(locked), 32u);
  for (const int id : locked) EXPECT_FALSE(enabled(window, id)) << id;
  // Lights, outputs and the rest stay usable.
  for (const int id : {1350, 1351, 1352, 1353, 1326, 1323, 1344, 1013, 1040, 1042, 1081, 1032, 1033})
    EXPECT_TRUE(enabled(window, id)) << id;
  EXPECT_TRUE(window->poll_timer_running());

  // The first tick fails and polling stops for this window.
  window->OnTimer();
  // The failed axis-status read shows its code and function name; a second tick must leave every
  // locked control locked.
  EXPECT_EQ(text(window, 1216), "31=movaris_get_axis_status");
  EXPECT_FALSE(window->poll().polling_allowed());
  window->OnTimer();
  for (const int id : locked) EXPECT_FALSE(enabled(window, id)) << id;
}

TEST_F(DemoWindow, TheTickShowsTheControllersState) {
  connect();
  Cdemo* window = open_demo();
  // X homed, Z scripted with bits 0x40, motion flags 0x0008, input word 0x0001 and monitor word 0
  // of axis 0 set to 1; the expectations below read each of these back from the controls.
  sim().with_model([](Model& m) {
    m.axes[0].homed = true;
    m.axes[2].scripted_bits = 0x40;
    m.status.motion_flags = 0x0008;
    m.status.input_word = 0x0001;
    m.monitor[0][0] = 1;
  });
  shift(1, 1.0);
  window->OnTimer();
  // Lamps are compared by pixmap cacheKey: a lit lamp shares 2002's pixmap, and a dark one differs
  // from 2000's.
  EXPECT_EQ(ctl<QLabel>(window, 2003)->pixmap().cacheKey(), ctl<QLabel>(window, 2002)->pixmap().cacheKey())
      << "homed lit like motion completed";
  EXPECT_NE(ctl<QLabel>(window, 2003)->pixmap().cacheKey(), ctl<QLabel>(window, 2000)->pixmap().cacheKey())
      << "no positive limit: dark";
  EXPECT_EQ(ctl<QLabel>(window, 2009)->pixmap().cacheKey(), ctl<QLabel>(window, 2002)->pixmap().cacheKey())
      << "Z negative limit lit";
  // 0.0005f has no exact float value, so 2000 counts give 1.000000047 rather than 1.
  EXPECT_EQ(text(window, 1058), "1.000000047") << "2000 counts of 0.0005f mm";
  // The controller adds its own bit of homed X.
  EXPECT_EQ(text(window, 1001), to_display(texts.motion_status + "0x0018 " + texts.counter_status + "0x0000"));
  EXPECT_TRUE(ctl(window, 1339)->isChecked()) << "the joystick is on";
  EXPECT_FALSE(enabled(window, 1087));
  EXPECT_EQ(list_value(window, kRowInput1), to_display(texts.hi_level));
  EXPECT_EQ(list_value(window, kRowInput2), to_display(texts.low_level));
  EXPECT_EQ(list_value(window, kRowCollided), to_display(texts.collided));
  EXPECT_TRUE(text(window, 1004).startsWith("0:1\n1:")) << text(window, 1004).toStdString();
}

TEST_F(DemoWindow, APendingErrorBecomesTheProgramsLastError) {
  connect();
  Cdemo* window = open_demo();
  // g_last_error is process-wide: it is cleared before the tick and again at the end so that the
  // next test starts from 0.
  g_last_error = 0;
  sim().with_model([](Model& m) {
    m.status.motion_flags = 0x02;
    m.status.last_error = 21;
  });
  window->OnTimer();
  EXPECT_EQ(g_last_error, 21);
  EXPECT_EQ(text(window, 1216), to_display(texts.last_err_code + "21"));
  g_last_error = 0;
}

TEST_F(DemoWindow, AProbeCaptureIsShownWithTheNewestLineInView) {
  connect();
  Cdemo* window = open_demo();
  // The window is shown and made active so that the focus check on the log can pass.
  window->show();
  QApplication::setActiveWindow(window);
  sim().with_model([](Model& m) { m.capture_probe({2000, 0, 0}, {0.0f, 0.0f, 1.0f}); });
  window->OnTimer();
  auto* log = ctl<QPlainTextEdit>(window, 1082);
  // One line per capture: its number, X, Y and Z with four decimals, then I, J and K. X reads
  // 1.0000 because 2000 counts × 0.0005 mm = 1 mm.
  EXPECT_EQ(log->toPlainText(), "NO.0 X:1.0000 Y:0.0000 Z:0.0000 I:0.0000 J:0.0000 K:1.0000\n");
  EXPECT_TRUE(log->hasFocus());
  EXPECT_EQ(log->textCursor().selectedText().size(), log->toPlainText().size()) << "all selected";
  EXPECT_EQ(data_lines(), std::vector<std::string>{"0\tX:\t1\t0\t0"});

  // Clearing empties the log and the probe count but leaves data.txt as it is.
  click(window, 1081);
  EXPECT_EQ(log->toPlainText(), "");
  EXPECT_EQ(window->probe_log().count(), 0);
  EXPECT_EQ(data_lines().size(), 1u) << "data.txt keeps its lines";
}

TEST_F(DemoWindow, APendingRefreshRereadsTheSettingsEvenAfterPollingStopped) {
  connect();
  Cdemo* window = open_demo();
  set_param(axis_param(0, axis_offset::kHomingSpeed), 33.0f);
  // The tick that sees the pending flag rereads the settings and clears the flag, so 1139 shows
  // the new 33.
  g_demo_refresh_pending = 1;
  window->OnTimer();
  EXPECT_EQ(g_demo_refresh_pending, 0);
  EXPECT_EQ(text(window, 1139), "33");

  // Injects failure 31 into movaris_get_axis_status so that the next tick stops polling; the
  // refresh must still be honoured after that.
  recorder.fail[{"movaris_get_axis_status", -1}] = 31;
  window->OnTimer();
  ASSERT_FALSE(window->poll().polling_allowed());
  set_param(axis_param(0, axis_offset::kHomingSpeed), 44.0f);
  g_demo_refresh_pending = 1;
  window->OnTimer();
  EXPECT_EQ(g_demo_refresh_pending, 0);
  EXPECT_EQ(text(window, 1139), "44");
}

TEST_F(DemoWindow, ClosingOrDestroyingStopsTheAxesTheJoystickAndThePoll) {
  connect();
  // Runs once with the window closing itself and once with close_tool_windows destroying it. Both
  // paths must end the same way: four CMD_STOP frames with payload {axis, 0}, one CMD_JOYSTICK_OFF
  // and a null m_pDemoDlg.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    QPointer<Cdemo> window = open_demo();
    ASSERT_EQ(recorder.jog_start(0, 10.0), 0);
    ASSERT_EQ(recorder.change_speed(0, 10.0), 0);
    ASSERT_TRUE(jogging(0));
    // Clearing the journal means that only the frames sent while closing are counted.
    sim().clear_journal();
    if (destroy)
      theApp.close_tool_windows();
    else
      window->close();
    // Delivering the posted DeferredDelete events lets the WA_DeleteOnClose deletion happen, so
    // the QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "the window is gone";
    EXPECT_FALSE(theApp.m_pDemoDlg);
    const auto stops = frames("CMD_STOP");
    ASSERT_EQ(stops.size(), 4u);
    for (int axis = 0; axis < 4; ++axis)
      EXPECT_EQ(stops[axis].payload, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(axis), 0}));
    EXPECT_EQ(frames("CMD_JOYSTICK_OFF").size(), 1u);
    EXPECT_FALSE(jogging(0));
    // Nothing polls any more.
    const std::size_t received = sim().frames_received();
    // Waits three poll periods of real time; an unchanged frame count shows that the poll timer
    // has stopped.
    QTest::qWait(3 * static_cast<int>(theApp.timings.demo_poll.count()));
    EXPECT_EQ(sim().frames_received(), received);
  }
}

TEST_F(DemoWindow, EscapeAndEnterDoNotCloseIt) {
  connect();
  QPointer<Cdemo> window = open_demo();
  QTest::keyClick(window, Qt::Key_Escape);
  // Return and Enter are pressed in a line edit, where a dialog's default button would otherwise
  // fire; the empty recorder shows that none did.
  QTest::keyClick(ctl<QLineEdit>(window, 1184), Qt::Key_Return);
  QTest::keyClick(ctl<QLineEdit>(window, 1184), Qt::Key_Enter);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(recorder.calls.empty()) << "no button was pressed";
}

TEST_F(DemoWindow, EachOpeningStartsAfresh) {
  connect();
  QPointer<Cdemo> first = open_demo();
  first->OnTimer();
  // A slider value of 200 and one probe capture change the first window's state; none of this may
  // carry over into the second window.
  ctl<QSlider>(first, 1317)->setValue(200);
  sim().with_model([](Model& m) { m.capture_probe({1, 1, 1}, {}); });
  first->OnTimer();
  ASSERT_EQ(first->probe_log().count(), 1);
  first->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(first);

  Cdemo* second = open_demo();
  EXPECT_EQ(text(second, 1324), "0.5000");
  EXPECT_EQ(second->speed_ratio(), 0.5);
  EXPECT_EQ(second->probe_log().count(), 0);
  second->OnTimer();
  // The monitor words live in the simulator, not the window, so the new window shows them too.
  EXPECT_FALSE(text(second, 1004).isEmpty()) << "the same monitor words are shown in the new window";
  EXPECT_TRUE(enabled(second, 1190));
}

TEST_F(DemoWindow, SettingsThatWouldDivideByZeroShowNoNonsense) {
  // U in pulses with a resolution of 0; a joystick high speed of 0 on X; U's
  // mapping factor 0 with U in steps for the speed display.
  set_param_int(param::kUAxisUnits, 0);
  // Each zero here would otherwise be a divisor; the shown values fall back to the unconverted
  // parameters instead of nan or inf.
  set_param(axis_param(3, axis_offset::kResolution), 0.0f);
  set_param(axis_param(0, axis_offset::kJoystickHighSpeed), 0.0f);
  connect();
  Cdemo* window = open_demo();
  for (const int id : {1148, 1173, 1524}) {
    const QString shown = text(window, id);
    EXPECT_FALSE(shown.contains("nan", Qt::CaseInsensitive) || shown.contains("inf", Qt::CaseInsensitive))
        << id << ": " << shown.toStdString();
  }
  EXPECT_EQ(text(window, 1148), "5") << "P432 unconverted";
  EXPECT_EQ(text(window, 1173), "25") << "the jog speed unconverted";

  set_param_int(param::kUAxisUnits, 1);
  set_param(axis_param(3, movaris::protocol::axis_offset::kMappingFactor), 0.0f);
  g_demo_refresh_pending = 1;
  // Twelve ticks, the same count the render test uses to get two speed computations, let the
  // refresh and the speed display run.
  for (int n = 0; n < 12; ++n) window->OnTimer();
  EXPECT_EQ(text(window, 1496), "") << "no U speed without a mapping factor";
  EXPECT_EQ(text(window, 1418), "0.00");
}

TEST_F(DemoWindow, JoystickSpeedsAreShownAsStored) {
  set_param(axis_param(0, axis_offset::kJoystickHighSpeed), 50000.0f);
  set_param(axis_param(0, axis_offset::kJoystickLowSpeed), 60000.0f);
  set_param(axis_param(1, axis_offset::kJoystickHighSpeed), -3.0f);
  connect();
  Cdemo* window = open_demo();
  EXPECT_EQ(text(window, 1186), "50000.00");
  EXPECT_EQ(text(window, 1187), "-3.00");
  // Values are shown as stored, without clamping; 1524 is X's low speed over its high speed, 60000
  // / 50000 = 1.20.
  EXPECT_EQ(text(window, 1524), "1.20");
}

TEST_F(DemoWindow, AMaximumSpeedOfFiftyGivesHalfOfIt) {
  set_param(axis_param(0, axis_offset::kMaxSpeed), 50.0f);
  set_param(axis_param(1, axis_offset::kMaxSpeed), 49.0f);
  connect();
  Cdemo* window = open_demo();
  // Half of 50 is 25, while 49 is shown whole, so the halving applies at 50 but not at 49.
  EXPECT_EQ(text(window, 1170), "25");
  EXPECT_EQ(text(window, 1171), "49");
}

TEST_F(DemoWindow, RenderConnectedAfterHoming) {
  connect();
  Cdemo* window = open_demo();
  // The machine homes twenty times as fast as it would.
  sim().clock().set_time_scale(20.0);
  for (const int id : {1190, 1191, 1210}) click(window, id);
  // The status line reports result 0 of movaris_go_home right after the three clicks.
  EXPECT_EQ(text(window, 1216), to_display(texts.report(0, "movaris_go_home")));
  ASSERT_TRUE(wait_until([&] {
    return sim().with_model([](Model& m) { return m.axes[0].homed && m.axes[1].homed && m.axes[2].homed; });
  }));
  sim().clock().set_time_scale(1.0);
  // Two speed computations: the second one over the axes at rest.
  for (int n = 0; n < 12; ++n) window->OnTimer();
  EXPECT_EQ(ctl<QLabel>(window, 2011)->pixmap().cacheKey(), ctl<QLabel>(window, 2002)->pixmap().cacheKey())
      << "Z homed";
  // Control 1087 stays disabled until X, Y and Z are all homed.
  EXPECT_TRUE(enabled(window, 1087)) << "X, Y and Z homed: coordinated moves allowed";
  render(window, "demo.png");
}

}  // namespace
}  // namespace tunewright::testing
