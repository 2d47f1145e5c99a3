// The burn-in runner against the simulator in virtual time: whole cycles and
// their "data.txt" records, the dwell in poll ticks, a failed move that is
// tried again, ending and resuming a run.
#include "demo_fixture.h"
#include "movaris/sim/model.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;

constexpr char kTime[] = "2024-03-04 00:00:00";

class BurnIn : public DemoEngineTest {
 protected:
  BurnInRunner& runner() { return engines->runner; }
  // X, Y and Z between the origin and (10, 5, 2).
  static BurnInPlan plan(std::int32_t count, std::int32_t dwell_ms) {
    BurnInPlan p;
    p.set_count = count;
    p.dwell_ms = dwell_ms;
    p.axis_mask = 0x7;
    p.start = {0.0, 0.0, 0.0, 0.0};
    p.end = {10.0, 5.0, 2.0, 0.0};
    return p;
  }
  BurnInStep step() {
    advance_tick();
    return runner().step(inputs.max_speeds, inputs.speed_ratio);
  }
  bool at_rest() {
    return sim().with_model([](Model& m) { return m.all_at_rest(); });
  }
  // Steps until the runner has moved on to the other half or stopped.
  int steps_until_phase_changes() {
    const int phase = runner().phase();
    for (int n = 1; n < 1000; ++n) {
      step();
      if (runner().phase() != phase || !runner().running()) return n;
    }
    ADD_FAILURE() << "the half never changed";
    return -1;
  }
  std::vector<MotionCall> moves() { return recorder.named("single_move_to"); }
};

TEST_F(BurnIn, RunsItsCyclesAndWritesOneWholeRecordPerCycle) {
  runner().start(plan(3, 0));
  BurnInStep first = step();
  EXPECT_EQ(runner().phase(), 1) << "the first run after start-up begins at once";
  EXPECT_EQ(first.view.text_of(demo_id::kStatusLine), texts.report(0, "movaris_single_move_to"));
  ASSERT_EQ(moves().size(), 3u);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(moves()[axis].axis, axis);
    EXPECT_DOUBLE_EQ(moves()[axis].speed, 0.5 * inputs.max_speeds[axis]) << "ratio x maximum speed";
    EXPECT_DOUBLE_EQ(moves()[axis].targets[0], plan(3, 0).end[axis]);
  }
  EXPECT_EQ(data_text(), "") << "no half record in the file";

  BurnInStep last;
  for (int n = 0; n < 1000 && runner().running(); ++n) last = step();
  ASSERT_FALSE(runner().running());
  const std::string record = std::string("\t start:\t0.0000\t0.0000\t0.0000\t end:\t10.0000\t5.0000\t2.0000\t") + kTime;
  EXPECT_EQ(data_text(), "0" + record + "\r\n1" + record + "\r\n2" + record + "\r\n");
  EXPECT_EQ(runner().actual_count(), 3);
  EXPECT_EQ(runner().phase(), 0);
  EXPECT_EQ(runner().dwell_ticks(), 8);
  EXPECT_EQ(last.view.enabled_of(demo_id::kBurnInStart), true);
  EXPECT_EQ(last.view.text_of(demo_id::kActualCount), "3");
  EXPECT_EQ(moves().size(), 18u) << "three axes, two halves, three cycles";
}

TEST_F(BurnIn, DwellIsCountedInWholePollTicks) {
  const std::pair<std::int32_t, int> cases[] = {{0, 0}, {79, 0}, {500, 6}, {10000, 125}};
  for (const auto& [dwell_ms, ticks] : cases) {
    SCOPED_TRACE(dwell_ms);
    EXPECT_EQ(dwell_ticks_of(dwell_ms), ticks);
    fresh_engines();
    runner().start(plan(2, dwell_ms));
    step();
    ASSERT_EQ(runner().phase(), 1);
    EXPECT_EQ(runner().dwell_ticks(), ticks);
    // The next half starts on the step after the dwell, once the axes rest.
    int resting_steps = 0;
    for (int n = 0; n < 1000 && runner().phase() == 1; ++n) {
      advance_tick();
      if (at_rest()) ++resting_steps;
      runner().step(inputs.max_speeds, inputs.speed_ratio);
    }
    EXPECT_EQ(resting_steps, ticks + 1);
  }
}

