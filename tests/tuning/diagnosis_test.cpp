// The auto-diagnosis engines against the simulator's hidden machines in
// virtual time: the wiring it finds and the values it measures, its start
// checks and questions, every way a run of X ends, Stop in every state, the
// U machine in both units with both firmware homings, and the bounds and
// checks the engine adds (waits, failed reads, dead scale, zero speeds).
#include <gmock/gmock.h>

#include <cmath>

#include "diagnosis_fixture.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::sim::AxisMachine;
using movaris::sim::Fault;
using movaris::sim::Model;
using movaris::sim::Side;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;

constexpr double kResolution = 0.0005;

// Returns the last line of the text stored under `key`, or an empty string when the key has no
// lines, so a comparison with the log fails instead of reading past an empty vector. Texts can
// span several lines, and the log's last line only ever matches the last of them.
std::string last_line_of(std::string_view key) {
  const auto lines = DiagnosisTest::lines_of(key);
  return lines.empty() ? std::string() : lines.back();
}

// ---- The wiring: motor x scale x limit switches.

struct Wiring {
  // Copied into the simulated machine's `motor_sign`; -1 reverses the motor against the commanded
  // direction.
  int motor_sign;
  // Copied into the simulated machine's `scale_sign`; -1 makes the scale count the other way.
  int scale_sign;
  // Copied into the simulated machine's `switches_swapped`, which exchanges the positive and
  // negative switch inputs.
  bool switches_swapped;
};

// One full run per wiring, with every other property of the test X machine left as it is.
class XyzWiring : public DiagnosisTest, public ::testing::WithParamInterface<Wiring> {};

// Runs the whole diagnosis on one wiring and checks every value it stores against what follows
// from the three flags, so all eight rows need the same result: a finished run and a single
// settings change.
TEST_P(XyzWiring, FindsTheDirectionsTheMappingAndTheSoftLimits) {
  const Wiring w = GetParam();
  AxisMachine machine = test_x_machine();
  machine.motor_sign = w.motor_sign;
  machine.scale_sign = w.scale_sign;
  machine.switches_swapped = w.switches_swapped;
  set_machine(0, machine);

  start();
  ASSERT_TRUE(run());
  ASSERT_EQ(last_log_line(), last_line_of("Diagnosis finished_OK")) << session->log();

  // Positive commands must move towards the switch on the positive input,
  // and the scale must count up that way.
  const int frame_sign = w.switches_swapped ? -1 : 1;
  // Parameter 109 must be -1 exactly when one of motor reversal and switch swap is present but not
  // both. For example, motor -1 with swapped switches gives true != true, which is false, so 1 is
  // expected.
  EXPECT_EQ(int_param(109), (w.motor_sign == -1) != w.switches_swapped ? -1 : 1);
  // Parameter 101 is 1 when the scale already counts with the switch frame. For example, scale -1
  // with swapped switches gives frame -1, the signs match, and 1 is expected.
  EXPECT_EQ(int_param(101), w.scale_sign == frame_sign ? 1 : 0);
  // Pulses per scale count: pulses per millimetre times the millimetres of one count.
  const double true_pulses_per_count = machine.pulses_per_mm * machine.resolution;
  // Parameter 103 times kResolution must land within 0.1 % of that true ratio.
  EXPECT_NEAR(float_param(103) * kResolution, true_pulses_per_count, 0.001 * true_pulses_per_count);

  // Homed on the mark: a machine position p reads frame_sign * (p - mark).
  const double a = frame_sign * (machine.negative.trigger - *machine.reference_mark);
  const double b = frame_sign * (machine.positive.trigger - *machine.reference_mark);
  // The negative soft limit sits half a millimetre below the lower trigger, within 0.15 mm. For
  // example, triggers at -1 and 61 in the frame give about -1.5 mm, which is -3000 counts.
  EXPECT_NEAR(int_param(137) * kResolution, std::min(a, b) - 0.5, 0.15);
  // The positive soft limit sits half a millimetre above the higher trigger; in that example it is
  // about 61.5 mm.
  EXPECT_NEAR(int_param(136) * kResolution, std::max(a, b) + 0.5, 0.15);
  // The result reaches the settings exactly once, at the end, not once per measured value.
  EXPECT_EQ(settings_changes, 1);
  EXPECT_TRUE(page.controls_enabled);
}

// Every combination of motor sign, scale sign and switch swap, 2 x 2 x 2.
INSTANTIATE_TEST_SUITE_P(EightCombinations, XyzWiring,
                         ::testing::Values(Wiring{1, 1, false}, Wiring{-1, 1, false}, Wiring{1, -1, false},
                                           Wiring{-1, -1, false}, Wiring{1, 1, true}, Wiring{-1, 1, true},
                                           Wiring{1, -1, true}, Wiring{-1, -1, true}));

