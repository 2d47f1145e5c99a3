// The demo's joystick switch without the window: the speeds authenticated,
// written and stored before the joystick is enabled, what the window is told
// when the controller reports it on already, refuses to enable it or fails a
// write or the store, and which speeds go back as stored.
#include <gtest/gtest.h>

#include <bit>

#include "demo_fixture.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/fault.h"
#include "movaris/sim/model.h"
#include "tunewright/demo/joystick_enable.h"
#include "tunewright/demo/motion_actions.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;

// Connects and clears the journal, so each journal and frame count starts with the switch's own
// frames.
class JoystickSwitchOn : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    connect();
    sim().clear_journal();
  }
  // Typed ratio 0.5 and three typed high speeds over empty stored speeds; the store callback notes
  // how many frames were sent before it ran, counts its calls, then runs the real flash save on
  // the fast clock.
  JoystickSwitch switch_on(Controller& c) {
    TypedJoystickSpeeds typed{0.5, {40.0, 30.0, 20.0}};
    return switch_joystick_on(c, 4711, joystick_speeds({}, typed), [this] {
      frames_at_store = sim().journal().size();
      ++stores;
      return flash_save_thread(controller, fast_clock);
    });
  }
  // Journal length at the moment the store began; it shows which frames went before the store.
  std::size_t frames_at_store = 0;
  int stores = 0;
};

TEST_F(JoystickSwitchOn, WritesAndStoresTheSpeedsThenEnables) {
  const JoystickSwitch outcome = switch_on(controller);
  EXPECT_TRUE(outcome.on);
  EXPECT_EQ(outcome.enable_result, 0);
  EXPECT_EQ(stores, 1);
  const auto journal = sim().journal();
  // Seven means one password check plus three high and three low speeds, all before the store.
  ASSERT_EQ(frames_at_store, 7u) << "the password and six speeds before the store";
  EXPECT_EQ(journal.front().name, "CMD_CHECK_PASSWORD");
  EXPECT_EQ(journal.back().name, "CMD_JOYSTICK_ON");
}

TEST_F(JoystickSwitchOn, OnAlreadyItGoesOff) {
  // With motion flag 0x08 set, the controller reports the joystick on, so the switch sends
  // CMD_JOYSTICK_OFF and never CMD_JOYSTICK_ON.
  sim().with_model([](Model& m) { m.status.motion_flags = 0x08; });
  const JoystickSwitch outcome = switch_on(controller);
  EXPECT_FALSE(outcome.on);
  EXPECT_FALSE(outcome.enable_result.has_value()) << "nothing to report";
  EXPECT_EQ(stores, 1) << "the speeds are stored all the same";
  EXPECT_EQ(frames("CMD_JOYSTICK_OFF").size(), 1u);
  EXPECT_TRUE(frames("CMD_JOYSTICK_ON").empty());
}

TEST_F(JoystickSwitchOn, ARefusedEnableLeavesItOffWithTheResult) {
  // Forwards every call to the library controller except enable_joystick, which answers 5 without
  // contacting the simulator.
  class Refusing : public ForwardingController {
   public:
    using ForwardingController::ForwardingController;
    int enable_joystick(const double[3], const double[3]) override { return 5; }
  } refusing{library_controller()};
  const JoystickSwitch outcome = switch_on(refusing);
  EXPECT_FALSE(outcome.on);
  EXPECT_EQ(outcome.enable_result, 5);
}

TEST_F(JoystickSwitchOn, AFailedWriteOrStoreComesBackAndTheJoystickStillSwitches) {
  // The first parameter write answers result 6 once; every store answers status 0x11.
  sim().inject(movaris::sim::Fault::result_byte(movaris::protocol::CMD_WRITE_PARAM, 6).once());
  sim().inject(movaris::sim::Fault::status_byte(movaris::protocol::CMD_STORE_FLASH, 0x11));
  const JoystickSwitch outcome = switch_on(controller);
  EXPECT_EQ(outcome.writes.failures(),
            (std::vector<WriteFailure>{{WriteStep::param_write, 129, 6}, {WriteStep::store_flash, 0, 0x11}}));
  EXPECT_EQ(frames("CMD_WRITE_PARAM").size(), 8u) << "the six speeds and the date stamp still go";
  EXPECT_TRUE(outcome.on);
}

// bit_cast compares speeds by their exact IEEE words as stored in the parameters.
float as_float(std::uint32_t word) { return std::bit_cast<float>(word); }
std::uint32_t word_of(float value) { return std::bit_cast<std::uint32_t>(value); }

// High 12000, -3, 40; low 1200, 7, 400 (ratio 0.1 on X).
const std::array<std::uint32_t, 3> kHigh{word_of(12000.0f), word_of(-3.0f), word_of(40.0f)};
const std::array<std::uint32_t, 3> kLow{word_of(1200.0f), word_of(7.0f), word_of(400.0f)};
// Every high and low word is present and no read failed.
StoredJoystickSpeeds stored_speeds() {
  StoredJoystickSpeeds stored;
  for (std::size_t a = 0; a < 3; ++a) {
    stored.high[a] = kHigh[a];
    stored.low[a] = kLow[a];
  }
  return stored;
}

