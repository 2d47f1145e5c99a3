// Jogging: the twenty modes and what a press and a release send (read back
// from the simulator's journal), the buttons of the window, and a jog that
// ends when its button loses the mouse.
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "demo_fixture.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/sim/model.h"
#include "tunewright/demo/jog.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::get_f32_le;
using movaris::protocol::get_u32_be;
using movaris::sim::JournalEntry;

// Every lift frame must start with this function byte; lift_speed checks it before reading the
// speed.
constexpr std::uint8_t kLiftJogFunction = 5;

// One CMD_JOG payload, decoded: the axis from byte 0, then two little-endian floats at offsets 1
// and 5.
struct JogFrame {
  int axis;
  float max_speed;
  float speed;
};

// Reads payload bytes 0, 1 to 4 and 5 to 8, so the entry must carry at least nine payload bytes.
JogFrame jog_frame(const JournalEntry& entry) {
  return {entry.payload[0], get_f32_le(entry.payload.data() + 1), get_f32_le(entry.payload.data() + 5)};
}

// Reads a big-endian 32-bit word after the function byte and reinterprets it as signed, so a
// reverse speed such as -5120 comes back negative.
std::int32_t lift_speed(const JournalEntry& entry) {
  EXPECT_EQ(entry.payload[0], kLiftJogFunction);
  return static_cast<std::int32_t>(get_u32_be(entry.payload.data() + 1));
}

// Connects before each test so that jog commands reach the simulator's journal.
class JogModes : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    connect();
  }
  // What one press and one release of a mode send.
  struct Sent {
    std::vector<JournalEntry> press_jogs, press_lifts, release_stops, release_lifts;
  };
  // Clears the journal before the press and again before the release, so each half is read on its
  // own. A press must send no stop, and a release no jog.
  Sent press_and_release(int mode, const JogSpeeds& speeds) {
    Sent sent;
    sim().clear_journal();
    jog_press(*theApp.controller, mode, speeds);
    sent.press_jogs = frames("CMD_JOG");
    sent.press_lifts = frames("CMD_LIFT");
    EXPECT_TRUE(frames("CMD_JOG_STOP").empty());
    sim().clear_journal();
    jog_release(*theApp.controller);
    sent.release_stops = frames("CMD_JOG_STOP");
    sent.release_lifts = frames("CMD_LIFT");
    EXPECT_TRUE(frames("CMD_JOG").empty());
    return sent;
  }
};