TEST_F(DiagnosisTest, ASuccessfulRunLogsEveryStepAndWritesTheResultLast) {
  start();
  ASSERT_TRUE(run());
  std::vector<std::string> expected;
  // Each key of the expected success log may expand to several lines; they are flattened in key
  // order to compare with the log line by line.
  for (const char* key : kXSuccessLog)
    for (const auto& line : lines_of(key)) expected.push_back(line);
  EXPECT_EQ(log_lines(), expected);
  // The page shows the same log that the session keeps.
  EXPECT_EQ(page.log, session->log());

  // The result: authentication, k0, the soft limits of the "%.2f" texts, the store.
  const auto all = sent();
  // Searches from the back: the last password check marks where the final result write begins,
  // because the same check frame may also occur earlier in the run.
  const auto last_check = std::find(all.rbegin(), all.rend(), command_frame("CMD_CHECK_PASSWORD", "00000000"));
  ASSERT_NE(last_check, all.rend());
  // `base() - 1` turns the reverse iterator into a forward one that points at the check frame
  // itself, so the tail starts with it.
  std::vector<std::string> tail(last_check.base() - 1, all.end());
  // The limits are read back from the edit texts, so the written counts must equal the text
  // divided by 0.0005. For example, "61.50" gives 123000.
  const float negative = std::stof(page.edits[kNegativeSoftLimitEdit]);
  const float positive = std::stof(page.edits[kPositiveSoftLimitEdit]);
  // Only presence is checked: the order of these four frames and any frames between them are not.
  EXPECT_THAT(tail,
              IsSupersetOf({write_frame(100, 0.0005f), write_frame(136, static_cast<std::int32_t>(positive / 0.0005f)),
                            write_frame(137, static_cast<std::int32_t>(negative / 0.0005f)),
                            command_frame("CMD_STORE_FLASH", "00")}));
  // Back at 0 and standing.
  sim().with_model([](Model& m) { EXPECT_NEAR(m.scale_count(0) * kResolution, 0.0, 0.01); });
}

// ---- A miswired machine in closed loop (the factory loop mode).

class ClosedLoopTrial : public DiagnosisTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Every test in this suite runs with the factory's closed loop, in which a following error above
  // 1 mm trips the servo.
  void SetUp() override {
    DiagnosisTest::SetUp();
    // The factory loop: closed, a following error beyond 1 mm.
    set_int(117, 1);
    set_float(118, 1.0f);
    select(kAxisX);
  }
};

// With either the motor or the scale reversed, a closed loop trips during the first jog. The run
// must report that and must not log the trial's success message.
TEST_P(ClosedLoopTrial, EndsOnTheFollowingErrorWithoutCallingTheTrialASuccess) {
  AxisMachine machine = test_x_machine();
  (std::string_view(GetParam()) == "motor" ? machine.motor_sign : machine.scale_sign) = -1;
  set_machine(0, machine);
  start();
  // The tick bound only guards against a hang; the real limit is checked on the next line.
  ASSERT_TRUE(run(300)) << session->log();
  // The trial lasts seventeen ticks, so ending within them shows that the following error, not the
  // trial's own end, stopped the run.
  EXPECT_LE(session->ticks(), 17) << "within the trial";
  EXPECT_THAT(log_lines(), Not(Contains(last_line_of("Try to move success"))));
  EXPECT_EQ(last_log_line(), last_line_of("Diagnosis trial following error"));
  // Each of the four axes must have received a stop, whatever else was sent.
  EXPECT_THAT(stops(), IsSupersetOf({std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}}));
  EXPECT_TRUE(page.controls_enabled);
  // A failed trial leaves parameter 103 unwritten.
  EXPECT_EQ(writes_of(103), 0) << "no mapping from a trial that failed";
}

INSTANTIATE_TEST_SUITE_P(Reversed, ClosedLoopTrial, ::testing::Values("motor", "scale"));

// ---- The start.

TEST_F(DiagnosisTest, TheStartAppliesConfirmsOpensTheSoftLimitsAndJogs) {
  start();
  // The page values are applied once before anything moves.
  EXPECT_EQ(page.applies, 1);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice, (Notice{text("Diagnosis XYZ Msg"), text("Annotate "), NoticeIcon::question}));
  // Once the start is confirmed, the run is already in its trial state.
  EXPECT_EQ(session->state(), DIAG_TRY_MOVE);
  EXPECT_FALSE(page.controls_enabled);
  // The soft limits are opened to plus and minus two billion counts so that they cannot stop the
  // search for the switches.
  EXPECT_EQ(int_param(136), 2000000000);
  EXPECT_EQ(int_param(137), -2000000000);
  // 0.0005 x 2e9 in single precision.
  EXPECT_EQ(page.edits[kPositiveSoftLimitEdit], "1000000.06");
  EXPECT_EQ(page.edits[kNegativeSoftLimitEdit], "-1000000.06");
  // The apply command with "43" and a store to flash are both sent during the start.
  EXPECT_THAT(sent(), IsSupersetOf({command_frame("CMD_APPLY_PARAMS", "43"), command_frame("CMD_STORE_FLASH", "00")}));
}

TEST_F(DiagnosisTest, CancellingTheConfirmationMovesNothing) {
  // The first answer goes to the confirmation; cancelling it ends the start there.
  prompt.answers = {PromptAnswer::cancel};
  start();
  EXPECT_FALSE(session->running());
  EXPECT_TRUE(frames("CMD_JOG").empty());
  // The soft limits are not opened either.
  EXPECT_EQ(writes_of(136), 0);
}

