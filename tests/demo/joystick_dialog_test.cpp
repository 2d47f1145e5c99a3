// The joystick-box window as the engineer meets it: opening with the
// controller's settings, captions from section "Joystick", the solution radio
// P64 selects, the display of each tick, the frozen display after a failed
// message read (and a calibration it ends) that runs again once the
// controller is back, closing, and a render.
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "joystick_fixture.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/link_recovery.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/link_events.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;

// Looks up a caption in section "Joystick" and converts it for display, for comparison with the
// window's text.
QString joystick(const char* key) { return to_display(joystick_text(key)); }

class JoystickWindow : public JoystickTest {
 protected:
  // Two labels that show the same pixmap have equal cache keys, which is how the lamp checks tell
  // lit lamps from dark ones.
  static qint64 image_of(const QWidget* window, int id) { return ctl<QLabel>(window, id)->pixmap().cacheKey(); }
  // Top left of a control in the window's co-ordinates.
  static QPoint corner(const QWidget* window, int id) {
    // Maps the control's own origin into the window's co-ordinates, so that controls in different
    // parents can be compared.
    const QWidget* control = ctl<QWidget>(window, id);
    return control->mapTo(window, QPoint(0, 0));
  }
};

// P46 = 45000 is shown as 45 and gives sleep_seconds 45, so it is read in thousandths. The
// direction boxes 997 and 999 are ticked for P127 and P327 = -1, while 998 stays clear for P227 =
// 1.
TEST_F(JoystickWindow, OpensWithTheControllersSettings) {
  const std::pair<int, std::int32_t> values[] = {{46, 45000}, {47, 4},   {55, 1},  {64, 8},  {128, 12},
                                                 {228, 20},   {127, -1}, {227, 1}, {327, -1}};
  for (const auto& [number, value] : values) set_param_int(number, value);
  connect();
  CJoystickDialog* window = open_window();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(theApp.m_pJoystickDlg, window);
  EXPECT_TRUE(window->display_running());
  EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));

  EXPECT_EQ(text(window, 1493), "45");
  EXPECT_EQ(text(window, 1024), "12") << "the dead band of X";
  EXPECT_EQ(text(window, 1025), "4");
  EXPECT_TRUE(ticked(window, 1039)) << "P64 = 8";
  EXPECT_TRUE(ticked(window, 1006)) << "P55 = 1";
  EXPECT_TRUE(ticked(window, 997));
  EXPECT_FALSE(ticked(window, 998));
  EXPECT_TRUE(ticked(window, 999));
  // 1025 holds P47's text even though it is hidden.
  for (const int id : {1321, 1025, 1007}) EXPECT_FALSE(ctl<QWidget>(window, id)->isVisibleTo(window)) << id;
  EXPECT_EQ(window->settings().sleep_seconds, 45.0f);
  EXPECT_TRUE(prompt.messages.empty());
}

// A label, a group box, a radio button and a push button each take their caption from the language
// file. Radio 1040 keeps its template caption.
TEST_F(JoystickWindow, CaptionsComeFromSectionJoystick) {
  connect();
  CJoystickDialog* window = open_window();
  // A label, a group box, a radio button and a push button.
  const std::pair<int, const char*> captions[] = {
      {1533, "joystick dormant"}, {1449, "Joystick solution"}, {1037, "Jox6"}, {1032, "Start Calibration"}};
  for (const auto& [id, key] : captions) EXPECT_EQ(text(window, id), joystick(key)) << id;
  EXPECT_EQ(text(window, 997), "X " + joystick("Change dir"));
  EXPECT_EQ(text(window, 999), "Z " + joystick("Change dir"));
  EXPECT_EQ(text(window, 1040), "Pavik2") << "no key: the template's caption";
  // The title shows raw 512 on every axis until the first tick replaces it.
  EXPECT_EQ(window->windowTitle(), "操纵盒设置 原始数据 X:512 Y:512 Z:512") << "until the first tick";
}