TEST(JoystickSpeedChoice, WhatWasNotTypedGoesBackAsStored) {
  const StoredJoystickSpeeds stored = stored_speeds();
  // The stored ratio is X's low over X's high: 1200 / 12000 = 0.1.
  EXPECT_DOUBLE_EQ(stored_joystick_ratio(stored).value(), 0.1);
  EXPECT_TRUE(unread_joystick_speeds(stored, {}).empty());
  // With nothing typed, the stored words pass through bit for bit.
  const JoystickSpeeds untouched = joystick_speeds(stored, {});
  EXPECT_EQ(untouched.high_word, kHigh);
  EXPECT_EQ(untouched.low_word, kLow);
  EXPECT_EQ(untouched.high[1], -3.0);
  EXPECT_EQ(untouched.low[2], 400.0);

  // A high speed typed: its low speed follows the stored ratio.
  const JoystickSpeeds high_typed = joystick_speeds(stored, {std::nullopt, {std::nullopt, 100.0, std::nullopt}});
  EXPECT_EQ(high_typed.high_word[1], word_of(100.0f));
  // Y's high of 100 times the stored ratio 0.1 gives Y's low, computed as a float.
  EXPECT_EQ(as_float(high_typed.low_word[1]), 0.1f * 100.0f);
  EXPECT_EQ(high_typed.low_word[0], kLow[0]);
  EXPECT_EQ(high_typed.low_word[2], kLow[2]);

  // The ratio typed: every low speed follows it.
  const JoystickSpeeds ratio_typed = joystick_speeds(stored, {0.5, {}});
  EXPECT_EQ(ratio_typed.high_word, kHigh);
  // Each stored high times 0.5: 12000 → 6000, −3 → −1.5, 40 → 20.
  EXPECT_EQ(as_float(ratio_typed.low_word[0]), 6000.0f);
  EXPECT_EQ(as_float(ratio_typed.low_word[1]), -1.5f);
  EXPECT_DOUBLE_EQ(ratio_typed.low[2], 20.0);

  // No high speed on X: no ratio to keep.
  StoredJoystickSpeeds no_x = stored;
  no_x.high[0] = word_of(0.0f);
  // A zero X high gives a ratio of 0 rather than none, so a typed Y high then gets a low of 0.
  EXPECT_EQ(stored_joystick_ratio(no_x), 0.0);
  no_x.high[0].reset();
  EXPECT_FALSE(stored_joystick_ratio(no_x)) << "not read: no ratio at all";
  EXPECT_EQ(as_float(joystick_speeds(no_x, {std::nullopt, {std::nullopt, 100.0, std::nullopt}}).low_word[1]), 0.0f);
}

// Which unread speeds a switch would need, by what was typed.
TEST(JoystickSpeedChoice, OnlySpeedsThatWouldGoBackAsReadMustHaveBeenRead) {
  // Y's high (229) and Z's low (330) are unread; the failed list names them.
  StoredJoystickSpeeds stored = stored_speeds();
  stored.high[1].reset();
  stored.low[2].reset();
  stored.failed.add(UnreadParam{229, 228});
  stored.failed.add(UnreadParam{330, 228});
  struct Case {
    const char* name;
    TypedJoystickSpeeds typed;
    std::vector<int> needed;
  };
  // Nothing typed needs both. A typed Y high replaces 229. A typed ratio recomputes every low, so
  // 330 is not needed but 229 still is. Typed highs use the stored ratio, whose X words were read,
  // so nothing is needed.
  const Case cases[] = {
      {"NothingTyped", {}, {229, 330}},
      {"YHighTyped", {std::nullopt, {std::nullopt, 5.0, std::nullopt}}, {330}},
      {"RatioTyped", {0.5, {}}, {229}},
      {"AllHighsTyped", {std::nullopt, {1.0, 2.0, 3.0}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(unread_joystick_speeds(stored, c.typed).numbers(), c.needed) << c.name;

  // The ratio read comes from X: without its low speed a typed high speed
  // cannot be written.
  StoredJoystickSpeeds no_ratio = stored_speeds();
  no_ratio.low[0].reset();
  // Without X's low, the stored ratio is missing, so a typed high needs 130 as well.
  no_ratio.failed.add(UnreadParam{130, 228});
  EXPECT_EQ(unread_joystick_speeds(no_ratio, {std::nullopt, {std::nullopt, 5.0, std::nullopt}}).numbers(),
            std::vector<int>{130});
}

class JoystickSpeedsRead : public DemoTest {};

TEST_F(JoystickSpeedsRead, ARefusedReadLeavesItsSpeedMissing) {
  connect();
  sim().with_model([](Model& m) {
    // Y's high is set in the working parameters, and the low on X and the high on Z are refused.
    m.parameters.working()[229] = word_of(80.0f);
    m.parameters.unreadable = {130, 329};
  });
  const StoredJoystickSpeeds stored = read_joystick_speeds(*theApp.controller);
  EXPECT_EQ(stored.failed.numbers(), (std::vector<int>{130, 329}));
  EXPECT_FALSE(stored.low[0]);
  EXPECT_FALSE(stored.high[2]);
  EXPECT_EQ(stored.high[1], word_of(80.0f));
  // complete() is false while any speed is missing.
  EXPECT_FALSE(stored.complete());

  UnreadParams failed;
  sim().with_model([](Model& m) { m.parameters.unreadable = {49}; });
  // The refused read of 49 is added to the caller's list, and the units fall back to pulses.
  const UUnits units = read_u_units(*theApp.controller, &failed);
  EXPECT_EQ(failed.numbers(), std::vector<int>{49});
  EXPECT_TRUE(units.in_pulses()) << "shown in pulses, named as not read";
}

}  // namespace
}  // namespace tunewright::testing