TEST_F(DiagnosisTest, ALoopModeOtherThanOpenOrClosedRefusesTheStart) {
  // The engine accepts only the open (0) and closed (1) loop modes; any other value is refused
  // with an error box.
  page.page_values.loop_mode = -1;
  start();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice,
            (Notice{text("Diagnosis inposition mode err"), text("Annotate "), NoticeIcon::error}));
  EXPECT_FALSE(session->running());
}

struct Unusable {
  // Used only as the generated test name.
  const char* name;
  int axis;
  // Pointer to the AxisSetup member to spoil; the test assigns through it with `.*`.
  float AxisSetup::*member;
  float value;
  // Key of the error text expected in the last message box.
  const char* key;
};

class UnusableValues : public DiagnosisTest, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableValues, AreRefusedBeforeAnythingMoves) {
  const Unusable c = GetParam();
  select(c.axis);
  // Spoils just the chosen page value of the selected axis.
  page.page_values.*c.member = c.value;
  start();
  ASSERT_FALSE(prompt.messages.empty());
  EXPECT_EQ(prompt.messages.back().notice, (Notice{text(c.key), text("Annotate "), NoticeIcon::error}));
  EXPECT_FALSE(session->running());
  EXPECT_TRUE(frames("CMD_JOG").empty());
  // No jog and no parameter write show that the check happens before the soft limits are opened.
  EXPECT_TRUE(frames("CMD_WRITE_PARAM").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Start, UnusableValues,
    ::testing::Values(Unusable{"ZeroDiagnosisSpeed", 0, &AxisSetup::diagnosis_speed, 0.0f, "Diagnosis speed error"},
                      Unusable{"NegativeHomingSpeed", 0, &AxisSetup::homing_speed, -5.0f, "Diagnosis speed error"},
                      Unusable{"ZeroResolution", 0, &AxisSetup::resolution, 0.0f, "Diagnosis resolution error"},
                      Unusable{"ZeroUSpeed", 3, &AxisSetup::max_speed, 0.0f, "Diagnosis speed error"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With both switches reading active, the engine inverts both polarity bits without asking, since
// that cannot be a real position.
TEST_F(DiagnosisTest, BothLimitsActiveInvertBothPolarityBitsWithoutAsking) {
  sim().with_model([](Model& m) {
    m.press_switch(0, Side::positive, true);
    m.press_switch(0, Side::negative, true);
  });
  start();
  // The only message is the start confirmation; no switch question is asked.
  EXPECT_EQ(prompt.messages.size(), 1u);  // only the confirmation
  EXPECT_EQ(int_param(134), 0);
  EXPECT_EQ(session->state(), DIAG_TRY_MOVE);
}

TEST_F(DiagnosisTest, OnThePositiveLimitAnsweredYesBeepsAndDoesNotStart) {
  // Places the axis where its positive switch is active.
  sim().with_model([](Model& m) { m.place(0, 61.5); });
  // The first answer confirms the start. The second, yes, says the switch really is pressed, which
  // stops the run with a power reset notice.
  prompt.answers = {PromptAnswer::ok, PromptAnswer::yes};
  start();
  ASSERT_EQ(prompt.messages.size(), 3u);
  EXPECT_EQ(prompt.messages[1].notice,
            (Notice{text("Positive limiter set note"), text("Annotate"), NoticeIcon::question}));
  EXPECT_EQ(prompt.messages[1].buttons, PromptButtons::yes_no);
  EXPECT_EQ(prompt.messages[2].notice,
            (Notice{text("Please reset power supply"), text("Annotate"), NoticeIcon::error}));
  using ms = std::chrono::milliseconds;
  // Two tones, in this order, for the stop.
  EXPECT_THAT(beeper.tones, ElementsAre(std::pair{2000, ms(300)}, std::pair{400, ms(200)}));
  EXPECT_FALSE(session->running());
  // The polarity word is left unwritten.
  EXPECT_EQ(writes_of(134), 0);
  EXPECT_TRUE(frames("CMD_JOG").empty());
}

TEST_F(DiagnosisTest, OnThePositiveLimitAnsweredNoInvertsItsBitAndStarts) {
  // Same position as above. Answering no means the switch reads active without being pressed, so
  // its bit is inverted.
  sim().with_model([](Model& m) { m.place(0, 61.5); });
  prompt.answers = {PromptAnswer::ok, PromptAnswer::no};
  start();
  // The written word is 2, which is the word read, 3, with the positive bit 1 cleared.
  EXPECT_EQ(int_param(134), 2);
  // The copy keeps the word read, so a later flip starts from it.
  EXPECT_EQ(session->values().limit_polarity, 3);
  EXPECT_EQ(session->state(), DIAG_TRY_MOVE);
  EXPECT_TRUE(beeper.tones.empty());
}

TEST_F(DiagnosisTest, OnTheNegativeLimitAnsweredNoAlsoUpdatesTheCopy) {
  // Places the axis where its negative switch is active.
  sim().with_model([](Model& m) { m.place(0, -1.5); });
  prompt.answers = {PromptAnswer::ok, PromptAnswer::no};
  start();
  EXPECT_EQ(prompt.messages[1].notice.text, text("Negative limiter set note"));
  // Here the negative bit 2 is cleared from the same 3, giving 1, and the engine's copy follows
  // the write.
  EXPECT_EQ(int_param(134), 1);
  EXPECT_EQ(session->values().limit_polarity, 1);
}

// ---- The trial.

// Scale positions from a script: the start reads `from`, the trial `to`.
class ScriptedScale : public ForwardingController {
 public:
  using ForwardingController::ForwardingController;
  // The post-increment makes only the very first read return `from`; every later read returns
  // `to`. Y and Z read zero, and 0 reports success.
  int get_scale(double* x, double* y, double* z) override {
    const double value = reads++ == 0 ? from : to;
    *x = value;
    *y = 0.0;
    *z = 0.0;
    return 0;
  }
  double from = 0.0;
  double to = 0.0;
  // Counts the calls to `get_scale` so far.
  int reads = 0;
};

struct Trial {
  // Scale reading, in millimetres, returned by every read after the first.
  double travel;
  // Whether that travel should count as a successful trial.
  bool enough;
};

class TrialTravel : public DiagnosisTest, public ::testing::WithParamInterface<Trial> {};

// Drives the trial's scale reading through ScriptedScale: the start reads 0, and after the
// seventeen trial ticks the travel decides between success and too short.
TEST_P(TrialTravel, IsComparedWithTheSinglePrecisionThreshold) {
  ScriptedScale scale{library_controller()};
  scale.to = GetParam().travel;
  new_session(&scale);
  start();
  // Seventeen ticks is exactly the trial's length.
  for (int i = 0; i < 17; ++i) tick();
  const std::string expected =
      GetParam().enough ? last_line_of("Try to move success") : last_line_of("Move distance too short");
  EXPECT_THAT(session->log(), ::testing::HasSubstr(expected));
  // Only a successful trial keeps the session running.
  EXPECT_EQ(session->running(), GetParam().enough);
}

// 0.3 as a double is below 0.3f (about 0.30000001), so 0.3 and 0.29 fail and 0.30000002 passes in
// either sign. The magnitude must exceed the single precision threshold.
INSTANTIATE_TEST_SUITE_P(Threshold, TrialTravel,
                         ::testing::Values(Trial{0.3, false}, Trial{-0.3, false}, Trial{0.29, false},
                                           Trial{0.30000002, true}, Trial{-0.30000002, true}));

TEST_F(DiagnosisTest, TheTrialLastsSeventeenTicks) {
  start();
  for (int i = 0; i < 16; ++i) tick();
  // After sixteen ticks the trial is still going.
  EXPECT_EQ(session->state(), DIAG_TRY_MOVE);
  tick();
  // The seventeenth tick leaves it.
  EXPECT_NE(session->state(), DIAG_TRY_MOVE);
}

TEST_F(DiagnosisTest, ADeadScaleEndsTheTrialAsTooShort) {
  AxisMachine machine = test_x_machine();
  // A scale that never counts: the trial sees no travel at all.
  machine.scale = movaris::sim::ScaleKind::dead;
  set_machine(0, machine);
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("Move distance too short"));
  EXPECT_EQ(writes_of(103), 0);
}

TEST_F(DiagnosisTest, AScaleThatStopsCountingGivesNoMapping) {
  start();
  // Runs until the trial has succeeded and written its mapping value.
  ASSERT_TRUE(run_until(DIAG_FIRST_LIMIT));
  const int trial_k3_writes = writes_of(103);
  const float trial_k3 = float_param(103);
  // The scale dies between the trial and the limit search.
  sim().with_model([](Model& m) { m.machine.axes[0].scale = movaris::sim::ScaleKind::dead; });
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("Diagnosis scale not counting"));
  // The mapping value from the trial stays, neither rewritten nor turned into a non-finite number.
  EXPECT_EQ(writes_of(103), trial_k3_writes);
  EXPECT_EQ(float_param(103), trial_k3);
  EXPECT_TRUE(std::isfinite(float_param(103)));
}

TEST_F(DiagnosisTest, ALimitAfterTheTrialStopsTheRun) {
  // Starts close enough to the positive switch that the trial's jog reaches it.
  sim().with_model([](Model& m) { m.place(0, 59.5); });
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("Try to move but limit triggred"));
}

// ---- The limits and homing.

TEST_F(DiagnosisTest, AMissingSecondLimitIsReportedInABoxAndTheLog) {
  // Closed loop: the axis runs into its stop and the following error ends the jog.
  set_int(117, 1);
  // Selected after the loop mode is set, as in ClosedLoopTrial.
  select(kAxisX);
  AxisMachine machine = test_x_machine();
  // No negative switch fitted. As normally open, the missing switch simply never becomes active.
  machine.negative.fitted = false;
  machine.negative.type = movaris::sim::SwitchType::normally_open;
  set_machine(0, machine);
  set_int(134, 1);
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("Negative limiter failure"));
  // Besides the log line, a message box titled "Tunewright" with no icon reports the missing
  // switch.
  EXPECT_EQ(prompt.messages.back().notice, (Notice{text("Negative limiter failure"), "Tunewright", NoticeIcon::none}));
}

