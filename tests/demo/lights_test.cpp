// The demo window's lights against the simulator's light controller: the
// model read at opening and what each model is sent by the sliders, the
// laser and single channels, the light test per light solution, and the
// store of the three light levels.
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

#include "demo_fixture.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/sim/model.h"
#include "tunewright/demo/light_group.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_LIGHT_IDENTITY;
using movaris::protocol::CMD_LIGHT_SAVE_LEVELS;
using movaris::protocol::get_u16_be;
using movaris::protocol::get_u32_be;
namespace param = movaris::protocol::param;
using movaris::sim::Fault;
using movaris::sim::LightState;
using movaris::sim::Model;

// Channels of a 160-channel table that travel where a frame's checksum goes,
// so the light controller never sees them.
const std::set<int> kChecksumChannels160{98, 99, 158, 159};

class DemoLights : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    connect();
  }

  // A new window on a light controller of that model index.
  Cdemo* open_with(std::uint8_t model_index) {
    if (window) {
      window->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    sim().with_model([&](Model& m) { m.lights.model_index = model_index; });
    window = open_demo();
    sim().clear_journal();
    return window;
  }
  LightState::Output shown() {
    return sim().with_model([](Model& m) { return m.lights.output; });
  }
  // Commands that reached the lights since the journal was cleared.
  std::size_t light_frames() { return frames("CMD_SET_LIGHT").size() + frames("CMD_LIGHT_TABLE").size(); }
  void type(int id, const QString& text) { ctl<QLineEdit>(window, id)->setText(text); }
  QString status() { return ctl<QLabel>(window, 1216)->text(); }
  void mark_status() { ctl<QLabel>(window, 1216)->setText("(untouched)"); }
  void set_solution(std::int32_t solution) { set_param_int(param::kLightSolution, solution); }

  QPointer<Cdemo> window;
};

// What the lights should show: channels surface-lit, then the trailer; on a
// 160-channel table the channels lost to the checksum are taken as shown.
LightState::Output expected_output(int channels, int surface, int bottom, int coaxial, int laser,
                                   const LightState::Output& actual) {
  LightState::Output out;
  out.channels.assign(static_cast<std::size_t>(channels), static_cast<std::uint8_t>(surface));
  if (channels == 160 && actual.channels.size() == 160)
    for (const int c : kChecksumChannels160) out.channels[c] = actual.channels[c];
  out.bottom = static_cast<std::uint8_t>(bottom);
  out.coaxial = static_cast<std::uint8_t>(coaxial);
  out.laser = static_cast<std::uint8_t>(laser);
  return out;
}

struct ModelCase {
  std::uint8_t index;
  const char* name;
  int channels;         // what the lights show; 0: the model takes nothing
  const char* call;     // the status line's name
  int coaxial_entry;    // the level-block entry that lands on the coaxial light
  int frames_per_send;  // CMD_SET_LIGHT or table packets
};

const ModelCase kModels[] = {
    {0, "Zel_8blocks", 40, "movaris_set_light", 41, 1},
    {1, "Velunar", 40, "movaris_set_light", 41, 1},
    {2, "Castiva", 160, "movarisbased_castiva_set_light", 161, 3},
    {3, "Orlumen", 96, "movarisbased_orlumen_set_light", 97, 2},
    {4, "Solvane", 40, "movaris_set_light", 41, 1},
    {9, "Undefined Lights", 0, nullptr, 0, 0},
};

