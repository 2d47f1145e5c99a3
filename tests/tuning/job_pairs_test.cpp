// One motion job per axis, with the real jobs against the simulator: for
// every pair of the burn-in, the auto-diagnosis, the ramp test, the demo's
// homing and moves, jogging and the joystick calibration, the second job on
// an axis the first holds is refused at once, sends nothing and names the
// first; on another axis it runs; once the first has ended the axis is free.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diagnosis_fixture.h"
#include "ramp_fixture.h"
#include "tunewright/axis_claims.h"
#include "tunewright/axis_stops.h"
#include "tunewright/demo/burn_in.h"
#include "tunewright/demo/demo_texts.h"
#include "tunewright/demo/jog.h"
#include "tunewright/demo/joystick_calibration.h"
#include "tunewright/demo/motion_actions.h"
#include "tunewright/tuning/ramp_monitor.h"

namespace tunewright::testing {
namespace {

struct JobKind {
  const char* name;
  MotionJob job;
  std::vector<int> axes;  // the axes it can run on, first the one the pairs share
  unsigned claims(int axis) const { return job == MotionJob::joystick_calibration ? 0x7u : axis_bit(axis); }
};

const std::vector<JobKind>& kinds() {
  static const std::vector<JobKind> list{
      {"BurnIn", MotionJob::burn_in, {0, 1, 2, 3}},          {"Diagnosis", MotionJob::diagnosis, {0, 3}},
      {"RampTest", MotionJob::ramp_test, {0, 1, 2}},         {"Homing", MotionJob::demo_homing, {0, 1, 2, 3}},
      {"Move", MotionJob::demo_move, {0, 1, 2, 3}},          {"Jogging", MotionJob::jogging, {0, 1, 2, 3}},
      {"Calibration", MotionJob::joystick_calibration, {0}},
  };
  return list;
}

// The slow positive jog button of each axis.
constexpr int kSlowPositiveJog[] = {7, 3, -1, 11};

struct Pair {
  std::size_t first;
  std::size_t second;
};

class JobPairs : public DiagnosisTest, public ::testing::WithParamInterface<Pair> {
 protected:
  // A job of each kind, as its window holds it.
  struct Jobs {
    explicit Jobs(Controller& controller, Clock& clock, RampView& view)
        : texts(DemoTexts::load()), burn_in(controller, clock, data, texts), ramp(controller, clock, view, "PID") {}
    std::ostringstream data;
    DemoTexts texts;
    BurnInRunner burn_in;
    RampMonitor ramp;
    JoystickCalibration calibration;
    MotionClaim demo_motion;
    MotionClaim jog;
  };

  void SetUp() override {
    DiagnosisTest::SetUp();
    jobs.emplace(controller, *sim_clock, view);
  }
  void TearDown() override {
    jobs.reset();
    DiagnosisTest::TearDown();
  }

  // Starts a job of the kind on axis: the refusal, or nothing when it runs.
  std::optional<ClaimRefusal> start_job(const JobKind& kind, int axis) {
    Jobs& j = *jobs;
    // The page's values of the axis, as the engineer chose it.
    if (kind.job == MotionJob::diagnosis) select(axis);
    job_from = sim().frames_received();
    switch (kind.job) {
      case MotionJob::burn_in: {
        BurnInPlan plan;
        plan.set_count = 3;
        plan.axis_mask = axis_bit(axis);
        plan.end = {10.0, 10.0, 10.0, 10.0};
        return j.burn_in.start(plan);
      }
      case MotionJob::diagnosis: {
        const std::size_t boxes_before = prompt.messages.size();
        start();
        if (session->running()) return std::nullopt;
        // The refusal is a box; what it names is the registry's holder.
        const std::optional<MotionJob> holder = axis_claims().holder(axis);
        EXPECT_TRUE(holder);
        EXPECT_EQ(prompt.messages.size(), boxes_before + 1);
        const ClaimRefusal refusal{holder.value_or(MotionJob::diagnosis), axis};
        EXPECT_EQ(prompt.messages.back().notice,
                  (Notice{claim_refusal_text(refusal), text("Annotate "), NoticeIcon::error}));
        return refusal;
      }
      case MotionJob::ramp_test: {
        j.ramp.set_selection({axis, 0, 2, "10", "0"});
        const RampStartOutcome outcome = j.ramp.start({10.0f, 5.0f, 30.0f});
        if (outcome.end == RampStartEnd::started) return std::nullopt;
        EXPECT_EQ(outcome.end, RampStartEnd::refused);
        const std::optional<MotionJob> holder = axis_claims().holder(axis);
        EXPECT_TRUE(outcome.notice && holder);
        const ClaimRefusal refusal{holder.value_or(MotionJob::ramp_test), axis};
        EXPECT_EQ(outcome.notice.value_or(Notice{}), (Notice{claim_refusal_text(refusal), "PID", NoticeIcon::error}));
        return refusal;
      }
      case MotionJob::demo_homing:
      case MotionJob::demo_move: {
        MotionStart motion = kind.job == MotionJob::demo_homing ? start_homing(controller, axis, 10.0)
                                                                : start_point_move(controller, axis, 10.0, 5.0);
        if (motion.refused) return motion.refused;
        EXPECT_EQ(motion.calls.size(), 1u);
        j.demo_motion = std::move(motion.claim);
        return std::nullopt;
      }
      case MotionJob::jogging: {
        ClaimOutcome pressed = jog_press(controller, kSlowPositiveJog[axis], JogSpeeds{});
        j.jog = std::move(pressed.claim);
        return pressed.refused;
      }
      case MotionJob::joystick_calibration:
        return j.calibration.start();
    }
    return std::nullopt;
  }

