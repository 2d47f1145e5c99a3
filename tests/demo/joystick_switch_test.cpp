// The demo's joystick switch without the window: the speeds authenticated,
// written and stored before the joystick is enabled, and what the window is
// told when the controller reports it on already or refuses to enable it.
#include <gtest/gtest.h>

#include "demo_fixture.h"
#include "movaris/sim/model.h"
#include "tunewright/demo/joystick_enable.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;

class JoystickSwitchOn : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    connect();
    sim().clear_journal();
  }
  JoystickSwitch switch_on(Controller& c) {
    return switch_joystick_on(c, 4711, JoystickSpeeds{0.5f, {40.0, 30.0, 20.0}}, [this] {
      frames_at_store = sim().journal().size();
      ++stores;
    });
  }
  std::size_t frames_at_store = 0;
  int stores = 0;
};

TEST_F(JoystickSwitchOn, WritesAndStoresTheSpeedsThenEnables) {
  const JoystickSwitch outcome = switch_on(controller);
  EXPECT_TRUE(outcome.on);
  EXPECT_EQ(outcome.enable_result, 0);
  EXPECT_EQ(stores, 1);
  const auto journal = sim().journal();
  ASSERT_EQ(frames_at_store, 7u) << "the password and six speeds before the store";
  EXPECT_EQ(journal.front().name, "CMD_CHECK_PASSWORD");
  EXPECT_EQ(journal.back().name, "CMD_JOYSTICK_ON");
}

TEST_F(JoystickSwitchOn, OnAlreadyItGoesOff) {
  sim().with_model([](Model& m) { m.status.motion_flags = 0x08; });
  const JoystickSwitch outcome = switch_on(controller);
  EXPECT_FALSE(outcome.on);
  EXPECT_FALSE(outcome.enable_result.has_value()) << "nothing to report";
  EXPECT_EQ(stores, 1) << "the speeds are stored all the same";
  EXPECT_EQ(frames("CMD_JOYSTICK_OFF").size(), 1u);
  EXPECT_TRUE(frames("CMD_JOYSTICK_ON").empty());
}

TEST_F(JoystickSwitchOn, ARefusedEnableLeavesItOffWithTheResult) {
  class Refusing : public ForwardingController {
   public:
    int enable_joystick(const double[3], const double[3]) override { return 5; }
  } refusing;
  const JoystickSwitch outcome = switch_on(refusing);
  EXPECT_FALSE(outcome.on);
  EXPECT_EQ(outcome.enable_result, 5);
}

}  // namespace
}  // namespace tunewright::testing