TEST_F(DemoLights, EachModelIsSentWhatItTakes) {
  for (const ModelCase& model : kModels) {
    SCOPED_TRACE(model.name);
    open_with(model.index);
    ASSERT_EQ(window->lights().model(), model.name);
    const bool takes = model.channels != 0;
    const QString sent = takes ? to_display(texts.report(0, model.call)) : QString("(untouched)");
    mark_status();
    // What the earlier models left: a model that takes nothing leaves it.
    const LightState::Output left = shown();

    // Sliders and laser, one at a time; each sends the whole state.
    struct Step {
      int slider;  // 0 for the laser
      int value;
      int surface, bottom, coaxial, laser;
    };
    const Step steps[] = {
        {1253, 120, 120, 0, 0, 0}, {1254, 30, 120, 30, 0, 0}, {1264, 7, 120, 30, 7, 0}, {0, 1, 120, 30, 7, 1}};
    for (const Step& step : steps) {
      SCOPED_TRACE(step.slider);
      sim().clear_journal();
      if (step.slider != 0)
        ctl<QSlider>(window, step.slider)->setValue(step.value);
      else
        click(window, 1353);
      EXPECT_EQ(light_frames(), static_cast<std::size_t>(model.frames_per_send));
      const LightState::Output actual = shown();
      if (takes)
        EXPECT_EQ(actual, expected_output(model.channels, step.surface, step.bottom, step.coaxial, step.laser, actual));
      else
        EXPECT_EQ(actual, left);
      EXPECT_EQ(status(), sent);
    }
    EXPECT_EQ(ctl<QLineEdit>(window, 1527)->text(), "120");
    EXPECT_EQ(ctl<QLineEdit>(window, 1528)->text(), "30");
    EXPECT_EQ(ctl<QLineEdit>(window, 1529)->text(), "7");

    // Single channels go into the level block, which the sliders of the
    // table-driven models leave alone.
    const bool block_lit = model.channels == 40;
    mark_status();
    type(1182, "5");
    type(1174, "77");
    click(window, 1326);
    type(1182, QString::number(model.coaxial_entry));
    type(1174, "9");
    click(window, 1326);
    if (takes) {
      const LightState::Output actual = shown();
      LightState::Output expected =
          block_lit ? expected_output(40, 120, 30, 9, 1, actual) : expected_output(model.channels, 0, 0, 9, 0, actual);
      expected.channels[5] = 77;
      EXPECT_EQ(actual, expected);
    } else {
      EXPECT_EQ(shown(), left);
    }
    EXPECT_EQ(status(), sent);

    // The last entry of the block is a channel too; beyond it, and below 0, nothing.
    const LightState::Output before = shown();
    sim().clear_journal();
    mark_status();
    type(1182, "164");
    click(window, 1326);
    EXPECT_EQ(light_frames(), static_cast<std::size_t>(model.frames_per_send));
    EXPECT_EQ(status(), sent);
    for (const char* channel : {"165", "-1"}) {
      sim().clear_journal();
      mark_status();
      type(1182, channel);
      click(window, 1326);
      EXPECT_EQ(light_frames(), 0u) << channel;
      EXPECT_EQ(status(), "(untouched)") << channel;
    }
    // Entry 164 lies beyond what any model shows.
    EXPECT_EQ(shown(), before);
  }
}

TEST_F(DemoLights, TheCaptionAndStoredLevelsComeFromTheIdentity) {
  sim().with_model([](Model& m) {
    m.lights.rings = 5, m.lights.blocks = 8, m.lights.colours = 3;
    m.lights.ring_level = 4, m.lights.bottom_level = 0, m.lights.coaxial_level = 40;
  });
  open_with(3);
  EXPECT_EQ(ctl<QGroupBox>(window, 1252)->title(), "Orlumen,5 Rings,8 Blocks,3 colors,MaxSpeed:32000");
  // Stored levels as stored, even outside the fields' range 1..16.
  EXPECT_EQ(ctl<QLineEdit>(window, 1337)->text(), "4");
  EXPECT_EQ(ctl<QLineEdit>(window, 1338)->text(), "0");
  EXPECT_EQ(ctl<QLineEdit>(window, 1340)->text(), "40");
  EXPECT_EQ(window->fields().coaxial_level, 40);

  open_with(9);
  EXPECT_EQ(ctl<QGroupBox>(window, 1252)->title(), "Undefined Lights,1 Rings,1 Blocks,1 colors,MaxSpeed:0");
  open_with(1);
  EXPECT_EQ(ctl<QGroupBox>(window, 1252)->title(), "Velunar,5 Rings,8 Blocks,3 colors,MaxSpeed:0");
}