struct Reference {
  const char* name;
  // Written to parameter 102 before the axis is selected; the rows use 0 and 1.
  std::int32_t homing_direction;
  bool mark;
  // The homing time limit in milliseconds. 60000 lets the search cross the whole travel, while
  // 1000 cuts it short on the way.
  std::int32_t homing_time_ms;
  // Key of the text that must end the log.
  const char* key;
};

class ReferenceSearch : public DiagnosisTest, public ::testing::WithParamInterface<Reference> {};

TEST_P(ReferenceSearch, EndsWithTheTextOfWhereTheAxisStopped) {
  const Reference c = GetParam();
  set_int(102, c.homing_direction);
  set_int(movaris::protocol::param::kHomingTimeLimit, c.homing_time_ms);
  select(kAxisX);
  AxisMachine machine = test_x_machine();
  // Removes the reference mark, so no search can find it.
  if (!c.mark) machine.reference_mark.reset();
  set_machine(0, machine);
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of(c.key));
  // Parameter 137 is written only once, when the soft limits are opened, since no limit is
  // measured without a mark.
  EXPECT_EQ(writes_of(137), 1);  // opened only
}

INSTANTIATE_TEST_SUITE_P(
    NoMark, ReferenceSearch,
    ::testing::Values(Reference{"WholeTravel", 0, false, 60000, "Search RI fail"},
                      Reference{"WholeTravelTowardsNegative", 1, false, 60000, "Search RI fail"},
                      Reference{"CutShortTowardsPositive", 0, false, 1000, "Positive search RI error"},
                      Reference{"CutShortTowardsNegative", 1, false, 1000, "Negative search RI error"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DiagnosisTest, AFailedFinalStoreWritesNoResult) {
  start();
  ASSERT_TRUE(run_until(DIAG_FINISH));
  // From the finish on, every store to flash answers with result byte 1.
  sim().inject(Fault::result_byte(movaris::protocol::CMD_STORE_FLASH, 1).always());
  // Clears the journal so that the checks below see only frames sent after this point.
  sim().clear_journal();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("Diagnosis finished_save param fail"));
  // Without a successful store, neither the password check nor the result writes follow.
  EXPECT_TRUE(frames("CMD_CHECK_PASSWORD").empty());
  EXPECT_EQ(writes_of(100), 0);
}

TEST_F(DiagnosisTest, InvalidPageValuesAfterTheRunWriteNoResult) {
  // The run still finishes with its success text, but with invalid page values it writes no
  // result.
  page.values_valid = false;
  start();
  ASSERT_TRUE(run_until(DIAG_FINISH));
  sim().clear_journal();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("Diagnosis finished_OK"));
  EXPECT_TRUE(frames("CMD_CHECK_PASSWORD").empty());
}

