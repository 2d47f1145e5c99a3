// The demo's long jobs under the long-job rule, against the simulator in
// virtual time: a burn-in half that meets a following error, the limit ahead or runs past its bound ends
// the run, the controller going away (silence, kill, restart) ends it with
// the reason on the status line and only whole records of positions read,
// and the same run works once the controller is back; the homing and moves
// the window starts end the same way, a standing error code aside.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "movaris/sim/model.h"
#include "tunewright/error_poll.h"
#include "tunewright/job_watch.h"
#include "tunewright/link_recovery.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;
using movaris::testing::Outage;
using namespace std::chrono_literals;

std::string job_end(std::string_view key, std::initializer_list<std::string_view> values) {
  return fill_in(lookup_text("Job end", key), values);
}

// The fields of a "data.txt" line, split at its tabs.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(line.substr(from, tab - from));
  fields.push_back(line.substr(from));
  return fields;
}

class DemoJobs : public DemoEngineTest {
 protected:
  BurnInRunner& runner() { return engines->runner; }
  StatusPoll& poll() { return engines->poll; }
  std::string status_of(const DemoView& view) { return view.text_of(demo_id::kStatusLine).value_or("(none)"); }
  // X, Y and Z between (1, 1, 1) and (10, 5, 2): every position a record
  // holds differs from the zeros of a failed read.
  static BurnInPlan plan(std::int32_t count) {
    BurnInPlan p;
    p.set_count = count;
    p.axis_mask = 0x7;
    p.start = {1.0, 1.0, 1.0, 0.0};
    p.end = {10.0, 5.0, 2.0, 0.0};
    return p;
  }
  BurnInStep step() {
    advance_tick();
    return runner().step(inputs.max_speeds, inputs.speed_ratio);
  }
  // Steps until the axes came to rest at the end positions and the half
  // back to the start has been sent (X from 10 to 1 at ratio x 200 mm/s).
  void start_the_half_back() {
    runner().start(plan(5));
    step();
    EXPECT_EQ(runner().phase(), 1);
    for (int n = 0; n < 1000 && runner().phase() == 1; ++n) step();
    EXPECT_EQ(runner().phase(), 0);
    recorder.calls.clear();
  }
  // Every axis decelerating.
  static std::vector<int> every_axis() { return {0, 1, 2, 3}; }
  std::vector<int> stopped_axes() {
    std::vector<int> axes;
    for (const MotionCall& call : recorder.named("stop")) {
      EXPECT_EQ(call.speed, 0.0) << "decelerating";
      axes.push_back(call.axis);
    }
    return axes;
  }
  // Each line of "data.txt" a whole record whose end half holds the end
  // positions the axes stood at (a run's first start half is wherever the
  // axes were when it began).
  void expect_only_whole_records_read() {
    for (const std::string& line : data_lines()) {
      const std::vector<std::string> fields = fields_of(line);
      ASSERT_EQ(fields.size(), 10u) << line;
      for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(std::stod(fields[6 + axis]), plan(1).end[axis], 0.01) << line;
    }
  }
};

// ---- The halves' waits.

TEST_F(DemoJobs, AFollowingErrorOfAMovingAxisEndsTheRun) {
  runner().start(plan(5));
  step();
  sim().with_model([](Model& m) { m.axes[1].scripted_bits = movaris::sim::axis_status::kFollowingError; });
  const BurnInStep ended = step();
  sim().with_model([](Model& m) { m.axes[1].scripted_bits = 0; });
  EXPECT_FALSE(runner().running());
  EXPECT_EQ(status_of(ended.view), texts.excute_error + job_end("Following error", {"Y"}));
  EXPECT_EQ(stopped_axes(), every_axis());
}

TEST_F(DemoJobs, OnlyTheLimitAheadEndsTheHalf) {
  start_the_half_back();
  ASSERT_TRUE(runner().running());
  // X travels from 10 to 1: the positive switch lies behind it.
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = movaris::sim::axis_status::kPositiveLimit; });
  step();
  EXPECT_TRUE(runner().running());
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = movaris::sim::axis_status::kNegativeLimit; });
  const BurnInStep ended = step();
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = 0; });
  EXPECT_FALSE(runner().running());
  EXPECT_EQ(status_of(ended.view), texts.excute_error + job_end("Unexpected limit", {"X"}));
}

TEST_F(DemoJobs, AnAxisThatNeverArrivesEndsTheRunAfterItsBound) {
  start_the_half_back();
  ASSERT_TRUE(runner().running());
  recorder.busy = 0x1;
  const auto sent = sim().clock().now();
  BurnInStep ended;
  for (int n = 0; n < 1000 && runner().running(); ++n) ended = step();
  const auto took = sim().clock().now() - sent;
  // 9 mm at 0.5 x 200 mm/s: 0.18 s twice over and the margin.
  const auto bound = job_bound(9.0, 100.0);
  EXPECT_GE(took, bound);
  EXPECT_LT(took, bound + 200ms);
  EXPECT_EQ(status_of(ended.view), texts.excute_error + job_end("No progress", {"X", "6"}));
  EXPECT_EQ(runner().phase(), 0) << "the half under way stays due";
}

// ---- The controller goes away and comes back.

class BurnInOutage : public DemoJobs, public ::testing::WithParamInterface<Outage> {
 protected:
  void take_controller_away() { SimulatorTest::take_controller_away(GetParam()); }
  void bring_controller_back() {
    SimulatorTest::bring_controller_back(GetParam());
    // What the main window's recovery does, and its word to the window.
    ASSERT_EQ(reinitialise(library_controller()), 0);
    poll().resume();
  }
  DemoView run_until(const std::function<bool()>& done) {
    DemoView last;
    for (int n = 0; n < 5000 && !done(); ++n) last = tick();
    return last;
  }
};