TEST_F(JoystickWindow, TheSolutionRadioFollowsP64) {
  struct Case {
    std::int32_t p64;
    int ticked;  // 0: none
  };
  // P64 from 6 to 9 ticks 1037 to 1040. Values of 10 and 255 fall back to 1037. Values of 5 and 0
  // tick nothing.
  const Case cases[] = {{6, 1037}, {7, 1038}, {8, 1039}, {9, 1040}, {10, 1037}, {255, 1037}, {5, 0}, {0, 0}};
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p64);
    set_param_int(64, c.p64);
    QPointer<CJoystickDialog> window = open_window();
    for (const int id : {1037, 1038, 1039, 1040}) EXPECT_EQ(ticked(window, id), id == c.ticked) << id;
    // Closing and flushing deferred deletes makes each case open a freshly built window.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(JoystickWindow, ATickShowsTheBoxsValues) {
  connect();
  CJoystickDialog* window = open_window();
  // A fixed size makes the marker geometry below depend only on the deflection.
  window->resize(900, 620);
  QCoreApplication::processEvents();
  // Every lamp starts dark.
  const qint64 key_dark = image_of(window, 1018);
  const qint64 second_dark = image_of(window, 1014);
  for (int bit = 1; bit < 4; ++bit) {
    EXPECT_EQ(image_of(window, 1018 + bit), key_dark);
    EXPECT_EQ(image_of(window, 1014 + bit), second_dark);
  }
  // The model supplies the box's readings, while g_joystick_raw supplies the raw values the title
  // shows.
  sim().with_model([](Model& m) {
    m.joystick.deflection = {420, -210, -420};
    m.joystick.key_word = 0x5;
    m.joystick.second_key_word = 0xA;
    m.joystick.supply = 900;
  });
  g_joystick_raw = {1023, 256, 0};
  window->OnTimer();

  const JoystickTexts box_texts = JoystickTexts::load();
  EXPECT_EQ(text(window, 1318), to_display(box_texts.xy_offset) + "(420,-210)");
  EXPECT_EQ(text(window, 1320), to_display(box_texts.z_offset) + "-420");
  // The key word is shown in hex, right-aligned in four places.
  EXPECT_EQ(text(window, 1319), "KeyCode:0x   5");
  EXPECT_EQ(text(window, 1516), joystick("joystick dir setting") + "(87)");
  // Each raw value is right-aligned in seven places after its axis letter.
  EXPECT_EQ(window->windowTitle(),
            to_display(box_texts.title + " " + box_texts.voltage_adc) + " X:   1023,Y:    256,Z:      0");

  // Key word bits 0 and 2 in the lamps 1018.., second key word bits 1 and 3
  // in the lamps 1014..; each column's lit lamps alike.
  EXPECT_NE(image_of(window, 1018), key_dark);
  EXPECT_EQ(image_of(window, 1019), key_dark);
  EXPECT_EQ(image_of(window, 1020), image_of(window, 1018));
  EXPECT_EQ(image_of(window, 1021), key_dark);
  EXPECT_EQ(image_of(window, 1014), second_dark);
  EXPECT_NE(image_of(window, 1015), second_dark);
  EXPECT_EQ(image_of(window, 1016), second_dark);
  EXPECT_EQ(image_of(window, 1017), image_of(window, 1015));
  EXPECT_NE(image_of(window, 1015), image_of(window, 1018)) << "the columns have images of their own";

  // X at its full right, Y half way up; Z at its full left.
  const QWidget* area = ctl<QWidget>(window, 1538);
  // The marker is 32 px wide. Full right puts its left edge at the area's width minus 32. Y at
  // -210 lifts it from the centre by a quarter of the travel, half way to the top.
  const QPoint xy = corner(window, 1022);
  const QPoint area_corner = corner(window, 1538);
  EXPECT_EQ(xy.x(), area_corner.x() + area->width() - 32);
  EXPECT_EQ(xy.y(), area_corner.y() + (area->height() - 32) / 2 - (area->height() - 32) / 4);
  const QWidget* strip = ctl<QWidget>(window, 1086);
  // Z's marker keeps the strip's left edge and sits at its vertical middle.
  EXPECT_EQ(corner(window, 1023), corner(window, 1086) + QPoint(0, (strip->height() - 32) / 2));
  EXPECT_TRUE(prompt.messages.empty());
}

