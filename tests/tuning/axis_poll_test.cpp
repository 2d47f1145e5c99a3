// The axis set-up page's poll without the page: what a tick reads and gives
// the page, the last error only when the controller flags one, no command
// count in loop mode 2, the status words for the limit mask, and a lost
// link that ends the reads of the tick.
#include <gtest/gtest.h>

#include "movaris/sim/model.h"
#include "tunewright/tuning/axis_poll.h"
#include "tuning_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;

class AxisPollTest : public TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    script_machine();
    sim().clear_journal();
  }
  std::size_t reads(std::string_view name) { return frames(name).size(); }
};

TEST_F(AxisPollTest, ReadsTheSelectedAxisAndKeepsTheStatusOfAll) {
  sim().with_model([](Model& m) {
    m.place(0, 12.5);
    m.axes[2].scripted_bits = 0x40;
  });
  const AxisPollView view = poll_axis(controller, 0, 0);
  EXPECT_FALSE(view.link_lost);
  ASSERT_TRUE(view.scale_position.has_value());
  std::array<double, 3> scale{};
  controller.get_scale(&scale[0], &scale[1], &scale[2]);
  EXPECT_EQ(*view.scale_position, scale[0]);
  std::array<int, 4> pulses{};
  controller.get_pulse_count(pulses.data());
  EXPECT_EQ(view.command_count, pulses[0]);
  EXPECT_FALSE(view.last_error.has_value());
  EXPECT_EQ(reads("CMD_READ_LAST_ERROR"), 0u) << "no error flagged, none read";
  EXPECT_FALSE(view.limit_active);
  EXPECT_NE(view.axis_status[2] & 0x40, 0) << "Z's negative limit, for the mask of another selection";

  EXPECT_TRUE(poll_axis(controller, 2, 0).limit_active);
}

TEST_F(AxisPollTest, AFlaggedErrorIsReadAndGiven) {
  sim().with_model([](Model& m) { m.status.last_error = 31; });
  const AxisPollView view = poll_axis(controller, 1, 1);
  EXPECT_EQ(view.last_error, 31);
  EXPECT_EQ(reads("CMD_READ_LAST_ERROR"), 1u);
}

TEST_F(AxisPollTest, LoopModeTwoReadsNoCommandCountAndUHasNoScale) {
  const AxisPollView view = poll_axis(controller, 3, 2);
  EXPECT_EQ(view.scale_position, 0.0);
  EXPECT_FALSE(view.command_count.has_value());
  EXPECT_EQ(reads("CMD_READ_PULSE_COUNT"), 0u);
}

TEST_F(AxisPollTest, ALostLinkEndsTheTicksReads) {
  class FailingStatus : public ForwardingController {
   public:
    using ForwardingController::ForwardingController;
    int get_axis_status(int status[4]) override {
      status[0] = 0x20;
      return 31;
    }
  } failing{library_controller()};
  const AxisPollView view = poll_axis(failing, 0, 0);
  EXPECT_TRUE(view.link_lost);
  EXPECT_FALSE(view.scale_position.has_value());
  EXPECT_FALSE(view.command_count.has_value());
  EXPECT_TRUE(view.limit_active) << "what the failed read left still clears the mask";
  EXPECT_EQ(sim().journal().size(), 0u) << "nothing else was sent";
}

}  // namespace
}  // namespace tunewright::testing