// ---- Stop.

class StopIn : public DiagnosisTest, public ::testing::WithParamInterface<std::int32_t> {};

// Stops the run from each state in turn. Every axis must be stopped with one jog stop, the page
// must be reloaded once, and the controls must be enabled again.
TEST_P(StopIn, StopsEveryAxisAtOnceAndReloadsThePage) {
  // Homing towards the positive limit first, so every state lasts a tick.
  set_int(102, 1);
  select(kAxisX);
  start();
  ASSERT_TRUE(run_until(GetParam())) << session->log();
  sim().clear_journal();
  const int reloads = page.reloads;
  // Called directly, as the page's stop control would.
  session->on_stop_diagnosis();
  // Exactly one stop per axis, in axis order.
  EXPECT_THAT(stops(), ElementsAre(std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}));
  EXPECT_EQ(frames("CMD_JOG_STOP").size(), 1u);
  EXPECT_FALSE(session->running());
  EXPECT_TRUE(page.controls_enabled);
  EXPECT_EQ(page.reloads, reloads + 1);
  EXPECT_EQ(page.log, session->log());
  tick();
  sim_clock->sleep_for(std::chrono::seconds(1));
  // After a tick and a second of controller time, axis 0 reports the 0x400 bit that NeverComplete
  // hides, meaning it stands still.
  sim().with_model([](Model& m) { EXPECT_TRUE(m.axis_status(0) & 0x400); });
  // The opened soft limits stay until the run measures them.
  if (GetParam() <= DIAG_SOFT_NEG_RELEASE) {
    EXPECT_EQ(int_param(136), 2000000000);
    EXPECT_EQ(int_param(137), -2000000000);
  }
}

// All eleven X states, from the trial to the finish.
INSTANTIATE_TEST_SUITE_P(EveryState, StopIn,
                         ::testing::Values(DIAG_TRY_MOVE, DIAG_TRY_DONE, DIAG_FIRST_LIMIT, DIAG_SECOND_LIMIT,
                                           DIAG_HOME_LIMIT, DIAG_REFERENCE, DIAG_SOFT_NEG_APPROACH,
                                           DIAG_SOFT_NEG_RELEASE, DIAG_SOFT_POS_APPROACH, DIAG_SOFT_POS_RELEASE,
                                           DIAG_FINISH));

// ---- What the engine adds: bounded waits, failed reads.

// The axis never reports motion complete once `hide` is set.
class NeverComplete : public ForwardingController {
 public:
  using ForwardingController::ForwardingController;
  int get_axis_status(int status[4]) override {
    // Forwards first, so the real status and return value stand; only axis 0's 0x400 bit is
    // cleared afterwards.
    const int result = ForwardingController::get_axis_status(status);
    if (hide) status[0] &= ~0x400;
    return result;
  }
  bool hide = false;
};

