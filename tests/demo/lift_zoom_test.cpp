// The demo window's light lift and external zoom against the simulator: when
// the lift panel shows, what each lift and zoom control sends, the fields'
// ranges that guard them, and a render of the window with its lights at work.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/sim/model.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_LIGHT_IDENTITY;
using movaris::sim::Fault;
using movaris::sim::Model;

// These are all the lift panel's controls, which are shown or hidden together.
const int kLiftPanel[] = {1470, 1471, 1472, 1473, 1474, 1487, 1037, 1038, 1475, 1017,
                          1031, 1231, 1232, 1243, 1244, 1011, 1003, 1014, 1015};

// FastClock that also keeps what it was asked to wait.
class WaitRecordingClock : public FastClock {
 public:
  // Every duration the window asks to wait, in order; the wait still goes through FastClock.
  std::vector<std::chrono::milliseconds> waits;
  void sleep_for(std::chrono::milliseconds duration) override {
    waits.push_back(duration);
    FastClock::sleep_for(duration);
  }
};

class DemoLiftZoom : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    connect();
  }
  // Hands the recording clock to the fixture, so the window's waits land in clock.waits.
  Clock& test_clock() override { return clock; }

  // Only sets the text; the field is checked when a button reads it.
  void type(int id, const QString& text) { ctl<QLineEdit>(window, id)->setText(text); }
  // The CMD_LIFT payloads sent since the journal was cleared.
  std::vector<std::vector<std::uint8_t>> lift_frames() {
    std::vector<std::vector<std::uint8_t>> payloads;
    for (const auto& entry : frames("CMD_LIFT")) payloads.push_back(entry.payload);
    return payloads;
  }
  // Setting the flag makes this tick a refresh, which reads the light model and the lift again, so
  // each case sees the model it set.
  void refresh() {
    g_demo_refresh_pending = 1;
    window->OnTimer();
  }

  WaitRecordingClock clock;
  QPointer<Cdemo> window;
};