TEST_F(DemoLights, AFailedIdentityReadIsNoModelAndNothingReachesTheLights) {
  // The zeroed reply of a failed read would name model 0.
  sim().inject(Fault::status_byte(CMD_LIGHT_IDENTITY, 0xE4).always());
  open_with(0);
  EXPECT_EQ(window->lights().model(), "");
  EXPECT_EQ(ctl<QGroupBox>(window, 1252)->title(), to_display(demo_text("Light control")));
  EXPECT_EQ(ctl<QLineEdit>(window, 1337)->text(), "2") << "the template's level stays";
  EXPECT_FALSE(ctl<QWidget>(window, 1470)->isVisibleTo(window)) << "no lift without a model";

  mark_status();
  ctl<QSlider>(window, 1253)->setValue(50);
  click(window, 1353);
  type(1182, "3");
  click(window, 1326);
  window->OnTimer();
  EXPECT_EQ(light_frames(), 0u);
  EXPECT_TRUE(frames("CMD_LIFT_STATUS").empty()) << "the poll reads no lift";
  EXPECT_EQ(status(), "(untouched)");

  // The next refresh that reads a model puts it to work.
  sim().clear_faults();
  g_demo_refresh_pending = 1;
  window->OnTimer();
  EXPECT_EQ(window->lights().model(), "Zel_8blocks");
  ctl<QSlider>(window, 1253)->setValue(60);
  EXPECT_EQ(frames("CMD_SET_LIGHT").size(), 1u);
}

// The one channel the lights show lit, or -1.
int lit_channel(const LightState::Output& output) {
  const auto lit = std::find_if(output.channels.begin(), output.channels.end(), [](int v) { return v != 0; });
  if (lit == output.channels.end()) return -1;
  EXPECT_EQ(std::count_if(lit, output.channels.end(), [](int v) { return v != 0; }), 1) << "one channel alone";
  return static_cast<int>(lit - output.channels.begin());
}

class LightTest : public DemoLights {
 protected:
  void SetUp() override {
    DemoLights::SetUp();
    group.emplace(recorder, texts, channel);
  }
  // One step; the channel it lit.
  int step() {
    group->step_test(33);
    return lit_channel(shown());
  }

  int channel = 0;
  std::optional<LightGroup> group;
};