// Once axis 0 never reports standing still, the wait at the first limit must give up by itself
// within 60 s of controller time. It must also stop at least axes 0 and 3.
TEST_F(DiagnosisTest, AnAxisThatNeverStandsStillEndsTheWaitAtTheLimitInBoundedTime) {
  NeverComplete status{library_controller()};
  new_session(&status);
  start();
  ASSERT_TRUE(run_until(DIAG_FIRST_LIMIT));
  // Hidden only after the trial, so the start and the trial still see real status.
  status.hide = true;
  sim().clear_journal();
  const double before = elapsed_seconds();
  ASSERT_TRUE(run(1000));
  EXPECT_THAT(last_log_line(), ::testing::StartsWith(no_progress_start(kAxisX)));
  EXPECT_LT(elapsed_seconds() - before, 60.0);
  EXPECT_THAT(stops(), IsSupersetOf({std::pair{0, 1}, std::pair{3, 1}}));
}

// Fails the chosen read from `fail` on.
class FailingReads : public ForwardingController {
 public:
  using ForwardingController::ForwardingController;
  // Which read fails; `none` forwards every read.
  enum class Read { none, status, scale, pulses };
  int get_axis_status(int status[4]) override {
    // -1 is the failure result; the status array is left untouched.
    return fail == Read::status ? -1 : ForwardingController::get_axis_status(status);
  }
  int get_scale(double* x, double* y, double* z) override {
    return fail == Read::scale ? -1 : ForwardingController::get_scale(x, y, z);
  }
  int get_pulse_count(int count[4]) override {
    return fail == Read::pulses ? -1 : ForwardingController::get_pulse_count(count);
  }
  Read fail = Read::none;
};

class FailedRead : public DiagnosisTest, public ::testing::WithParamInterface<FailingReads::Read> {};

TEST_P(FailedRead, AtTheFirstLimitStopsEverythingAndWritesNothing) {
  FailingReads reads{library_controller()};
  new_session(&reads);
  start();
  // Up to the tick that finds the positive limit.
  ASSERT_TRUE(run_until(DIAG_FIRST_LIMIT));
  // Sleeps in 10 ms steps of controller time until axis 0 shows the 0x20 bit, so the next tick is
  // the one that finds the positive limit.
  while (!(sim().with_model([](Model& m) { return m.axis_status(0); }) & 0x20))
    sim_clock->sleep_for(std::chrono::milliseconds(10));
  reads.fail = GetParam();
  sim().clear_journal();
  // A single tick with the read failing.
  tick();
  EXPECT_FALSE(session->running());
  // The log's last line is the shared communication error text.
  EXPECT_THAT(session->log(), ::testing::EndsWith(lookup_text("Start Page", "Communication error") + "\r\n"));
  EXPECT_THAT(stops(), IsSupersetOf({std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}}));
  // Nothing measured reaches the controller: no scale direction, no pulse count, no scale
  // position.
  EXPECT_EQ(writes_of(101), 0);
  EXPECT_TRUE(frames("CMD_SET_PULSE_COUNT").empty());
  EXPECT_TRUE(frames("CMD_SET_SCALE_XYZ").empty());
}

INSTANTIATE_TEST_SUITE_P(Reads, FailedRead,
                         ::testing::Values(FailingReads::Read::status, FailingReads::Read::scale,
                                           FailingReads::Read::pulses));

// The version is divided by 100 in integer arithmetic and must reach 20140725. For example,
// 2014072500 gives 20140725, which is true, and 2014072499 gives 20140724, which is false. Eight
// digit versions such as 20230906 give 202309 and always fall short; 0 gives false.
TEST(HomingChoice, ComparesTheVersionOverAHundredWhateverItsDigits) {
  EXPECT_FALSE(homes_in_controller(20230906));  // 202309 over a hundred
  EXPECT_FALSE(homes_in_controller(20140725));
  EXPECT_FALSE(homes_in_controller(2014072499));
  EXPECT_TRUE(homes_in_controller(2014072500));
  EXPECT_TRUE(homes_in_controller(2023090601));
  EXPECT_FALSE(homes_in_controller(0));
}

// ---- U.

class UDiagnosisTest : public DiagnosisTest {
 protected:
  void SetUp() override {
    DiagnosisTest::SetUp();
    // Every U test starts with axis 3 selected.
    select(kAxisU);
  }
  double u_position() {
    // The simulator's true position of axis 3, read inside the model lock.
    return sim().with_model([](Model& m) { return m.true_position(3); });
  }
};