TEST_P(BurnInOutage, EndsTheRunTellsWhyAndTheSameRunWorksOnceTheControllerIsBack) {
  runner().start(plan(3));
  run_until([&] { return data_lines().size() == 1; });
  ASSERT_EQ(data_lines().size(), 1u);
  take_controller_away();
  recorder.calls.clear();
  const DemoView ended = run_until([&] { return !poll().polling_allowed(); });
  ASSERT_FALSE(poll().polling_allowed());
  EXPECT_FALSE(runner().running());
  const std::string status = status_of(ended);
  const std::string told = texts.excute_error + lookup_text("Job end", "Link lost");
  EXPECT_EQ(status.rfind(told.substr(0, told.find('%')), 0), 0u) << status;
  EXPECT_EQ(stopped_axes(), every_axis());
  expect_only_whole_records_read();
  const std::size_t records = data_lines().size();
  EXPECT_EQ(tick().texts.size(), 0u) << "polling waits for the controller";

  bring_controller_back();
  runner().start(plan(2));
  run_until([&] { return !runner().running(); });
  EXPECT_TRUE(poll().polling_allowed());
  EXPECT_EQ(runner().actual_count(), 2);
  EXPECT_EQ(data_lines().size(), records + 2);
  expect_only_whole_records_read();
}

INSTANTIATE_TEST_SUITE_P(Outages, BurnInOutage, ::testing::Values(Outage::silence, Outage::kill),
                         [](const auto& param_info) {
                           return param_info.param == Outage::silence ? "Silence" : "Restart";
                         });

// ---- The window's homing and moves.

TEST_F(DemoJobs, AStandingErrorLetsAHomingRunAndANewOneEndsIt) {
  sim().with_model([](Model& m) { m.raise_error(21); });
  tick();
  ASSERT_EQ(recorder.go_home(0, 20.0), 0);
  poll().watch_homing(0, 20.0);
  EXPECT_EQ(status_of(tick()), texts.last_err_code + "21") << "the error that stood before the homing";
  EXPECT_TRUE(poll().motions_watched());
  EXPECT_TRUE(recorder.named("stop").empty());

  sim().with_model([](Model& m) { m.raise_error(40); });
  EXPECT_EQ(status_of(tick()), texts.excute_error + job_end("Controller error", {error_text(40)}));
  EXPECT_FALSE(poll().motions_watched());
  EXPECT_EQ(stopped_axes(), every_axis());
  EXPECT_EQ(status_of(tick()), texts.excute_error + job_end("Controller error", {error_text(40)}))
      << "the line stands while the error does";
}

TEST_F(DemoJobs, AMoveThatArrivesEndsQuietly) {
  tick();
  ASSERT_EQ(recorder.single_move_to(1, 100.0, 20.0), 0);
  poll().watch_motion(0x2, {0.0, 20.0, 0.0, 0.0}, 100.0);
  for (int n = 0; n < 100 && poll().motions_watched(); ++n) tick();
  EXPECT_FALSE(poll().motions_watched());
  EXPECT_TRUE(recorder.named("stop").empty());
}

TEST_F(DemoJobs, AMoveThatNeverArrivesIsStoppedAfterTwiceItsTravelOverItsSpeed) {
  tick();
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(library_controller().get_scale(&x, &y, &z), 0);
  recorder.busy = 0x4;
  ASSERT_EQ(recorder.single_move_to(2, 50.0, z + 25.0), 0);
  const auto started = sim().clock().now();
  poll().watch_motion(0x4, {0.0, 0.0, z + 25.0, 0.0}, 50.0);
  DemoView last;
  for (int n = 0; n < 1000 && poll().motions_watched(); ++n) last = tick();
  const auto took = sim().clock().now() - started;
  EXPECT_GE(took, job_bound(25.0, 50.0));
  EXPECT_LT(took, job_bound(25.0, 50.0) + 200ms);
  EXPECT_EQ(status_of(last), texts.excute_error + job_end("No progress", {"Z", "6"}));
  EXPECT_EQ(stopped_axes(), every_axis());
}

TEST_F(DemoJobs, AMoveCaughtByALostLinkIsToldAndThePollWaitsForTheController) {
  tick();
  ASSERT_EQ(recorder.single_move_to(0, 100.0, 50.0), 0);
  poll().watch_motion(0x1, {50.0, 0.0, 0.0, 0.0}, 100.0);
  kill_controller();
  const DemoView lost = tick();
  EXPECT_FALSE(poll().polling_allowed());
  const std::string status = status_of(lost);
  const std::string told = texts.excute_error + lookup_text("Job end", "Link lost");
  EXPECT_EQ(status.rfind(told.substr(0, told.find('%')), 0), 0u) << status;
  EXPECT_NE(status.find("=movaris_get_axis_status"), std::string::npos) << status;
  EXPECT_FALSE(poll().motions_watched());

  restart_controller();
  sim().clock().advance(movaris::testing::kTestBootTime * 2);
  ASSERT_EQ(reinitialise(library_controller()), 0);
  poll().resume();
  const DemoView back = tick();
  EXPECT_TRUE(poll().polling_allowed());
  EXPECT_TRUE(back.text_of(demo_id::kPositions[0]).has_value()) << "live values again";
}

}  // namespace
}  // namespace tunewright::testing