TEST_F(BurnIn, ASetCountOfZeroEndsOnTheFirstStep) {
  runner().start(plan(0, 500));
  const BurnInStep only = step();
  EXPECT_FALSE(runner().running());
  EXPECT_EQ(only.view.text_of(demo_id::kActualCount), "0");
  EXPECT_EQ(only.view.enabled_of(demo_id::kBurnInStart), true);
  EXPECT_TRUE(moves().empty());
  EXPECT_EQ(data_text(), "");
}

TEST_F(BurnIn, AFailedMoveOfYKeepsTheHalfAndIsTriedAgain) {
  const std::string failure = texts.report(31, "movaris_single_move_to(1,10000,End_pos[1]);");
  for (const int failing_phase : {0, 1}) {
    SCOPED_TRACE(failing_phase);
    fresh_engines();
    runner().start(plan(1, 0));
    if (failing_phase == 1) steps_until_phase_changes();
    while (!at_rest()) advance_tick();

    recorder.calls.clear();
    recorder.fail[{"single_move_to", 1}] = 31;
    const BurnInStep failed = step();
    recorder.fail.clear();
    EXPECT_EQ(failed.view.text_of(demo_id::kStatusLine), failure);
    EXPECT_EQ(runner().phase(), failing_phase) << "the half is due again";
    EXPECT_TRUE(runner().running());
    ASSERT_EQ(moves().size(), 2u) << "X moved, Y failed, Z not tried";
    EXPECT_EQ(moves()[0].axis, 0);
    EXPECT_EQ(moves()[1].axis, 1);

    for (int n = 0; n < 1000 && runner().running(); ++n) step();
    const auto lines = data_lines();
    ASSERT_EQ(lines.size(), 1u) << data_text();
    EXPECT_TRUE(lines[0].starts_with("0\t start:\t")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(kTime)) << lines[0];
    EXPECT_EQ(runner().actual_count(), 1);
  }
}

TEST_F(BurnIn, AStoppedRunResumesWithTheHalfThatWasDue) {
  runner().start(plan(5, 0));
  step();
  ASSERT_EQ(runner().phase(), 1);
  runner().complete();
  EXPECT_FALSE(runner().running());
  EXPECT_EQ(runner().actual_count(), 5);

  runner().start(plan(1, 0));
  EXPECT_EQ(runner().actual_count(), 0);
  recorder.calls.clear();
  steps_until_phase_changes();
  ASSERT_FALSE(moves().empty());
  EXPECT_DOUBLE_EQ(moves().front().targets[0], 0.0) << "back to the start positions first";
  for (int n = 0; n < 1000 && runner().running(); ++n) step();
  ASSERT_EQ(data_lines().size(), 1u);
  EXPECT_TRUE(data_lines()[0].starts_with("0\t start:\t0.0000\t0.0000\t0.0000\t end:\t10.0000")) << data_lines()[0];
}

TEST_F(BurnIn, AFailedMotionReadReportsAndStopsPolling) {
  runner().start(plan(1, 0));
  recorder.fail[{"movaris_get_motion_status", -1}] = 31;
  const BurnInStep failed = step();
  EXPECT_TRUE(failed.read_failed);
  EXPECT_EQ(failed.view.text_of(demo_id::kStatusLine), texts.report(31, "movaris_get_motion_status"));
  EXPECT_TRUE(moves().empty());
}

TEST_F(BurnIn, OnlySelectedAxesThatTravelAreMoved) {
  const AxisValues start{0.0, 3.0, 0.0, 0.0};
  const AxisValues end{5.0, 3.0, 1.0, 7.0};
  EXPECT_EQ(burn_in_axis_mask({true, true, true, false}, start, end), 0x5u) << "Y stays: start equals end";
  EXPECT_EQ(burn_in_axis_mask({false, true, false, true}, start, end), 0x8u);
  EXPECT_EQ(burn_in_axis_mask({false, false, false, false}, start, end), 0x0u);
}

}  // namespace
}  // namespace tunewright::testing