TEST_F(UDiagnosisTest, StepsUnitPositiveFirstMeasuresK3AndHomesInTheController) {
  // A ten digit version over the threshold, so homing happens in the controller.
  session->set_context({0, {}, 2023090601, "Tunewright"});
  start();
  EXPECT_EQ(prompt.messages[0].notice.text, text("Diagnosis U Unit_ShiftHolds Msg"));
  EXPECT_EQ(prompt.messages[1].notice, (Notice{text("U If move"), text("Annotate"), NoticeIcon::question}));
  // The U state is a combination of flags: the trial, already done once the move was confirmed.
  EXPECT_EQ(session->state(), U_TRIAL | U_TRY_DONE);
  ASSERT_TRUE(run());
  std::vector<std::string> expected;
  for (const char* key : {"Auto diagnosis running", "Try to move", "Try to move success", "Searching limiter",
                          "Positive limiter finded", "Negative limiter searching", "Negative limiter finded",
                          "U Mapping finished_Startting home", "U Hardware home finished", "U Diagnosis finished_OK_2"})
    for (const auto& line : lines_of(key)) expected.push_back(line);
  EXPECT_EQ(log_lines(), expected);
  // 12 units of travel at 1000 pulses each, for 12 steps at 0.001.
  EXPECT_NEAR(float_param(403), 1000.0f, 10.0f);
  // Parameter 409 is 1 because the default U motor needs no inversion.
  EXPECT_EQ(int_param(409), 1);
  EXPECT_EQ(frames("CMD_GO_HOME").size(), 1u);
  sim().with_model([](Model& m) { EXPECT_TRUE(m.axes[3].homed); });
  // Parameter 436 is written once, when the limits are opened, and never with measured limits.
  EXPECT_EQ(writes_of(436), 1);  // the soft limits stay opened
}

// Builds a nine byte jog payload for U: the axis byte, then the maximum speed and the speed as
// little endian floats, hex encoded.
std::string jog_frame(float max_speed, float speed) {
  std::vector<std::uint8_t> payload(9);
  payload[0] = kAxisU;
  movaris::protocol::put_f32_le(max_speed, &payload[1]);
  movaris::protocol::put_f32_le(speed, &payload[5]);
  return command_frame("CMD_JOG", hex(payload));
}

// The homing chosen by the firmware version: the frames sent between the
// mapping (k3) and the final store.
struct UHoming {
  // Firmware version given to the session's context.
  std::int32_t version;
  // Whether that version should home in the controller.
  bool in_controller;
};

class UHomingByVersion : public UDiagnosisTest, public ::testing::WithParamInterface<UHoming> {
 protected:
  // Finds the k3 write by the value now stored, then the first store write after it. Returns the
  // frames strictly between the two, or none if k3 was never written.
  std::vector<std::string> homing_frames() {
    const auto all = sent();
    const auto mapped = std::find(all.begin(), all.end(), write_frame(403, float_param(403)));
    const auto stored =
        std::find_if(mapped, all.end(), [](const std::string& f) { return f.starts_with("write P25="); });
    if (mapped == all.end()) return {};
    // If no store write follows, the range runs to the end of the journal.
    return {mapped + 1, stored};
  }
};

TEST_P(UHomingByVersion, FollowsTheVersionOverAHundred) {
  session->set_context({0, {}, GetParam().version, "Tunewright"});
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("U Diagnosis finished_OK_2"));
  const auto frames_sent = homing_frames();
  if (GetParam().in_controller) {
    std::vector<std::uint8_t> payload(5);
    payload[0] = kAxisU;
    // The homing payload is the U axis byte followed by the float 1.5.
    movaris::protocol::put_f32_le(1.5f, &payload[1]);
    EXPECT_THAT(frames_sent, ElementsAre(command_frame("CMD_GO_HOME", hex(payload))));
    EXPECT_THAT(log_lines(), Contains(last_line_of("U Hardware home finished")));
  } else {
    // To the negative limit at half the maximum speed, off it at a twentieth,
    // stop, and the counter zeroed there (X, Y, Z keep theirs).
    ASSERT_EQ(frames_sent.size(), 6u) << ::testing::PrintToString(frames_sent);
    EXPECT_EQ(frames_sent[0], jog_frame(50.0f, 0.0f));
    EXPECT_EQ(frames_sent[1], jog_frame(50.0f, -25.0f));
    EXPECT_EQ(frames_sent[2], jog_frame(50.0f, 0.0f));
    EXPECT_EQ(frames_sent[3], jog_frame(50.0f, 2.5f));
    // The stop names axis 3 with a second byte of 1.
    EXPECT_EQ(frames_sent[4], command_frame("CMD_STOP", "0301"));
    EXPECT_THAT(frames_sent[5], ::testing::StartsWith("CMD_SET_PULSE_COUNT "));
    EXPECT_THAT(frames_sent[5], ::testing::EndsWith("00000000"));
    EXPECT_THAT(log_lines(), Not(Contains(last_line_of("U Hardware home finished"))));
    // Zeroed where the negative switch lets go.
    EXPECT_NEAR(u_position(), 0.0, 0.1);
    // The command counter reads within 30 pulses of zero.
    sim().with_model([](Model& m) { EXPECT_NEAR(m.command_count(3), 0, 30); });
  }
}

// One ten digit version over the threshold, and versions that fall short in two ways, including 0.
INSTANTIATE_TEST_SUITE_P(Versions, UHomingByVersion,
                         ::testing::Values(UHoming{20230906, false}, UHoming{2023090601, true},
                                           UHoming{20130101, false}, UHoming{0, false}),
                         [](const auto& param_info) {
                           // Test names are "V" followed by the version.
                           std::string name = "V";
                           return name.append(std::to_string(param_info.param.version));
                         });