TEST_F(JogModes, EachModeSendsItsJogOnPressAndOneStopOnRelease) {
  // From the cases below, the first four values go to axes 0, 1, 2 and 3 in turn and the fifth to
  // the lift. Slow modes take a tenth of the axis speed: mode 1 sends 40 / 10 = 4 on axis 2,
  // negated to -4 for the reverse direction. The lift's slow modes take a fifth, so 25600 / 5 =
  // 5120.
  const JogSpeeds speeds{80.0, 60.0, 40.0, 20.0, 25600.0};
  struct Case {
    int mode;
    int axis;            // -1: the lift, -2: nothing
    double start_speed;  // movaris_jog_start
    double speed;        // movaris_change_speed, or the lift's speed
  };
  // clang-format off
  const Case cases[] = {
      {-1, 2, 4.0, 4.0},  {0, 2, 40.0, 40.0},  {1, 2, 4.0, -4.0},  {2, 2, 40.0, -40.0},
      {3, 1, 6.0, 6.0},   {4, 1, 60.0, 60.0},  {5, 1, 6.0, -6.0},  {6, 1, 60.0, -60.0},
      {7, 0, 8.0, 8.0},   {8, 0, 80.0, 80.0},  {9, 0, 8.0, -8.0},  {10, 0, 80.0, -80.0},
      {11, 3, 2.0, 2.0},  {12, 3, 20.0, 20.0}, {13, 3, 2.0, -2.0}, {14, 3, 20.0, -20.0},
      {15, -1, 0, 5120},  {16, -1, 0, 25600},  {17, -1, 0, -5120}, {18, -1, 0, -25600},
      {-2, -2, 0, 0},     {19, -2, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    const Sent sent = press_and_release(c.mode, speeds);
    // Axis modes send two jog frames on a press and nothing to the lift.
    if (c.axis >= 0) {
      ASSERT_EQ(sent.press_jogs.size(), 2u) << "jog start, then the speed change";
      const JogFrame start = jog_frame(sent.press_jogs[0]);
      const JogFrame change = jog_frame(sent.press_jogs[1]);
      EXPECT_EQ(start.axis, c.axis);
      // The start frame carries the unsigned speed as its maximum with a speed of 0. The change
      // frame repeats that maximum and adds the signed speed.
      EXPECT_FLOAT_EQ(start.max_speed, static_cast<float>(c.start_speed)) << "positive";
      EXPECT_FLOAT_EQ(start.speed, 0.0f);
      EXPECT_EQ(change.axis, c.axis);
      EXPECT_FLOAT_EQ(change.max_speed, static_cast<float>(c.start_speed));
      EXPECT_FLOAT_EQ(change.speed, static_cast<float>(c.speed)) << "the sign is the direction";
      EXPECT_TRUE(sent.press_lifts.empty());
    } else if (c.axis == -1) {
      EXPECT_TRUE(sent.press_jogs.empty());
      ASSERT_EQ(sent.press_lifts.size(), 1u);
      EXPECT_EQ(lift_speed(sent.press_lifts[0]), static_cast<std::int32_t>(c.speed));
    } else {
      EXPECT_TRUE(sent.press_jogs.empty());
      EXPECT_TRUE(sent.press_lifts.empty());
    }
    // Every release, whatever the mode: one jog stop, then the lift's jog 0.
    ASSERT_EQ(sent.release_stops.size(), 1u);
    ASSERT_EQ(sent.release_lifts.size(), 1u);
    EXPECT_EQ(lift_speed(sent.release_lifts[0]), 0);
  }
}

// With a lift speed of 7, the slow modes send 7 / 5 = 1.4, cut to 1 (and -1.4 cut to -1 in
// reverse). The fast modes send 7 and -7.
TEST_F(JogModes, LiftSpeedsAreTruncatedTowardZero) {
  JogSpeeds speeds;
  speeds.lift = 7.0;
  // Indexed by mode - 15, in the order of modes 15 to 18.
  const std::int32_t expected[] = {1, 7, -1, -7};
  for (int mode = 15; mode <= 18; ++mode) {
    const Sent sent = press_and_release(mode, speeds);
    ASSERT_EQ(sent.press_lifts.size(), 1u);
    EXPECT_EQ(lift_speed(sent.press_lifts[0]), expected[mode - 15]) << "mode " << mode;
  }
  // Beyond what the lift takes: clamped, not wrapped.
  speeds.lift = 1e12;
  // jog_action works the values out without sending anything. A speed of 1e12 gives ±64000 instead
  // of an overflowed int32.
  EXPECT_EQ(jog_action(16, speeds).lift_speed, 64000);
  EXPECT_EQ(jog_action(18, speeds).lift_speed, -64000);
}

// Connects and then opens the demo window, so every button is live before a test presses it.
class JogButtons : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    connect();
    window = open_demo();
  }
  CMyButton* button(int id) { return ctl<CMyButton>(window, id); }
  void press(int id) { QTest::mousePress(button(id), Qt::LeftButton); }
  void release(int id) { QTest::mouseRelease(button(id), Qt::LeftButton); }
  // Asks jogging() about axis 0, which the cases below show is the axis button 1217 drives.
  bool x_jogging() { return jogging(0); }
  // A stopped jog brakes for a moment before it counts as ended; a jog that
  // was never stopped runs on.
  bool x_comes_to_rest() {
    // Polls at most 200 times, every 10 ms, so about two seconds, for the braking to finish.
    for (int i = 0; i < 200 && x_jogging(); ++i) QTest::qWait(10);
    return !x_jogging();
  }

  Cdemo* window = nullptr;
};