// After one good tick, a failed message read shows the communication error in 1008 and stops the
// display.
TEST_F(JoystickWindow, AFailedMessageReadFreezesTheDisplay) {
  connect();
  CJoystickDialog* window = open_window();
  window->OnTimer();
  const QString title = window->windowTitle();
  const QString keys = text(window, 1319);
  box.message_failure = 31;
  window->OnTimer();
  EXPECT_EQ(text(window, 1008), to_display(lookup_text("Start Page", "Communication error")));
  EXPECT_FALSE(window->display_running());

  // Nothing reads or changes any more.
  box.message_failure.reset();
  sim().with_model([](Model& m) { m.joystick.key_word = 0x7; });
  g_joystick_raw = {1, 2, 3};
  sim().clear_journal();
  QTest::qWait(4 * static_cast<int>(theApp.timings.joystick_poll.count()));
  EXPECT_TRUE(frames("CMD_READ_JOYSTICK").empty());
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_EQ(text(window, 1319), keys);
  EXPECT_EQ(theApp.m_pJoystickDlg, window) << "the window stays open";
}

// Clicking 1032 starts a calibration. A tick after the controller is killed must stop the display,
// end the calibration, stop all four axes of the box and drop the ranges.
TEST_F(JoystickWindow, ALostLinkEndsACalibrationAndTheDisplayRunsAgainWhenTheControllerIsBack) {
  connect();
  CJoystickDialog* window = open_window();
  click(window, 1032);
  ASSERT_TRUE(window->calibration().running());
  kill_controller();
  box.calls.clear();
  window->OnTimer();
  EXPECT_FALSE(window->display_running());
  EXPECT_FALSE(window->calibration().running()) << "a calibration that cannot see the stick ends";
  EXPECT_EQ(text(window, 1032), joystick("Start Calibration"));
  const QString message = text(window, 1008);
  const std::string link_lost = lookup_text("Job end", "Link lost");
  // Only the link-lost text up to its first '%' is compared.
  EXPECT_TRUE(message.startsWith(
      to_display(lookup_text("Start Page", "Communication error") + "\r\n" + link_lost.substr(0, link_lost.find('%')))))
      << message.toStdString();
  EXPECT_EQ(box.named("stop").size(), 4u) << "every axis stopped";
  EXPECT_EQ(window->calibration().values()[0], kCalibrationReset) << "nothing measured is kept";

  restart_controller();
  // Waits until the library reconnects, then signals that the controller is back, which is what
  // restarts the display.
  ASSERT_TRUE(wait_until([] { return reinitialise(library_controller()) == 0; }));
  emit link_events().controller_back();
  EXPECT_TRUE(window->display_running()) << "as in a window opened anew";
  sim().clear_journal();
  ASSERT_TRUE(wait_until([&] { return !frames("CMD_READ_JOYSTICK").empty(); }));
  click(window, 1032);
  EXPECT_TRUE(window->calibration().running()) << "the calibration can start again";
}

// No manual OnTimer here: the window's own timer must produce the joystick reads and the status
// reads, and replace the title.
TEST_F(JoystickWindow, ItsTimerDrivesTheDisplay) {
  EXPECT_EQ(UiTimings{}.joystick_poll, std::chrono::milliseconds(100));
  connect();
  CJoystickDialog* window = open_window();
  sim().clear_journal();
  ASSERT_TRUE(wait_until([&] { return frames("CMD_READ_JOYSTICK").size() >= 3; }));
  EXPECT_GE(frames("CMD_READ_JOYBOX_STATUS").size(), 3u);
  EXPECT_NE(window->windowTitle(), "操纵盒设置 原始数据 X:512 Y:512 Z:512");
}