TEST_F(UDiagnosisTest, K3HalvesWithTwiceTheSteps) {
  start();
  ASSERT_TRUE(run());
  const float k3_for_12 = float_param(403);
  // Parameter 48 is U's step count, the page's 12 normally, doubled here.
  set_int(48, 24);
  // Restores k3 and puts U back near the start so that the second run begins like the first.
  set_float(403, 1000.0f);
  sim().with_model([](Model& m) { m.place(3, 2.0); });
  // Selects again so the page reads the new step count.
  select(kAxisU);
  start();
  ASSERT_TRUE(run());
  // Twice the steps over the same travel must give half the k3, within 1 %.
  EXPECT_NEAR(float_param(403) * 2.0f, k3_for_12, 0.01f * k3_for_12);
}

TEST_F(UDiagnosisTest, NegativeFirstInvertsTheMotorOnceEvenWhenTheTrialEndedThere) {
  // The motor wired the other way: the trial already runs into the negative limit.
  AxisMachine machine = test_u_machine();
  machine.motor_sign = -1;
  // With the motor reversed and U starting at 6.0, the trial's jog already reaches the negative
  // limit.
  machine.start = 6.0;
  set_machine(3, machine);
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("U Diagnosis finished_OK_2"));
  // Inverted once only: a single write of -1, even though the trial ended where the negative
  // search would begin.
  EXPECT_EQ(writes_of(409), 1);
  EXPECT_EQ(int_param(409), -1);
  EXPECT_NEAR(float_param(403), 1000.0f, 10.0f);
}

TEST_F(UDiagnosisTest, PulsesUnitNegativeFirstStoresEarlyWithoutK3) {
  // Parameter 49 at 0 selects the pulses unit.
  set_int(49, 0);
  set_float(406, 0.05f);  // 50 pulses/s at 0.001
  select(kAxisU);
  AxisMachine machine = test_u_machine();
  machine.motor_sign = -1;
  set_machine(3, machine);
  start();
  EXPECT_EQ(prompt.messages[0].notice.text, text("Diagnosis U Unit_Pulse Msg"));
  // In the pulses unit the mapping is fixed at 1, and its edit cannot be changed.
  EXPECT_EQ(page.edits[kMappingEdit], "1");
  EXPECT_FALSE(page.edit_enabled[kMappingEdit]);
  ASSERT_TRUE(run());
  // The leading "\r\n" ensures that the whole last line is this text.
  EXPECT_THAT(session->log(), ::testing::EndsWith("\r\n" + text("U Diagnosis finished_OK_1")));
  // Storing early in this order leaves k3 unwritten.
  EXPECT_EQ(writes_of(403), 0);
  EXPECT_EQ(int_param(409), -1);
}

TEST_F(UDiagnosisTest, PulsesUnitPositiveFirstRunsTheWholeMachine) {
  set_int(49, 0);
  set_float(406, 0.05f);
  select(kAxisU);
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("U Diagnosis finished_OK_2"));
  // Steps are not read in the pulses unit: the page's 12 stand.
  EXPECT_NEAR(float_param(403), 1000.0f, 10.0f);
}

TEST_F(UDiagnosisTest, NoAnswerThatItMovedStops) {
  // Answering no to the question whether U moved ends the run and stops U.
  prompt.answers = {PromptAnswer::ok, PromptAnswer::no};
  start();
  EXPECT_FALSE(session->running());
  EXPECT_EQ(last_log_line(), last_line_of("U Try to move failed"));
  EXPECT_THAT(stops(), Contains(std::pair{3, 1}));
}

TEST_F(UDiagnosisTest, BothLimitsAfterTheTrialStop) {
  start();
  // Both switches become active after the trial has begun.
  sim().with_model([](Model& m) {
    m.press_switch(3, Side::positive, true);
    m.press_switch(3, Side::negative, true);
  });
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("U Positive and Negative limiter triggered"));
}

TEST_F(UDiagnosisTest, AStuckSwitchEndsTheCreepInBoundedTime) {
  start();
  // The positive switch never lets go once pressed.
  for (int i = 0; i < 200 && session->running(); ++i) {
    // Whenever the positive limit bit 0x20 shows, the switch is pressed again so it never lets go.
    if (sim().with_model([](Model& m) { return m.axis_status(3) & 0x20; }))
      sim().with_model([](Model& m) { m.press_switch(3, Side::positive, true); });
    tick();
  }
  ASSERT_FALSE(session->running());
  // It creeps on until the negative switch stops it, still on the positive one.
  EXPECT_EQ(last_log_line(), last_line_of("Diagnosis axis stopped"));
  // All of this must fit in two minutes of controller time.
  EXPECT_LT(elapsed_seconds(), 120.0);
}

TEST_F(UDiagnosisTest, ZeroStepsGiveNoK3) {
  // Zero steps leave nothing to divide the travel by, so the run ends with the mapping error and
  // no k3.
  set_int(48, 0);
  select(kAxisU);
  start();
  ASSERT_TRUE(run());
  EXPECT_EQ(last_log_line(), last_line_of("U Diagnosis mapping error"));
  EXPECT_EQ(writes_of(403), 0);
}

}  // namespace
}  // namespace tunewright::testing
