// The burn-in runner against the simulator in virtual time: whole cycles and
// their "data.txt" records, the dwell in poll ticks, a failed move that is
// tried again, ending and resuming a run, and failed reads that end it.
#include <optional>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/frame.h"
#include "movaris/sim/model.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright::testing {
namespace {

// Tests BurnInRunner against the demo fixture's simulator: each step advances one poll tick and
// then steps the runner with the inputs' maximum speeds and speed ratio, the recorder logs each
// motion library call and can make chosen ones fail, and "data.txt" is read back and parsed line
// by line into records. A test starts the runner with a plan, steps it until it stops, and checks
// its phase, counts, moves and status line along the way. kTime is the time text each record is
// expected to carry.
constexpr char kTime[] = "2024-03-04 00:00:00";

// A "data.txt" record: count, start half, end half, time.
struct Record {
  int count = -1;
  std::array<double, 3> start{}, end{};
  std::string time;
};

// Positions with four decimals, fields and labels as the file has them;
// nothing when the line is not a whole record.
std::optional<Record> parse_record(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  // Splits at each tab; the text after the last tab is pushed afterwards as the tenth field, the
  // time.
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(line.substr(from, tab - from));
  fields.push_back(line.substr(from));
  // A whole record has ten fields: count, " start:", three positions, " end:", three positions and
  // the time.
  if (fields.size() != 10 || fields[1] != " start:" || fields[5] != " end:") return std::nullopt;
  Record record;
  record.count = std::stoi(fields[0]);
  for (int i = 0; i < 3; ++i) {
    for (const std::string* number : {&fields[2 + i], &fields[6 + i]})
      if (number->size() < 6 || number->find('.') != number->size() - 5) return std::nullopt;
    record.start[i] = std::stod(fields[2 + i]);
    record.end[i] = std::stod(fields[6 + i]);
  }
  record.time = fields[9];
  return record;
}

// Where a servo comes to rest: within its in-position window.
constexpr double kSettled = 0.0025;

class BurnIn : public DemoEngineTest {
 protected:
  BurnInRunner& runner() { return engines->runner; }
  // X, Y and Z between the origin and (10, 5, 2).
  static BurnInPlan plan(std::int32_t count, std::int32_t dwell_ms) {
    BurnInPlan p;
    p.set_count = count;
    p.dwell_ms = dwell_ms;
    // Bits 0 to 2 select X, Y and Z; the fourth axis stays at 0 in both halves.
    p.axis_mask = 0x7;
    p.start = {0.0, 0.0, 0.0, 0.0};
    p.end = {10.0, 5.0, 2.0, 0.0};
    return p;
  }
  BurnInStep step() {
    // Each step first moves virtual time on by one poll tick, so each runner step sees the axes
    // one tick further on.
    advance_tick();
    return runner().step(inputs.max_speeds, inputs.speed_ratio);
  }
  // Whether the runner's own status read of its last step found X, Y and Z
  // at rest (the first axis-status read of the step).
  bool step_found_rest() {
    // Only the first status frame counts, since the loop returns after checking it; a step without
    // one counts as not at rest. Callers clear the journal before the step, so the frame is from
    // that step.
    for (const auto& entry : frames("CMD_READ_AXIS_STATUS")) {
      const std::uint8_t* words = entry.reply->data() + movaris::protocol::kReplyPayload;
      for (int axis = 0; axis < 3; ++axis)
        if ((movaris::protocol::get_u16_le(words + 2 * axis) & 0x400) == 0) return false;
      return true;
    }
    return false;
  }
  // Steps until the runner has moved on to the other half or stopped.
  int steps_until_phase_changes() {
    const int phase = runner().phase();
    // Gives the number of steps taken, or -1 after 999 steps with no change.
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
  // The first step has issued a half and the file is still empty: records are written per whole
  // cycle.
  EXPECT_EQ(data_text(), "") << "no half record in the file";

  BurnInStep last;
  // Bounded at 1000 steps, so a runner that does not stop fails the next assertion instead of
  // hanging.
  for (int n = 0; n < 1000 && runner().running(); ++n) last = step();
  ASSERT_FALSE(runner().running());
  const std::string text = data_text();
  EXPECT_TRUE(text.ends_with("\r\n"));
  const auto lines = data_lines();
  ASSERT_EQ(lines.size(), 3u) << text;
  for (int cycle = 0; cycle < 3; ++cycle) {
    const auto record = parse_record(lines[cycle]);
    ASSERT_TRUE(record) << lines[cycle];
    EXPECT_EQ(record->count, cycle);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(record->start[axis], plan(3, 0).start[axis], kSettled) << lines[cycle];
      EXPECT_NEAR(record->end[axis], plan(3, 0).end[axis], kSettled) << lines[cycle];
    }
    EXPECT_EQ(record->time, kTime);
  }
  EXPECT_EQ(runner().actual_count(), 3);
  EXPECT_EQ(runner().phase(), 0);
  EXPECT_EQ(runner().dwell_ticks(), 8);
  EXPECT_EQ(last.view.enabled_of(demo_id::kBurnInStart), true);
  EXPECT_EQ(last.view.text_of(demo_id::kActualCount), "3");
  EXPECT_EQ(moves().size(), 18u) << "three axes, two halves, three cycles";
}

TEST_F(BurnIn, DwellIsCountedInWholePollTicks) {
  // The cases fit whole 80 ms ticks rounded down: 79 gives 0, 500 gives 6.25 and so 6, 10000 gives
  // 125.
  const std::pair<std::int32_t, int> cases[] = {{0, 0}, {79, 0}, {500, 6}, {10000, 125}};
  for (const auto& [dwell_ms, ticks] : cases) {
    SCOPED_TRACE(dwell_ms);
    EXPECT_EQ(dwell_ticks_of(dwell_ms), ticks);
    // Each case starts from fresh engines so nothing of the previous run carries over.
    fresh_engines();
    runner().start(plan(2, dwell_ms));
    step();
    ASSERT_EQ(runner().phase(), 1);
    EXPECT_EQ(runner().dwell_ticks(), ticks);
    // The next half starts on the step after the dwell, once the axes rest.
    int resting_steps = 0;
    for (int n = 0; n < 1000 && runner().phase() == 1; ++n) {
      sim().clear_journal();
      step();
      if (step_found_rest()) ++resting_steps;
    }
    // The steps that found the axes at rest while the phase was still 1 are the dwell ticks plus
    // the step that starts the next half.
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
    // For failing phase 1 the runner is first stepped past its first half; either way the axes
    // come to rest before the failing step.
    if (failing_phase == 1) steps_until_phase_changes();
    while (!xyz_at_rest()) advance_tick();

    recorder.calls.clear();
    // Only the single_move_to call for axis 1, Y, fails, with result 31.
    recorder.fail[{"single_move_to", 1}] = 31;
    const BurnInStep failed = step();
    // The failure is lifted at once, so the half is retried and goes through, and the run still
    // ends with one record of count 0.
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
    const auto record = parse_record(lines[0]);
    ASSERT_TRUE(record) << lines[0];
    EXPECT_EQ(record->count, 0);
    EXPECT_EQ(record->time, kTime);
    EXPECT_EQ(runner().actual_count(), 1);
  }
}

TEST_F(BurnIn, AStoppedRunResumesWithTheHalfThatWasDue) {
  runner().start(plan(5, 0));
  step();
  ASSERT_EQ(runner().phase(), 1);
  // Stopping mid-run reports the set count, 5, as the actual count.
  runner().complete();
  EXPECT_FALSE(runner().running());
  EXPECT_EQ(runner().actual_count(), 5);

  // A new start resets the actual count but keeps the half that was due, so its first moves go
  // back to the start positions.
  runner().start(plan(1, 0));
  EXPECT_EQ(runner().actual_count(), 0);
  recorder.calls.clear();
  steps_until_phase_changes();
  ASSERT_FALSE(moves().empty());
  EXPECT_DOUBLE_EQ(moves().front().targets[0], 0.0) << "back to the start positions first";
  for (int n = 0; n < 1000 && runner().running(); ++n) step();
  ASSERT_EQ(data_lines().size(), 1u);
  const auto record = parse_record(data_lines()[0]);
  ASSERT_TRUE(record) << data_lines()[0];
  EXPECT_NEAR(record->start[0], 0.0, kSettled) << "the start half of the first run";
  EXPECT_NEAR(record->end[0], 10.0, kSettled);
}

TEST_F(BurnIn, AFailedMotionReadEndsTheRunNamingTheReadAndStopsPolling) {
  runner().start(plan(1, 0));
  // The motion status read fails with 31, so the run ends on this first step, before any move is
  // issued.
  recorder.fail[{"movaris_get_motion_status", -1}] = 31;
  const BurnInStep failed = step();
  EXPECT_TRUE(failed.read_failed);
  EXPECT_EQ(failed.view.text_of(demo_id::kStatusLine),
            texts.excute_error + fill_in(lookup_text("Job end", "Link lost"), {"31=movaris_get_motion_status"}));
  EXPECT_FALSE(runner().running());
  EXPECT_TRUE(moves().empty());
}

// The axes stand at (10, 5, 2) or at the origin and the read of their
// positions fails: the run ends naming the read, and "data.txt" gets no
// record of positions that were not read (the library's zeros).
struct ScaleFailure {
  // key names the message expected in the status line: result 31 gives "Link lost", result 4 "Read
  // failed".
  const char* name;
  int phase;   // the half whose read fails
  int result;  // of movaris_get_scale
  const char* key;
};

class FailedPositionRead : public BurnIn, public ::testing::WithParamInterface<ScaleFailure> {};

TEST_P(FailedPositionRead, EndsTheRunNamingTheReadAndWritesNoRecord) {
  const ScaleFailure& c = GetParam();
  runner().start(plan(3, 0));
  if (c.phase == 1) {
    step();
    ASSERT_EQ(runner().phase(), 1);
  }
  while (!xyz_at_rest()) advance_tick();
  // Each movaris_get_scale read now fails with the case's result until the failure is cleared.
  recorder.fail[{"movaris_get_scale", -1}] = c.result;
  recorder.calls.clear();
  BurnInStep failed;
  // At most 100 steps; failed keeps the step that ended the run.
  for (int n = 0; n < 100 && runner().running(); ++n) failed = step();
  recorder.fail.clear();
  EXPECT_FALSE(runner().running());
  const std::string read = std::to_string(c.result) + "=movaris_get_scale";
  EXPECT_EQ(failed.view.text_of(demo_id::kStatusLine),
            texts.excute_error + fill_in(lookup_text("Job end", c.key), {read}));
  EXPECT_EQ(data_text(), "") << "no record of positions that were not read";
  EXPECT_TRUE(moves().empty()) << "no half after the failed read";
  // Four stop calls, one per axis, the fourth included though the plan does not move it.
  EXPECT_EQ(recorder.named("stop").size(), 4u) << "every axis stopped";
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedPositionRead,
                         ::testing::Values(ScaleFailure{"StartHalfLinkLost", 0, 31, "Link lost"},
                                           ScaleFailure{"EndHalfLinkLost", 1, 31, "Link lost"},
                                           ScaleFailure{"EndHalfRefused", 1, 4, "Read failed"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(BurnIn, OnlySelectedAxesThatTravelAreMoved) {
  const AxisValues start{0.0, 3.0, 0.0, 0.0};
  const AxisValues end{5.0, 3.0, 1.0, 7.0};
  // An axis counts only if it is selected and its start differs from its end: X from 0 to 5 and Z
  // from 0 to 1 give bits 0 and 2, 0x5, while Y stays at 3 and the fourth is not selected.
  EXPECT_EQ(burn_in_axis_mask({true, true, true, false}, start, end), 0x5u) << "Y stays: start equals end";
  // Y is selected but does not travel, and the fourth goes from 0 to 7, giving bit 3, 0x8.
  EXPECT_EQ(burn_in_axis_mask({false, true, false, true}, start, end), 0x8u);
  EXPECT_EQ(burn_in_axis_mask({false, false, false, false}, start, end), 0x0u);
}

}  // namespace
}  // namespace tunewright::testing