  // Ends the job the way its window ends it.
  void end_job(const JobKind& kind) {
    Jobs& j = *jobs;
    switch (kind.job) {
      case MotionJob::burn_in:
        j.burn_in.complete();
        break;
      case MotionJob::diagnosis:
        session->on_stop_diagnosis();
        break;
      case MotionJob::ramp_test:
        j.ramp.stop();
        break;
      case MotionJob::demo_homing:
      case MotionJob::demo_move:
        stop_every_axis(controller, 0);
        j.demo_motion.release();
        break;
      case MotionJob::jogging:
        jog_release(controller);
        j.jog.release();
        break;
      case MotionJob::joystick_calibration:
        j.calibration.abort();
        break;
    }
  }

  RecordingView view;
  std::optional<Jobs> jobs;
  // Frames received when the job last started (after the test's own reads).
  std::size_t job_from = 0;
};

TEST_P(JobPairs, TheSecondJobOnAHeldAxisIsRefusedAndOnAnotherOneRuns) {
  const JobKind& first = kinds()[GetParam().first];
  const JobKind& second = kinds()[GetParam().second];
  const int shared = first.axes.front();
  ASSERT_EQ(start_job(first, shared), std::nullopt);

  const std::optional<ClaimRefusal> refused = start_job(second, second.axes.front());
  ASSERT_TRUE(refused) << "both on X";
  EXPECT_EQ(refused->holder, first.job);
  EXPECT_EQ(refused->axis, shared);
  EXPECT_EQ(sim().frames_received(), job_from) << "a refused job sends nothing";
  end_job(first);

  // Another axis: the first job where the second's claim does not reach.
  std::optional<std::pair<int, int>> apart;
  for (const int a : first.axes)
    for (const int b : second.axes)
      if (!apart && (first.claims(a) & second.claims(b)) == 0) apart.emplace(a, b);
  if (apart) {
    ASSERT_EQ(start_job(first, apart->first), std::nullopt);
    EXPECT_EQ(start_job(second, apart->second), std::nullopt) << "on another axis";
    end_job(second);
    end_job(first);
  }

  // Every way out frees the axis: the second job runs on X now.
  EXPECT_EQ(start_job(second, second.axes.front()), std::nullopt);
  end_job(second);
  for (int axis = 0; axis < 4; ++axis) EXPECT_FALSE(axis_claims().holder(axis)) << axis;
}

std::vector<Pair> every_pair() {
  std::vector<Pair> pairs;
  for (std::size_t a = 0; a < kinds().size(); ++a)
    for (std::size_t b = 0; b < kinds().size(); ++b)
      if (a != b) pairs.push_back({a, b});
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(OnOneAxis, JobPairs, ::testing::ValuesIn(every_pair()), [](const auto& param_info) {
  return std::string(kinds()[param_info.param.first].name) + "Then" + kinds()[param_info.param.second].name;
});

}  // namespace
}  // namespace tunewright::testing