TEST_F(JoystickWindow, ClosingOrDestroyingStopsTheDisplay) {
  connect();
  // Both ways of ending the window must delete it, clear m_pJoystickDlg and stop its reads.
  // QPointer turns null once the window is deleted.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    QPointer<CJoystickDialog> window = open_window();
    if (destroy)
      theApp.close_tool_windows();
    else
      window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "the window is gone";
    EXPECT_FALSE(theApp.m_pJoystickDlg);
    // For three poll periods no further frame reaches the simulator.
    const std::size_t received = sim().frames_received();
    QTest::qWait(3 * static_cast<int>(theApp.timings.joystick_poll.count()));
    EXPECT_EQ(sim().frames_received(), received) << "nothing reads any more";
  }
}

// Escape on the window, and Return or Enter in the edits 1024 and 1493, neither close it nor write
// any parameter.
TEST_F(JoystickWindow, EscapeAndEnterDoNotCloseIt) {
  connect();
  QPointer<CJoystickDialog> window = open_window();
  sim().clear_journal();
  QTest::keyClick(window, Qt::Key_Escape);
  QTest::keyClick(ctl<QLineEdit>(window, 1024), Qt::Key_Return);
  QTest::keyClick(ctl<QLineEdit>(window, 1493), Qt::Key_Enter);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(written().empty()) << "no button was pressed";
}

// Both language files must hold every key of the window with a non-empty text. kMissingText marks
// a key that lookup could not find.
TEST_F(JoystickWindow, LanguageFilesHoldEveryKeyOfTheWindow) {
  const char* const keys[] = {"Joystick title",
                              "Voltage ADC",
                              "X_Y Offset",
                              "Z Offset",
                              "joystick dormant",
                              "Deadband",
                              "Joystick solution",
                              "Jox6",
                              "Jox7",
                              "Jox8",
                              "Keyboad status",
                              "KEY_HiLow",
                              "KEY_GOTO",
                              "KEY_F1",
                              "KEY_ESTOP",
                              "joystick dir setting",
                              "Change dir",
                              "Power",
                              "Power scheme",
                              "Power on manually",
                              "Auto power on",
                              "Auto power on once",
                              "Start Calibration",
                              "End Calibration",
                              "Look calibration data",
                              "Apply",
                              "Calibration help",
                              "Calibration Msg",
                              "Calib failure",
                              "Calib read error",
                              "Calib success",
                              "Save param error",
                              "Calibration data as flow",
                              "ADC Max",
                              "ADC Min",
                              "ADC Mid"};
  const std::filesystem::path resources = std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources";
  for (const char* file : {"Language.ini", "Language.en.ini"})
    for (const char* key : keys) {
      const std::string text = lookup_text_in(resources / file, "Joystick", key);
      EXPECT_NE(text, kMissingText) << file << ": " << key;
      EXPECT_FALSE(text.empty()) << file << ": " << key;
    }
}

// Ticks once with fixed readings, clicks 1035 and saves a picture of the window. Only the
// successful save is asserted.
TEST_F(JoystickWindow, Render) {
  connect();
  sim().with_model([](Model& m) {
    m.joystick.deflection = {210, -140, 300};
    m.joystick.key_word = 0x3;
    m.joystick.second_key_word = 0x4;
  });
  g_joystick_raw = {767, 341, 870};
  CJoystickDialog* window = open_window();
  QCoreApplication::processEvents();
  window->OnTimer();
  click(window, 1035);
  QCoreApplication::processEvents();
  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  const QString file = QStringLiteral(MOVARIS_SCREENSHOT_DIR "/joystick.png");
  ASSERT_TRUE(window->grab().save(file));
}

}  // namespace
}  // namespace tunewright::testing