TEST_F(DemoLiftZoom, TheLiftPanelShowsForTheOrlumenLightWithALift) {
  window = open_demo();
  struct Case {
    const char* label;
    std::uint8_t model;
    bool lift;
    bool identity_fails;
    bool shown;
  };
  // Only model 3 with a lift and a good identity read shows the panel; the last case shows it
  // returning after a failed read.
  const Case cases[] = {
      {"Orlumen with a lift", 3, true, false, true},  {"Orlumen without", 3, false, false, false},
      {"Castiva with a lift", 2, true, false, false}, {"unknown model", 9, true, false, false},
      {"identity read failed", 3, true, true, false}, {"Orlumen again", 3, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sim().with_model([&](Model& m) {
      m.lights.model_index = c.model;
      m.lift.present = c.lift;
    });
    // The fault covers two identity replies only, so the next case reads normally.
    if (c.identity_fails) sim().inject(Fault::status_byte(CMD_LIGHT_IDENTITY, 0xE4).times(2));
    refresh();
    // isVisibleTo judges against the window, so the result does not depend on the window being on
    // screen.
    for (const int id : kLiftPanel) EXPECT_EQ(ctl<QWidget>(window, id)->isVisibleTo(window), c.shown) << id;
  }

  // The poll shows the lift's state and position.
  sim().with_model([](Model& m) { m.lift.motion.set_position(m.clock().now(), -2500); });
  window->OnTimer();
  EXPECT_EQ(ctl<QLabel>(window, 1011)->text(), "Stoped");
  EXPECT_EQ(ctl<QLineEdit>(window, 1003)->text(), "-2500");
}

TEST_F(DemoLiftZoom, EachLiftControlSendsItsCommand) {
  window = open_demo();
  ASSERT_TRUE(ctl<QWidget>(window, 1470)->isVisibleTo(window));
  type(1014, "1000");
  type(1015, "-12345");
  struct Case {
    int button;
    std::vector<std::uint8_t> payload;
  };
  // The first byte selects the lift command. Home carries speed 1000 as a big-endian u32 (00 00 03
  // E8) plus two zero bytes. A move carries −12345 as a u32 (FF FF CF C7), then the speed as a u16
  // (03 E8).
  const Case cases[] = {
      {1475, {4, 0x00, 0x00, 0x03, 0xE8, 0, 0}},        // home at 1000
      {1017, {6, 0xFF, 0xFF, 0xCF, 0xC7, 0x03, 0xE8}},  // to -12345 at 1000
      {1031, {7, 0, 0, 0}},                             // stop
      {1037, {30, 1, 0, 0, 0}},                         // sleep on
      {1038, {30, 0, 0, 0, 0}},                         // sleep off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    sim().clear_journal();
    click(window, c.button);
    EXPECT_EQ(lift_frames(), std::vector<std::vector<std::uint8_t>>{c.payload});
  }
  EXPECT_EQ(sim().with_model([](Model& m) { return m.lift.sleeping; }), false);

  // Each sleep setting waits two seconds on the window's thread.
  const auto two_seconds = std::count(clock.waits.begin(), clock.waits.end(), std::chrono::milliseconds(2000));
  // Each of the two sleep presses waited 2000 ms.
  EXPECT_EQ(two_seconds, 2);

  // Jogging takes the speed last applied.
  click(window, 1030);
  sim().clear_journal();
  QTest::mousePress(ctl<QWidget>(window, 1231), Qt::LeftButton);
  QTest::mouseRelease(ctl<QWidget>(window, 1231), Qt::LeftButton);
  EXPECT_EQ(lift_frames(),
            (std::vector<std::vector<std::uint8_t>>{{5, 0x00, 0x00, 0x03, 0xE8, 0, 0}, {5, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(ctl<QLabel>(window, 1216)->text(), "") << "the lift reports nothing";
}

TEST_F(DemoLiftZoom, LiftSpeedsAndTargetsOutsideTheFieldsAreRefused) {
  window = open_demo();
  struct Case {
    int field;
    const char* text;
    int button;
    const char* message;  // empty: accepted
    std::vector<std::uint8_t> payload;
  };
  // Speeds must lie in −1..64000 and targets in −256000..0; a refusal shows the range message and
  // sends no lift frame.
  const Case cases[] = {
      {1014, "64001", 1475, "请输入一个 -1 至 64000 之间的整数。", {}},
      {1014, "-2", 1017, "请输入一个 -1 至 64000 之间的整数。", {}},
      {1015, "1", 1017, "请输入一个 -256000 至 0 之间的整数。", {}},
      {1015, "-256001", 1017, "请输入一个 -256000 至 0 之间的整数。", {}},
      // The bounds pass; the lift's own clamp makes -1 its slowest speed, 50.
      {1014, "-1", 1475, "", {4, 0, 0, 0, 50, 0, 0}},
      {1015, "-256000", 1017, "", {6, 0xFF, 0xFC, 0x18, 0x00, 0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
    prompt.messages.clear();
    sim().clear_journal();
    type(c.field, c.text);
    click(window, c.button);
    if (*c.message != '\0') {
      EXPECT_EQ(prompt.texts(), std::vector<std::string>{c.message});
      EXPECT_TRUE(lift_frames().empty());
      // Resets the refused field to a bound that passes, so later cases fail only on their own
      // field.
      type(c.field, c.field == 1014 ? "-1" : "-256000");
    } else {
      EXPECT_TRUE(prompt.messages.empty());
      EXPECT_EQ(lift_frames(), std::vector<std::vector<std::uint8_t>>{c.payload});
    }
  }

  // A jog speed that does not pass is not applied: the jog keeps the last one.
  type(1014, "2000");
  click(window, 1030);
  // 70000 is outside 0..64000, so the 2000 applied before stays the jog speed (07 D0).
  type(1014, "70000");
  click(window, 1030);
  sim().clear_journal();
  QTest::mousePress(ctl<QWidget>(window, 1231), Qt::LeftButton);
  QTest::mouseRelease(ctl<QWidget>(window, 1231), Qt::LeftButton);
  ASSERT_FALSE(lift_frames().empty());
  EXPECT_EQ(lift_frames()[0], (std::vector<std::uint8_t>{5, 0x00, 0x00, 0x07, 0xD0, 0, 0}));
}

TEST_F(DemoLiftZoom, TheHiddenZoomGroupHomesAndMoves) {
  window = open_demo();
  // The zoom controls are hidden, but a click still reaches their handlers.
  for (const int id : {1477, 1481, 1482, 1483, 1036}) EXPECT_FALSE(ctl<QWidget>(window, id)->isVisibleTo(window)) << id;

  // Homing exchanges no fields: a bad one elsewhere does not stop it.
  type(1192, "x");
  click(window, 1481);
  ASSERT_EQ(frames("CMD_ZOOM_HOME").size(), 1u);
  EXPECT_EQ(frames("CMD_ZOOM_HOME")[0].payload, std::vector<std::uint8_t>{0});
  EXPECT_TRUE(sim().with_model([](Model& m) { return m.zoom.homed; }));
  click(window, 1036);
  EXPECT_TRUE(frames("CMD_ZOOM_MOVE").empty()) << "a move reads the fields first";
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个整数。"});
  type(1192, "500");

  struct Case {
    const char* target;
    std::vector<std::uint8_t> payload;
  };
  // Targets go as big-endian u32: 123456 is 00 01 E2 40 and −5 is FF FF FF FB.
  const Case cases[] = {{"123456", {0x00, 0x01, 0xE2, 0x40}}, {"-5", {0xFF, 0xFF, 0xFF, 0xFB}}};
  for (const Case& c : cases) {
    sim().clear_journal();
    type(1483, c.target);
    click(window, 1036);
    const auto moves = frames("CMD_ZOOM_MOVE");
    ASSERT_EQ(moves.size(), 1u) << c.target;
    EXPECT_EQ(moves[0].payload, c.payload) << c.target;
  }
  // The model keeps the last target as an unsigned word, 0xFFFFFFFB for −5.
  EXPECT_EQ(sim().with_model([](Model& m) { return m.zoom.position; }), 0xFFFFFFFBu);
  EXPECT_EQ(ctl<QLabel>(window, 1216)->text(), "") << "the zoom reports nothing";
}

TEST_F(DemoLiftZoom, RenderWithTheLightsAtWork) {
  window = open_demo();
  ctl<QSlider>(window, 1253)->setValue(120);
  ctl<QSlider>(window, 1254)->setValue(30);
  ctl<QSlider>(window, 1264)->setValue(60);
  click(window, 1353);
  sim().with_model([](Model& m) { m.lift.motion.set_position(m.clock().now(), -3200); });
  // The timer ticks poll the lift, which fills the position field before the render.
  for (int n = 0; n < 6; ++n) window->OnTimer();
  EXPECT_EQ(ctl<QLineEdit>(window, 1003)->text(), "-3200");
  // The coaxial level equals slider 1264's value of 60.
  EXPECT_EQ(sim().with_model([](Model& m) { return m.lights.output.coaxial; }), 60);
  render(window, "demo-lights.png");
}

}  // namespace
}  // namespace tunewright::testing