TEST_F(LightTest, EachSolutionStepsThroughItsChannels) {
  struct Case {
    std::int32_t solution;
    int last;
    const char* via;
    const char* never;
  };
  const Case cases[] = {
      {0, 7, "CMD_SET_LIGHT", "CMD_LIGHT_TABLE"},  {1, 39, "CMD_SET_LIGHT", "CMD_LIGHT_TABLE"},
      {2, 39, "CMD_SET_LIGHT", "CMD_LIGHT_TABLE"}, {3, 95, "CMD_LIGHT_TABLE", "CMD_SET_LIGHT"},
      {4, 15, "CMD_SET_LIGHT", "CMD_LIGHT_TABLE"}, {-1, 39, "CMD_SET_LIGHT", "CMD_LIGHT_TABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.solution);
    set_solution(c.solution);
    channel = 0;
    sim().clear_journal();
    std::vector<int> lit;
    for (int n = 0; n <= c.last + 1; ++n) lit.push_back(step());
    std::vector<int> expected(static_cast<std::size_t>(c.last + 1));
    std::iota(expected.begin(), expected.end(), 0);
    expected.push_back(0);
    EXPECT_EQ(lit, expected);
    EXPECT_FALSE(frames(c.via).empty());
    EXPECT_TRUE(frames(c.never).empty());
  }
  // Each step reads the light solution first.
  sim().clear_journal();
  step();
  const auto reads = frames("CMD_READ_PARAM");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(get_u16_be(reads[0].payload.data()), param::kLightSolution);
}

TEST_F(LightTest, WithoutTheSolutionNoLightIsLit) {
  set_solution(3);
  sim().with_model([](Model& m) { m.parameters.unreadable = {param::kLightSolution}; });
  sim().clear_journal();
  group->step_test(33);
  EXPECT_TRUE(frames("CMD_SET_LIGHT").empty());
  EXPECT_TRUE(frames("CMD_LIGHT_TABLE").empty());
  EXPECT_EQ(channel, 0) << "the channel stays";
}

TEST_F(LightTest, TheChannelIsSharedBySolutions) {
  set_solution(0);
  for (int n = 0; n < 6; ++n) step();
  set_solution(1);
  EXPECT_EQ(step(), 6) << "continues after channel 5";

  // Channel 50, left by solution 3: solution 0 lights nothing the lights
  // show there (movaris_set_light carries 43 entries) and starts again at 0.
  set_solution(3);
  channel = 50;
  EXPECT_EQ(step(), 50);
  set_solution(0);
  EXPECT_EQ(step(), -1);
  EXPECT_EQ(group->levels()[51], 33);
  EXPECT_EQ(step(), 0);
}

TEST_F(DemoLights, TheTestButtonKeepsItsChannelAcrossWindowsAndReportsNothing) {
  set_solution(0);
  program_light_test_channel() = 0;
  open_with(1);
  mark_status();
  type(1174, "90");
  click(window, 1323);
  EXPECT_EQ(lit_channel(shown()), 0);
  click(window, 1323);
  EXPECT_EQ(lit_channel(shown()), 1);
  EXPECT_EQ(shown().channels[1], 90);
  EXPECT_EQ(status(), "(untouched)");

  open_with(1);
  click(window, 1323);
  EXPECT_EQ(lit_channel(shown()), 2);

  // A brightness outside 0..200 is refused.
  type(1174, "201");
  sim().clear_journal();
  click(window, 1323);
  EXPECT_EQ(light_frames(), 0u);
  EXPECT_EQ(prompt.texts().back(), "请输入一个 0 至 200 之间的整数。");
}

// ---- Saving the light levels.

class SaveLevels : public DemoLights {
 protected:
  // Presses Save Level and waits until its button is back.
  void save() {
    click(window, 1344);
    EXPECT_FALSE(enabled(window, 1344)) << "disabled while the store runs";
    ASSERT_TRUE(wait_until([&] { return enabled(window, 1344); }));
  }
  // Names of the store's frames in the order they arrived (the poll's left out).
  std::vector<std::string> store_sequence() {
    static const std::set<std::string> kStore{"CMD_CHECK_PASSWORD", "CMD_SET_LIGHT", "CMD_LIGHT_SAVE_LEVELS",
                                              "CMD_STORE_FLASH"};
    std::vector<std::string> names;
    for (const auto& entry : sim().journal())
      if (kStore.count(entry.name) != 0) names.push_back(entry.name);
    return names;
  }
  std::vector<std::uint8_t> stored() {
    return sim().with_model([](Model& m) {
      return std::vector<std::uint8_t>{m.lights.ring_level, m.lights.bottom_level, m.lights.coaxial_level};
    });
  }
};

TEST_F(SaveLevels, TheOrlumenLightStoresARingLevelOfAtMostFive) {
  g_login_password = 4321;
  open_with(3);
  ctl<QSlider>(window, 1253)->setValue(100);
  type(1337, "9");
  type(1338, "3");
  type(1340, "16");
  sim().clear_journal();
  save();
  EXPECT_EQ(ctl<QLineEdit>(window, 1337)->text(), "5");
  EXPECT_EQ(stored(), (std::vector<std::uint8_t>{5, 3, 16}));
  EXPECT_EQ(store_sequence(), (std::vector<std::string>{"CMD_CHECK_PASSWORD", "CMD_SET_LIGHT", "CMD_LIGHT_SAVE_LEVELS",
                                                        "CMD_STORE_FLASH"}));
  EXPECT_EQ(get_u32_be(frames("CMD_CHECK_PASSWORD")[0].payload.data()), 4321u);
  EXPECT_EQ(frames("CMD_SET_LIGHT")[0].payload, std::vector<std::uint8_t>(43, 0)) << "all lights off first";
  EXPECT_EQ(frames("CMD_LIGHT_SAVE_LEVELS")[0].payload, (std::vector<std::uint8_t>{5, 3, 16}));
  EXPECT_TRUE(prompt.messages.empty());

  // Other models store what was typed.
  open_with(2);
  type(1337, "9");
  save();
  EXPECT_EQ(ctl<QLineEdit>(window, 1337)->text(), "9");
  EXPECT_EQ(stored()[0], 9);
}

TEST_F(SaveLevels, StoredLevelsOutsideTheRangeBlockNothingAndGoBackAsStored) {
  sim().with_model([](Model& m) { m.lights.ring_level = 4, m.lights.bottom_level = 0, m.lights.coaxial_level = 40; });
  open_with(3);
  click(window, 1190);  // homing X
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(frames("CMD_GO_HOME").size(), 1u);
  sim().clear_journal();
  save();
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(frames("CMD_LIGHT_SAVE_LEVELS")[0].payload, (std::vector<std::uint8_t>{4, 0, 40}));

  // Typed, the range holds.
  type(1340, "41");
  sim().clear_journal();
  click(window, 1344);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个 1 至 16 之间的整数。"});
  EXPECT_TRUE(store_sequence().empty());
}

TEST_F(SaveLevels, AFailedStoreIsReportedAndNotMadePermanent) {
  open_with(3);
  sim().inject(Fault::status_byte(CMD_LIGHT_SAVE_LEVELS, 0xE6));
  // The password check failing does not stop it.
  sim().inject(Fault::status_byte(movaris::protocol::CMD_CHECK_PASSWORD, 0xE6));
  sim().clear_journal();
  save();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice, (Notice{" 错误码:230", "设置失败", NoticeIcon::error}));
  EXPECT_EQ(store_sequence(),
            (std::vector<std::string>{"CMD_CHECK_PASSWORD", "CMD_SET_LIGHT", "CMD_LIGHT_SAVE_LEVELS"}));
}