// The slow buttons send a tenth of the refreshed speed. X's half of 200 is 100, so its slow
// buttons send 10, and U's 25 becomes 2.5.
TEST_F(JogButtons, EachAxisButtonJogsItsAxisInItsDirection) {
  // The refresh gives X and Y half of 200 mm/s, Z half of 100 mm/s and U
  // half of 50 (in steps).
  struct Case {
    int id;
    int axis;
    float start_speed;
    float speed;
  };
  const Case cases[] = {
      {1224, 2, 5.0f, 5.0f},   {1219, 2, 50.0f, 50.0f},   {1228, 2, 5.0f, -5.0f},   {1241, 2, 50.0f, -50.0f},
      {1223, 1, 10.0f, 10.0f}, {1218, 1, 100.0f, 100.0f}, {1227, 1, 10.0f, -10.0f}, {1240, 1, 100.0f, -100.0f},
      {1222, 0, 10.0f, 10.0f}, {1217, 0, 100.0f, 100.0f}, {1226, 0, 10.0f, -10.0f}, {1239, 0, 100.0f, -100.0f},
      {1225, 3, 2.5f, 2.5f},   {1220, 3, 25.0f, 25.0f},   {1238, 3, 2.5f, -2.5f},   {1242, 3, 25.0f, -25.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.id));
    sim().clear_journal();
    // The press alone sends the start-and-change pair, with no waiting, so the journal can be read
    // right away.
    press(c.id);
    const auto jogs = frames("CMD_JOG");
    ASSERT_EQ(jogs.size(), 2u);
    EXPECT_EQ(jog_frame(jogs[0]).axis, c.axis);
    EXPECT_FLOAT_EQ(jog_frame(jogs[0]).max_speed, c.start_speed);
    EXPECT_FLOAT_EQ(jog_frame(jogs[1]).speed, c.speed);
    // held() is true while the mouse is down. The release clears it and sends exactly one stop.
    EXPECT_TRUE(button(c.id)->held());
    release(c.id);
    EXPECT_EQ(frames("CMD_JOG_STOP").size(), 1u);
    EXPECT_FALSE(button(c.id)->held());
  }
}

// Each case takes the mouse away from a held X button in a different way. In every case exactly
// one stop must follow, and the axis must come to rest.
TEST_F(JogButtons, AJogEndsWhenItsButtonLosesTheMouse) {
  enum class Loss { disabled, hidden, deactivated, closed, destroyed };
  for (const Loss loss : {Loss::disabled, Loss::hidden, Loss::deactivated, Loss::closed, Loss::destroyed}) {
    SCOPED_TRACE(static_cast<int>(loss));
    // An earlier pass may have destroyed the window, so a fresh one is opened.
    if (!theApp.m_pDemoDlg) window = open_demo();
    // Activates the window so that the deactivated case has an activation to lose.
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    sim().clear_journal();
    press(1217);
    ASSERT_TRUE(x_jogging());
    // Used only by the deactivated case, as the window that takes over activation. It is destroyed
    // at the end of each pass.
    QWidget other;
    switch (loss) {
      case Loss::disabled:
        button(1217)->setEnabled(false);
        break;
      case Loss::hidden:
        button(1217)->hide();
        break;
      case Loss::deactivated:
        other.show();
        QApplication::setActiveWindow(&other);
        break;
      case Loss::closed:
        window->close();
        break;
      case Loss::destroyed:
        theApp.close_tool_windows();
        break;
    }
    // Lets the change in state reach the button before the journal is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(frames("CMD_JOG_STOP").size(), 1u);
    EXPECT_TRUE(x_comes_to_rest()) << "no axis keeps running without a held button";
    // Flushes deferred deletions so that a window which deletes itself is gone before m_pDemoDlg
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With no window left, there is no button to release and no state to restore.
    if (!theApp.m_pDemoDlg) continue;
    EXPECT_FALSE(button(1217)->held());
    // The mouse is let go later: nothing more is sent.
    release(1217);
    // Still one stop: a release that comes late sends nothing more.
    EXPECT_EQ(frames("CMD_JOG_STOP").size(), 1u);
    // Restores the button for the next pass, which reuses the same window.
    button(1217)->setEnabled(true);
    button(1217)->show();
  }
}

}  // namespace
}  // namespace tunewright::testing
