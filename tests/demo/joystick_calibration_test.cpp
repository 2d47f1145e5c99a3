// Calibration without the window, against the simulator's scripted stick in
// virtual time: the ranges widen with the raw values the main window's poll
// reads, the five centre reads, the margin check, the writes and the store,
// and the failures that write nothing.
#include "tunewright/demo/joystick_calibration.h"
#include "joystick_fixture.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_READ_JOYSTICK_ADC;
using movaris::protocol::CMD_STORE_FLASH;
using movaris::sim::Fault;
using movaris::sim::SimTime;
using Result = CalibrationOutcome::Result;

// An axis is narrow when its maximum is below mid + 300 or its minimum above mid - 300. With mid
// 512, X's 811 falls short of 812, and Z's 213 lies above 212. An axis short on both sides still
// counts once, so a resting stick scores one per axis: 3.
TEST(JoystickMargin, CountsAxesShortOfThreeHundredEitherSide) {
  struct Case {
    const char* name;
    CalibrationValues values;
    int narrow;
  };
  const Case cases[] = {
      {"all at the margin", {{{812, 212, 512}, {812, 212, 512}, {812, 212, 512}}}, 0},
      {"X one count short above", {{{811, 212, 512}, {812, 212, 512}, {812, 212, 512}}}, 1},
      {"Z one count short below", {{{812, 212, 512}, {812, 212, 512}, {812, 213, 512}}}, 1},
      {"short on both sides counts once", {{{600, 400, 512}, {1023, 0, 512}, {1023, 0, 512}}}, 1},
      {"a stick never moved", {{{530, 530, 512}, {530, 530, 512}, {530, 530, 512}}}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(count_narrow_axes(c.values), c.narrow) << c.name;
}

// The narrow count comes first, then the nine values numbered 0 to 8, three per line as each
// axis's maximum, minimum and centre, with lines joined by CRLF.
TEST(JoystickMargin, FailureTextNamesTheCountAndTheNineValues) {
  const CalibrationValues values{{{1023, 0, 512}, {1000, 300, 511}, {990, 12, 513}}};
  EXPECT_EQ(calibration_failure_text(1, values),
            "result:1\r\n0:1023,1:0,2:512\r\n3:1000,4:300,5:511\r\n6:990,7:12,8:513");
}

// widen is ignored until start(). start() resets every axis to 530 for all three fields, and widen
// then raises maxima and lowers minima from the raw X, Y and Z readings. For example, X sees 700
// then 600, so its maximum becomes 700 and its minimum stays 530.
TEST(JoystickMargin, RangesWidenOnlyWhileRunning) {
  JoystickCalibration calibration({{{900, 100, 500}, {900, 100, 500}, {900, 100, 500}}});
  calibration.widen({1023, 0, 512});
  EXPECT_EQ(calibration.values()[0], (AxisRange{900, 100, 500})) << "not running";

  calibration.start();
  EXPECT_TRUE(calibration.running());
  for (const AxisRange& range : calibration.values()) EXPECT_EQ(range, (AxisRange{530, 530, 530}));
  calibration.widen({700, 400, 530});
  calibration.widen({600, 20, 1000});
  EXPECT_EQ(calibration.values()[0], (AxisRange{700, 530, 530}));
  EXPECT_EQ(calibration.values()[1], (AxisRange{530, 20, 530}));
  EXPECT_EQ(calibration.values()[2], (AxisRange{1000, 530, 530}));
}

class JoystickSweep : public JoystickSweepTest {
 protected:
  // Sweeps from..to on every axis in turn and widens a running calibration
  // with every main-window tick until the stick rests again.
  void calibrate_over(const std::array<std::array<std::uint16_t, 2>, 3>& ends) {
    // Starts first, so that every tick below widens the ranges.
    calibration.start();
    SimTime end{0};
    // Each sweep starts where the previous one ends, so the three axes move one after another. end
    // is an offset from now.
    for (int axis = 0; axis < 3; ++axis) end = sweep(axis, ends[axis][0], ends[axis][1], end);
    // 300 ms beyond the last sweep lets the stick settle back at rest before the loop stops.
    const SimTime until = sim().clock().now() + end + std::chrono::milliseconds(300);
    while (sim().clock().now() < until) {
      main_poll_tick();
      // Feeds in the raw values the main window's poll tick has just stored.
      calibration.widen(g_joystick_raw);
    }
    // Only the traffic sent by finish is checked afterwards.
    sim().clear_journal();
  }

  JoystickCalibration calibration;
};

TEST_F(JoystickSweep, FullSweepOnEveryAxisWritesTheRangesAndDeadBandAndStores) {
  calibrate_over({{{0, 1023}, {1023, 0}, {0, 1023}}});
  // The last argument appears both as each centre read's back_len and as the dead band written for
  // each axis.
  const CalibrationOutcome outcome = calibration.finish(*theApp.controller, *theApp.clock, 12);

  EXPECT_EQ(outcome.result, Result::stored);
  EXPECT_EQ(outcome.narrow_axes, 0);
  for (const AxisRange& range : calibration.values()) EXPECT_EQ(range, (AxisRange{1023, 0, 512}));
  const auto reads = frames("CMD_READ_JOYSTICK_ADC");
  ASSERT_EQ(reads.size(), 5u);
  for (const auto& read : reads) EXPECT_EQ(read.back_len, 12);

  // Each axis has its own block of a hundred parameters: maximum, minimum, centre and dead band at
  // 24, 25, 26 and 28. These are followed by P25 and P26, which a later test calls the date stamp.
  EXPECT_EQ(written(), (std::vector<ParamWrite>{{124, 1023},
                                                {125, 0},
                                                {126, 512},
                                                {128, 12},
                                                {224, 1023},
                                                {225, 0},
                                                {226, 512},
                                                {228, 12},
                                                {324, 1023},
                                                {325, 0},
                                                {326, 512},
                                                {328, 12},
                                                {25, 20240304},
                                                {26, 0}}));
  // Storing is the last step, so it is preceded only by the long-operation time.
  const std::vector<std::string> names = frame_names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
            (std::vector<std::string>{"CMD_SET_LONG_OP_TIME", "CMD_STORE_FLASH"}));
  EXPECT_TRUE(frames("CMD_CHECK_PASSWORD").empty()) << "the calibration does not authenticate";
  // After the store, the flash copy matches the working value for these numbers.
  for (const int number : {124, 125, 126, 128, 224, 324, 326, 328})
    EXPECT_EQ(flash(number), working(number)) << "stored: P" << number;
}

TEST_F(JoystickSweep, ASweepShortOfTheMarginOnOneSideWritesNothing) {
  // Y reaches only 299 counts below its centre.
  calibrate_over({{{0, 1023}, {213, 1023}, {0, 1023}}});
  // The five centre reads still happen before the margin check fails.
  const CalibrationOutcome outcome = calibration.finish(*theApp.controller, *theApp.clock, 12);

  EXPECT_EQ(outcome.result, Result::too_narrow);
  EXPECT_EQ(outcome.narrow_axes, 1);
  EXPECT_EQ(calibration_failure_text(outcome.narrow_axes, outcome.measured),
            "result:1\r\n0:1023,1:0,2:512\r\n3:1023,4:213,5:512\r\n6:1023,7:0,8:512");
  // A failed margin check throws away what was measured and ends the calibration.
  for (const AxisRange& range : calibration.values()) EXPECT_EQ(range, kCalibrationReset);
  EXPECT_FALSE(calibration.running());
  EXPECT_EQ(frames("CMD_READ_JOYSTICK_ADC").size(), 5u);
  EXPECT_TRUE(written().empty());
  EXPECT_TRUE(frames("CMD_STORE_FLASH").empty());
}

TEST_F(JoystickSweep, AStickNeverMovedFailsOnEveryAxis) {
  // The resting stick's 512 lowers every minimum from 530.
  calibration.start();
  for (int tick = 0; tick < 10; ++tick) {
    main_poll_tick();
    calibration.widen(g_joystick_raw);
  }
  const CalibrationOutcome outcome = calibration.finish(*theApp.controller, *theApp.clock, 10);
  EXPECT_EQ(outcome.narrow_axes, 3);
  EXPECT_EQ(calibration_failure_text(outcome.narrow_axes, outcome.measured),
            "result:3\r\n0:530,1:512,2:512\r\n3:530,4:512,5:512\r\n6:530,7:512,8:512");
  EXPECT_TRUE(written().empty());
}

TEST_F(JoystickSweep, AFailedCentreReadWritesNothing) {
  calibrate_over({{{0, 1023}, {1023, 0}, {0, 1023}}});
  // The first centre read is refused.
  sim().inject(Fault::status_byte(CMD_READ_JOYSTICK_ADC, 0xE4));
  const CalibrationOutcome outcome = calibration.finish(*theApp.controller, *theApp.clock, 12);

  EXPECT_EQ(outcome.result, Result::read_failed);
  EXPECT_NE(outcome.read_result, 0);
  EXPECT_EQ(frames("CMD_READ_JOYSTICK_ADC").size(), 1u) << "the calibration stops at the failed read";
  EXPECT_TRUE(written().empty());
  EXPECT_TRUE(frames("CMD_STORE_FLASH").empty());
  // A failed read also resets the ranges and writes nothing.
  for (const AxisRange& range : calibration.values()) EXPECT_EQ(range, kCalibrationReset);
}

// When the store is refused, the writes are already in working memory but the calibration keeps
// running and keeps its ranges. A second finish therefore sends all fourteen writes and the store
// again.
TEST_F(JoystickSweep, AStoreTheControllerRefusesIsReportedAfterTheWrites) {
  calibrate_over({{{0, 1023}, {1023, 0}, {0, 1023}}});
  sim().inject(Fault::result_byte(CMD_STORE_FLASH, 1));
  const CalibrationOutcome outcome = calibration.finish(*theApp.controller, *theApp.clock, 12);

  EXPECT_EQ(outcome.result, Result::not_stored);
  EXPECT_EQ(outcome.writes.failures(), (std::vector<WriteFailure>{{WriteStep::store_flash, 0, 1}}));
  EXPECT_EQ(working(124), 1023);
  EXPECT_EQ(working(328), 12);
  EXPECT_TRUE(calibration.running()) << "to be ended again";
  for (const AxisRange& range : calibration.values()) EXPECT_EQ(range, (AxisRange{1023, 0, 512}));

  // Ended again, the same ranges go out and are stored.
  sim().clear_journal();
  EXPECT_EQ(calibration.finish(*theApp.controller, *theApp.clock, 12).result, Result::stored);
  EXPECT_FALSE(calibration.running());
  EXPECT_EQ(written().size(), 14u) << "twelve writes, then the date stamp";
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);
}

TEST_F(JoystickSweep, ARefusedWriteIsReportedAndTheRestStillGoesOut) {
  calibrate_over({{{0, 1023}, {1023, 0}, {0, 1023}}});
  // Only the first write, P124, is refused. The other thirteen writes and the store still go out,
  // yet the outcome is not_stored and the calibration stays open.
  sim().inject(Fault::result_byte(movaris::protocol::CMD_WRITE_PARAM, 3).once());
  const CalibrationOutcome outcome = calibration.finish(*theApp.controller, *theApp.clock, 12);
  EXPECT_EQ(outcome.result, Result::not_stored);
  EXPECT_EQ(outcome.writes.failures(), (std::vector<WriteFailure>{{WriteStep::param_write, 124, 3}}));
  EXPECT_TRUE(outcome.writes.stored());
  EXPECT_EQ(written().size(), 14u) << "twelve writes, then the date stamp";
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);
  EXPECT_TRUE(calibration.running());
}

}  // namespace
}  // namespace tunewright::testing