TEST_F(SaveLevels, ASecondPressWhileItRunsDoesNothing) {
  open_with(3);
  sim().clear_journal();
  click(window, 1344);
  click(window, 1344);
  // Even a button enabled meanwhile starts no second store.
  ctl<QWidget>(window, 1344)->setEnabled(true);
  click(window, 1344);
  ASSERT_TRUE(wait_until([&] { return frames("CMD_STORE_FLASH").size() == 1 && enabled(window, 1344); }));
  EXPECT_EQ(frames("CMD_LIGHT_SAVE_LEVELS").size(), 1u);
}

TEST_F(SaveLevels, ABadLevelIsRefusedBeforeAnythingIsSent) {
  open_with(3);
  type(1338, "17");
  sim().clear_journal();
  click(window, 1344);
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个 1 至 16 之间的整数。"});
  EXPECT_TRUE(enabled(window, 1344));
  EXPECT_TRUE(store_sequence().empty());
}

TEST_F(SaveLevels, AWindowClosedDuringTheStoreIsLeftAlone) {
  open_with(3);
  sim().inject(Fault::status_byte(CMD_LIGHT_SAVE_LEVELS, 0xE6));
  sim().clear_journal();
  click(window, 1344);
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(window);
  // The worker finished its exchanges before the window went.
  EXPECT_EQ(frames("CMD_LIGHT_SAVE_LEVELS").size(), 1u);
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompt.messages.empty()) << "no message for a closed window";
}

}  // namespace
}  // namespace tunewright::testing
