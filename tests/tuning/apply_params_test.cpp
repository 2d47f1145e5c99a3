// The Apply sequence without a window, against the simulator: every frame in
// order with its values, the library registers, the quarter-speed limit, the
// checks that stop it before anything is sent, a failing re-initialisation,
// and which writes go back as loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "movaris/protocol/byte_order.h"
#include "movaris/sim/model.h"
#include "striking_controller.h"
#include "tunewright/flash_save.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/apply_params.h"
#include "tunewright/widgets/program_state.h"
#include "tuning_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;

// Scripted ApplyPorts. Notices and questions are recorded in order, every question gets
// answer_yes, and each flash store is counted and then run for real against the given controller
// and clock.
class RecordingPorts : public ApplyPorts {
 public:
  explicit RecordingPorts(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}
  void show(const Notice& notice) override { shown.push_back(notice); }
  bool ask(const Notice& question) override {
    asked.push_back(question);
    return answer_yes;
  }
  FlashSaveResult store_to_flash() override {
    ++stores;
    return flash_save_thread(controller_, clock_);
  }

  std::vector<Notice> shown;
  std::vector<Notice> asked;
  bool answer_yes = true;
  int stores = 0;

 private:
  Controller& controller_;
  Clock& clock_;
};

// Runs apply_params straight against the library controller, with RecordingPorts in place of the
// window's dialogs.
class ApplySequence : public TuningTest {
 protected:
  // The values a load of the axis gives, before the engineer edits them.
  AxisSetupLoad load(int axis) {
    // The load starts from a default AxisSetup with only the axis set, so any value the load
    // cannot read keeps that default.
    AxisSetup before;
    before.axis = axis;
    return load_axis_setup(library_controller(), before);
  }
  ApplyOutcome apply(const AxisSetup& values, const AxisSetupLoad* loaded = nullptr) {
    // The journal is cleared first, so sent() afterwards holds only this run's frames. The 8406
    // here is the number the CMD_CHECK_PASSWORD frames carry: 000020d6 in hex.
    ApplyInput input{values, loaded, 8406, theApp.settings().access_code, "Tunewright"};
    sim().clear_journal();
    return apply_params(library_controller(), input, ports);
  }
  // The frames movaris_initial sends on its own.
  std::vector<std::string> initial_frames() {
    // Cleared first, so the result holds only what movaris_initial sends by itself. The tests
    // expect the same frames again inside an Apply, which re-initialises.
    sim().clear_journal();
    EXPECT_EQ(library_controller().initial(), 0);
    return sent();
  }
  std::string access_code_frame() {
    // 24 bytes: the big-endian word 101 at offset 0, then the four access-code words of the
    // settings, each big-endian, at offsets 4, 8, 12 and 16. The last four bytes stay 0.
    std::vector<std::uint8_t> payload(24, 0);
    movaris::protocol::put_u32_be(101, payload.data());
    for (int i = 0; i < 4; ++i)
      movaris::protocol::put_u32_be(theApp.settings().access_code[static_cast<std::size_t>(i)],
                                    payload.data() + 4 * (i + 1));
    return command_frame("CMD_ACCESS_CODE", hex(payload));
  }
  // The tail expected after CMD_APPLY_PARAMS in a run that goes on to store; each such tail is one
  // count in ports.stores.
  std::vector<std::string> flash_frames() {
    // 2024-03-04 00:00:00 from the test clock.
    return {write_frame(25, 20240304), write_frame(26, 0), command_frame("CMD_SET_LONG_OP_TIME", "000007d0"),
            command_frame("CMD_STORE_FLASH", "01")};
  }
  int applies() {
    return sim().with_model([](movaris::sim::Model& m) { return m.host.apply_count; });
  }

  // Stores made through these ports use fast_clock, whatever clock the fixture gives theApp.
  RecordingPorts ports{library_controller(), fast_clock};
};

// Global options every Apply writes after the axis; global_frames() holds their frames.
void set_globals(AxisSetup& v) {
  // global_frames() lists what these become: driver_current 3 goes out as 6 on P35,
  // realtime_closed_loop as 1 on P59, and trace_log false as 0 on P94. P131's 500 does not come
  // from these values.
  v.light_solution = 2;
  v.driver_current = 3;
  v.touch_search_speed = 4.5f;
  v.touch_comeback_speed = 12.0f;
  v.probe_push_depth = 0.25f;
  v.joystick_comeback_speed = 8.0f;
  v.joystick_comeback_distance = 1.5f;
  v.inposition_time = 0.2f;
  v.jog_acceleration = 30;
  v.joystick_acceleration = 40;
  v.realtime_closed_loop = true;
  v.trace_log = false;
}

// The order of the global writes: after the axis's own writes and before CMD_APPLY_PARAMS, for X
// and for U alike.
std::vector<std::string> global_frames() {
  return {write_frame(63, 2),     write_frame(35, 6),    write_frame(81, 4.5f), write_frame(82, 12.0f),
          write_frame(80, 0.25f), write_frame(86, 8.0f), write_frame(87, 1.5f), write_frame(131, 500.0f),
          write_frame(33, 0.2f),  write_frame(44, 30),   write_frame(1933, 40), write_frame(59, 1),
          write_frame(94, 0)};
}

// Joins the expected parts in order, so each test writes its frame list as the stages of the
// sequence.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A refused read leaves its value, and every value made from it, missing:
// the starting value stays, never a 0 or a NaN from the failed word.
TEST_F(ApplySequence, ARefusedReadLeavesItsValuesMissing) {
  // P106 (maximum speed) and P100 (resolution) feed other values. The acceleration time comes from
  // P104 together with the maximum speed. The mapping factor, soft limits and home offset are
  // scaled by the resolution. P59 stands alone.
  sim().with_model([](movaris::sim::Model& m) { m.parameters.unreadable = {106, 100, 59}; });
  const AxisSetupLoad loaded = load(kAxisX);
  EXPECT_FALSE(loaded.complete);
  // The failed numbers come back as 100, 106, 59, not in the order they were set here.
  EXPECT_EQ(loaded.failed.numbers(), (std::vector<int>{100, 106, 59}));
  const AxisSetup start;
  for (const AxisMember member : {AxisMember{&AxisSetup::resolution}, AxisMember{&AxisSetup::max_speed},
                                  AxisMember{&AxisSetup::acceleration_time}, AxisMember{&AxisSetup::mapping_factor},
                                  AxisMember{&AxisSetup::positive_soft_limit}, AxisMember{&AxisSetup::home_offset},
                                  AxisMember{&AxisSetup::realtime_closed_loop}})
    EXPECT_TRUE(loaded.is_missing(member)) << member.index();
  // The deceleration distance goes to P135 as it is (2.0 gives 2.0 in the X-axis test), so neither
  // failed read touches it.
  EXPECT_FALSE(loaded.is_missing(&AxisSetup::decel_distance));
  EXPECT_EQ(loaded.values.max_speed, start.max_speed);
  EXPECT_EQ(loaded.values.acceleration_time, start.acceleration_time);
  EXPECT_EQ(loaded.values.positive_soft_limit, start.positive_soft_limit);
  // The words map holds only reads that succeeded. P104 is in it although the acceleration time
  // made from it is missing.
  EXPECT_FALSE(loaded.words.contains(106));
  EXPECT_TRUE(loaded.words.contains(104)) << "its own word was read";

  // U: without its unit nothing is known of its speeds.
  sim().with_model([](movaris::sim::Model& m) { m.parameters.unreadable = {49}; });
  const AxisSetupLoad u = load(kAxisU);
  EXPECT_TRUE(u.is_missing(&AxisSetup::u_unit));
  EXPECT_TRUE(u.is_missing(&AxisSetup::max_speed));
  EXPECT_TRUE(u.is_missing(&AxisSetup::homing_speed));
  EXPECT_FALSE(u.is_missing(&AxisSetup::u_steps));
}

TEST_F(ApplySequence, XAxisSendsEveryFrameInOrder) {
  // P1936 at 0 switches the quarter-speed limit on, so the homing speed of 30 goes out on P132 as
  // 10, a quarter of the maximum speed 40.
  set_int(1936, 0);
  AxisSetup v = load(0).values;
  v.resolution = 0.001f;
  v.max_speed = 40.0f;
  // P104 carries the maximum speed over the acceleration time: 40 / 0.5 = 80. The mapping factor
  // goes out on P103 divided by the resolution.
  v.acceleration_time = 0.5f;
  v.decel_distance = 2.0f;
  v.mapping_factor = 0.0012f;
  v.diagnosis_speed = 12.0f;
  v.positive_soft_limit = 250.0f;  // 249999 counts: 250 / 0.001f lies just below 250000
  // -0.0125 / 0.001 is -12.5, which truncates toward zero to -12 on P137.
  v.negative_soft_limit = -0.0125f;
  v.follow_error_limit = 3.5;
  v.inposition_window = 0.003f;
  v.homing_direction = 0;
  v.homing_signal = 1;
  v.homing_speed = 30.0f;
  // The offset and preset go out in counts: 1.25 / 0.001 = 1250 on P138, and -2.5 / 0.001 = -2500
  // on P139.
  v.home_offset = 1.25f;
  v.home_preset = -2.5f;
  v.loop_mode = 1;
  v.command_format = 1;
  set_globals(v);
  const std::vector<std::string> initial = initial_frames();

  const ApplyOutcome outcome = apply(v);
  EXPECT_EQ(outcome.end, ApplyEnd::applied);
  EXPECT_TRUE(ports.shown.empty());
  EXPECT_TRUE(ports.asked.empty()) << "0.001 is a usual resolution";
  // Sent twice: once before the re-initialisation, and once after it, ahead of the access code and
  // the read of P1936.
  const std::string password = command_frame("CMD_CHECK_PASSWORD", "000020d6");
  EXPECT_EQ(sent(),
            concat({{password},
                    initial,
                    {password, access_code_frame(), read_frame(1936)},
                    {write_frame(100, 0.001f), write_frame(104, 80.0f), write_frame(106, 40.0f), write_frame(135, 2.0f),
                     write_frame(103, 0.0012f / 0.001f), write_frame(141, 12.0f), write_frame(136, 249999),
                     write_frame(137, -12), write_frame(118, 3.5f), write_frame(123, 0.003f), write_frame(102, 0),
                     write_frame(170, 1), write_frame(132, 10.0f), write_frame(138, 1250), write_frame(139, -2500),
                     write_frame(117, 1), write_frame(108, 1)},
                    {read_frame(145)},
                    global_frames(),
                    {command_frame("CMD_APPLY_PARAMS", "42")},
                    flash_frames()}));
  // One store per applied run.
  EXPECT_EQ(ports.stores, 1);

  // The library took the maximum speed, and the other values it caches.
  EXPECT_EQ(library_register(106), std::bit_cast<std::uint32_t>(40.0f));
  EXPECT_EQ(library_register(100), std::bit_cast<std::uint32_t>(0.001f));
  EXPECT_EQ(library_register(123), std::bit_cast<std::uint32_t>(0.003f));
  EXPECT_EQ(library_register(136), 249999u);
  // The byte CMD_APPLY_PARAMS carried, as the simulator's model received it.
  EXPECT_EQ(sim().with_model([](movaris::sim::Model& m) { return m.host.apply_byte; }), 0x42);
}

TEST_F(ApplySequence, UAxisInStepsSendsItsTenWrites) {
  // P49 at 1 selects steps and P48 holds 24, which the load must show before the edits.
  set_int(49, 1);
  set_int(48, 24);
  AxisSetup v = load(3).values;
  ASSERT_EQ(v.u_unit, kUnitSteps);
  EXPECT_EQ(v.u_steps, 24);
  v.resolution = 0.0005f;
  v.max_speed = 3.0f;
  v.acceleration_time = 0.5f;
  v.u_steps = 36;
  v.mapping_factor = 0.001f;
  v.homing_direction = 1;
  v.homing_speed = 5.0f;  // above the maximum speed
  v.u_motor_direction = true;
  set_globals(v);
  const std::vector<std::string> initial = initial_frames();

  // In steps, P406 takes the maximum speed as it is and P404 gets 3.0 / 0.5 = 6.0. The homing
  // speed of 5.0 goes out on P432 as 3.0, the maximum speed. There is no quarter-speed cut and no
  // read of P145.
  EXPECT_EQ(apply(v).end, ApplyEnd::applied);
  const std::string password = command_frame("CMD_CHECK_PASSWORD", "000020d6");
  EXPECT_EQ(sent(), concat({{password},
                            initial,
                            {password, access_code_frame(), read_frame(1936)},
                            {write_frame(400, 0.0005f), write_frame(49, 1), write_frame(48, 36), write_frame(404, 6.0f),
                             write_frame(406, 3.0f), write_frame(403, 0.001f / 0.0005f), write_frame(402, 1),
                             write_frame(432, 3.0f), write_frame(409, 1)},
                            global_frames(),
                            {command_frame("CMD_APPLY_PARAMS", "40")},
                            flash_frames()}));
  EXPECT_EQ(library_register(406), std::bit_cast<std::uint32_t>(3.0f));
}

TEST_F(ApplySequence, UAxisInPulsesConvertsWithTheResolution) {
  // P49 at 0 selects pulses. Speeds are entered in pulses/s and multiplied by the resolution: 2000
  // × 0.001 = 2.0 on P406, then 2.0 / 0.5 = 4.0 on P404.
  set_int(49, 0);
  AxisSetup v = load(3).values;
  ASSERT_EQ(v.u_unit, kUnitPulses);
  v.resolution = 0.001f;
  v.max_speed = 2000.0f;  // pulses/s
  v.acceleration_time = 0.5f;
  v.homing_speed = 500.0f;
  v.u_motor_direction = false;
  EXPECT_EQ(apply(v).end, ApplyEnd::applied);
  EXPECT_EQ(float_param(406), 2.0f);
  EXPECT_EQ(float_param(404), 4.0f);
  EXPECT_EQ(library_register(406), std::bit_cast<std::uint32_t>(2.0f));
  EXPECT_EQ(float_param(432), 0.5f) << "500 pulses/s, no quarter-speed limit on U";
  // u_motor_direction false goes out as -1; the steps test shows true going out as 1.
  EXPECT_EQ(int_param(409), -1);
  const auto writes = sent();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), read_frame(145)), 0) << "P145 belongs to the linear axes";
}

// One quarter-speed case: the values set before Apply, and the homing speed expected on P132.
struct HomingCase {
  float max_speed;
  float homing_speed;
  std::int32_t free_homing_speed;  // P1936
  float written;
};
void PrintTo(const HomingCase& c, std::ostream* out) {
  *out << "max " << c.max_speed << " homing " << c.homing_speed << " P1936 " << c.free_homing_speed;
}

class QuarterSpeed : public ApplySequence, public ::testing::WithParamInterface<HomingCase> {};

TEST_P(QuarterSpeed, LimitsTheHomingSpeedUnlessP1936IsOne) {
  const HomingCase& c = GetParam();
  set_int(1936, c.free_homing_speed);
  AxisSetup v = load(0).values;
  v.max_speed = c.max_speed;
  v.homing_speed = c.homing_speed;
  ASSERT_EQ(apply(v).end, ApplyEnd::applied);
  EXPECT_EQ(float_param(132), c.written);
}

// With a maximum of 40 the quarter is 10. With P1936 at 0 or -1, a homing speed of 30 or 60 is cut
// to 10, while 8 and 10 pass unchanged. At 1 the homing speed is capped only by the maximum, so 30
// stays and 60 becomes 40.
INSTANTIATE_TEST_SUITE_P(Cases, QuarterSpeed,
                         ::testing::Values(HomingCase{40, 30, 0, 10}, HomingCase{40, 30, 1, 30},
                                           HomingCase{40, 60, 1, 40}, HomingCase{40, 60, 0, 10},
                                           HomingCase{40, 30, -1, 10}, HomingCase{40, 8, 0, 8},
                                           HomingCase{40, 10, 0, 10}));

// A maximum speed of 0 stops the run before even the password frame, with one error notice.
TEST_F(ApplySequence, TooSmallAMaximumSpeedSendsNothing) {
  AxisSetup v = load(0).values;
  v.max_speed = 0.0f;
  EXPECT_EQ(apply(v).end, ApplyEnd::max_speed_too_small);
  ASSERT_EQ(ports.shown.size(), 1u);
  EXPECT_EQ(ports.shown[0], (Notice{"最大运行速度太小！", "参数设置失败", NoticeIcon::error}));
  EXPECT_TRUE(sent().empty());
}

// 0.002 lies outside 0.0001 to 0.001, so the run asks first. A no ends it with nothing sent; a yes
// sends the value unchanged and counts one apply.
TEST_F(ApplySequence, AnUnusualResolutionAsksAndNoSendsNothing) {
  AxisSetup v = load(0).values;
  v.resolution = 0.002f;
  ports.answer_yes = false;
  EXPECT_EQ(apply(v).end, ApplyEnd::resolution_declined);
  ASSERT_EQ(ports.asked.size(), 1u);
  EXPECT_EQ(ports.asked[0], (Notice{lookup_text("Setting guide step1", "Resolution warring"),
                                    lookup_text("Setting guide step1", "Warring"), NoticeIcon::question}));
  EXPECT_TRUE(sent().empty());

  ports.answer_yes = true;
  EXPECT_EQ(apply(v).end, ApplyEnd::applied);
  EXPECT_EQ(float_param(100), 0.002f);
  EXPECT_EQ(applies(), 1);
}

TEST_F(ApplySequence, TheResolutionBoundsThemselvesDoNotAsk) {
  // Both ends of the accepted range pass without a question; 0.00009, just under the lower end,
  // asks once.
  for (const float resolution : {0.001f, 0.0001f}) {
    AxisSetup v = load(0).values;
    v.resolution = resolution;
    EXPECT_EQ(apply(v).end, ApplyEnd::applied);
  }
  AxisSetup v = load(0).values;
  v.resolution = 0.00009f;
  apply(v);
  EXPECT_EQ(ports.asked.size(), 1u);
}

TEST_F(ApplySequence, AFailingReinitialisationEndsAfterItsOwnFrames) {
  AxisSetup v = load(0).values;
  v.decel_distance = 7.0f;
  // Every identity read is dropped, so movaris_initial fails, and its result is appended to the
  // re-initialisation error text.
  sim().inject(Fault::drop(movaris::protocol::CMD_READ_IDENTITY).always());
  const ApplyOutcome outcome = apply(v);
  EXPECT_EQ(outcome.end, ApplyEnd::initial_failed);
  ASSERT_NE(outcome.initial_result, 0);
  ASSERT_EQ(ports.shown.size(), 1u);
  EXPECT_EQ(ports.shown[0].text,
            lookup_text("Setting guide step1", "Re-initial error") + " rtn:" + format_int(outcome.initial_result));
  EXPECT_EQ(ports.shown[0].caption, "Tunewright");

  const auto frames = sent();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), command_frame("CMD_CHECK_PASSWORD", "000020d6"));
  // After the first password frame only identity requests go out, however many there are. No
  // access code, writes or store follow.
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], command_frame("CMD_READ_IDENTITY", ""));
  EXPECT_EQ(ports.stores, 0);
}

TEST_F(ApplySequence, UntouchedValuesGoBackAsLoadedAndAChangeMovesWhatDependsOnIt) {
  // Words that no shown text reproduces.
  set_float(104, 300.0f);      // acceleration time 200/300
  set_float(103, 1.2345678f);  // mapping factor
  set_int(136, 600001);        // soft limit
  set_float(132, 12.345f);     // homing speed
  const AxisSetupLoad loaded = load(0);
  std::map<int, std::uint32_t> before;
  // Raw words are compared, so a value that went through a shown text and back would show up as a
  // changed bit pattern.
  for (const int n : {100, 103, 104, 106, 132, 136, 137, 138, 139}) before[n] = word(n);

  // P1936 at 1 keeps the quarter-speed limit from cutting the homing speed, so P132 can come back
  // unchanged.
  set_int(1936, 1);
  EXPECT_EQ(apply(loaded.values, &loaded).end, ApplyEnd::applied);
  for (const auto& [n, w] : before) EXPECT_EQ(word(n), w) << "P" << n << " untouched";

  // A new resolution: the values kept in counts or scaled by it follow.
  AxisSetup v = loaded.values;
  // Only the resolution changes. P103 and P136 are recomputed from the loaded mapping factor and
  // soft limit, while P104 and P132, which are not scaled by it, keep their words.
  v.resolution = 0.001f;
  apply(v, &loaded);
  EXPECT_EQ(float_param(100), 0.001f);
  EXPECT_EQ(float_param(103), loaded.values.mapping_factor / 0.001f);
  EXPECT_EQ(int_param(136), static_cast<std::int32_t>(loaded.values.positive_soft_limit / 0.001f));
  EXPECT_EQ(word(104), before[104]) << "the acceleration does not depend on the resolution";
  EXPECT_EQ(word(132), before[132]);
}

// A choice parameter: the value loaded into it, and the value Apply must write back.
struct ChoiceCase {
  const char* name;
  int axis;
  int number;
  std::int32_t loaded;
  std::int32_t written;
};
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class UntouchedChoices : public ApplySequence, public ::testing::WithParamInterface<ChoiceCase> {};

// The choices go as the page shows them, touched or not: the radio pair, the
// list's entry, the check box.
TEST_P(UntouchedChoices, AreWrittenAsThePageShowsThem) {
  const ChoiceCase& c = GetParam();
  // Each case's word is written exactly once, as the page shows it, even though nothing was
  // edited.
  set_int(c.number, c.loaded);
  const AxisSetupLoad loaded = load(c.axis);
  ASSERT_EQ(apply(loaded.values, &loaded).end, ApplyEnd::applied);
  const auto writes = sent();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), write_frame(c.number, c.written)), 1)
      << "P" << c.number << " loaded " << c.loaded;
  EXPECT_EQ(int_param(c.number), c.written);
}

// Values the page cannot show come back normalised: loop mode 3 as -1, driver current 3 as 4,
// realtime closed loop 0 as -1, trace log 5 as 0, and U motor direction 0 as -1. Listed values
// such as 10 or 1 go back as they were.
INSTANTIATE_TEST_SUITE_P(
    Parameters, UntouchedChoices,
    ::testing::Values(ChoiceCase{"LoopModeNoneSelected", 0, 117, 3, -1}, ChoiceCase{"LoopModeOpen", 0, 117, 0, 0},
                      ChoiceCase{"LoopModeClosed", 0, 117, 1, 1}, ChoiceCase{"DriverCurrentNotListed", 0, 35, 3, 4},
                      ChoiceCase{"DriverCurrentListed", 0, 35, 10, 10},
                      ChoiceCase{"RealtimeClosedLoopNeither", 0, 59, 0, -1},
                      ChoiceCase{"RealtimeClosedLoopOn", 0, 59, 1, 1}, ChoiceCase{"TraceLogOther", 0, 94, 5, 0},
                      ChoiceCase{"TraceLogOn", 0, 94, 1, 1}, ChoiceCase{"UMotorDirectionNeither", 3, 409, 0, -1},
                      ChoiceCase{"UMotorDirectionOn", 3, 409, 1, 1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& test) { return std::string(test.param.name); });

// A fault injected for the second Apply, the failures the outcome must list, and whether the
// settings still count as stored.
struct FailureCase {
  const char* name;
  Fault fault;
  std::vector<WriteFailure> failures;
  bool stored;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ApplyFailure : public ApplySequence, public ::testing::WithParamInterface<FailureCase> {};

// Every frame still goes out in its order; at the end the failure is told
// once, naming the step and its result, and the run does not count as applied.
TEST_P(ApplyFailure, IsToldOnceAtTheEndAfterEveryFrame) {
  const FailureCase& c = GetParam();
  AxisSetup v = load(0).values;
  v.decel_distance = 2.5f;
  // A healthy run first records the frame list that the faulted run must repeat.
  ASSERT_EQ(apply(v).end, ApplyEnd::applied);
  ASSERT_TRUE(ports.shown.empty());
  const std::vector<std::string> healthy = sent();

  // The fault hits only the second run. The same frames go out and the store is attempted again,
  // so ports.stores reaches 2.
  sim().inject(c.fault);
  const ApplyOutcome outcome = apply(v);
  EXPECT_EQ(sent(), healthy) << "the same frames in the same order";
  EXPECT_EQ(outcome.end, ApplyEnd::not_saved);
  EXPECT_EQ(outcome.writes.failures(), c.failures);
  EXPECT_EQ(outcome.writes.stored(), c.stored);
  ASSERT_EQ(ports.shown.size(), 1u);
  EXPECT_EQ(ports.shown[0], write_failures_notice(outcome.writes, "Tunewright"));
  EXPECT_EQ(ports.shown[0].icon, NoticeIcon::error);
  EXPECT_EQ(ports.stores, 2);
}

using movaris::protocol::CMD_APPLY_PARAMS;
using movaris::protocol::CMD_SET_LONG_OP_TIME;
using movaris::protocol::CMD_STORE_FLASH;
using movaris::protocol::CMD_WRITE_PARAM;

// Only a refused or unanswered CMD_STORE_FLASH leaves stored false. A refused write, apply or
// long-operation time still ends with the settings stored, though the run is reported as not
// saved.
INSTANTIATE_TEST_SUITE_P(
    Steps, ApplyFailure,
    ::testing::Values(
        // The first write of the run is P100.
        FailureCase{
            "WriteRefused", Fault::result_byte(CMD_WRITE_PARAM, 5).once(), {{WriteStep::param_write, 100, 5}}, true},
        FailureCase{"ApplyRefused", Fault::result_byte(CMD_APPLY_PARAMS, 3), {{WriteStep::apply_params, 0, 3}}, true},
        FailureCase{"LongOperationTimeRefused",
                    Fault::status_byte(CMD_SET_LONG_OP_TIME, 0xE2),
                    {{WriteStep::long_op_time, 0, 0xE2}},
                    true},
        FailureCase{"StoreRefused", Fault::result_byte(CMD_STORE_FLASH, 1), {{WriteStep::store_flash, 0, 1}}, false},
        // A reply that says "no reply yet": the library counts it as a store
        // that got no answer (0x11).
        FailureCase{
            "StoreUnanswered", Fault::status_byte(CMD_STORE_FLASH, 0x11), {{WriteStep::store_flash, 0, 0x11}}, false}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return std::string(test.param.name); });

TEST_F(ApplySequence, AControllerGoneHalfwayFailsEveryLaterStepAndOnlyTheFirstFewAreListed) {
  AxisSetup v = load(0).values;
  v.decel_distance = 2.5f;
  const std::uint32_t stored_before =
      sim().with_model([](movaris::sim::Model& m) { return m.parameters.flash()[135]; });
  // The striking controller kills the simulator's controller when a pass-through CMD_WRITE_PARAM
  // goes out, just before P100. struck at 1 shows this happened once.
  StrikingController striking{library_controller()};
  striking.strike_code = movaris::protocol::pass_through_code(CMD_WRITE_PARAM);
  striking.before = [this] { kill_controller(); };
  ApplyInput input{v, nullptr, 8406, theApp.settings().access_code, "Tunewright"};
  const ApplyOutcome outcome = apply_params(striking, input, ports);
  ASSERT_EQ(striking.struck, 1);
  EXPECT_EQ(outcome.end, ApplyEnd::not_saved);
  EXPECT_FALSE(outcome.writes.stored());
  ASSERT_EQ(ports.shown.size(), 1u) << "told once";
  const std::string& text = ports.shown[0].text;
  // The notice names the first failures and ends with the List more text, filled in with the total
  // number of failures.
  EXPECT_NE(text.find(lookup_text("Write failures", "Not stored")), std::string::npos) << text;
  EXPECT_NE(text.find("P100"), std::string::npos) << "the first write named";
  EXPECT_NE(text.find(fill_in(lookup_text("Start Page", "List more"),
                              {format_int(static_cast<std::int64_t>(outcome.writes.failures().size()))})),
            std::string::npos)
      << text;
  // P135's flash word keeps its old value, because the new 2.5 never reached flash.
  EXPECT_EQ(sim().with_model([](movaris::sim::Model& m) { return m.parameters.flash()[135]; }), stored_before);
}

TEST_F(ApplySequence, AnUnconfiguredUAxisTakesTheStepsDefaults) {
  // P49 at -1 names no unit. The load then takes the steps defaults (resolution 0.001, maximum
  // speed 2.0, acceleration time 0.5) instead of the words set on P400, P406 and P404.
  set_int(49, -1);
  set_float(400, 0.0123f);
  set_float(406, 77.0f);
  set_float(404, 4.0f);
  const AxisSetupLoad loaded = load(3);
  EXPECT_EQ(loaded.values.u_unit, kUnitSteps);
  EXPECT_EQ(loaded.values.resolution, 0.001f);
  EXPECT_EQ(loaded.values.max_speed, 2.0f);
  EXPECT_EQ(loaded.values.acceleration_time, 0.5f);
  apply(loaded.values, &loaded);
  EXPECT_EQ(int_param(49), 1);
  EXPECT_EQ(float_param(400), 0.001f) << "the stand-in, not the word read";
  EXPECT_EQ(float_param(406), 2.0f);
  // This 4.0 is 2.0 / 0.5, the default speed over the default acceleration time; it is not the 4.0
  // set on P404 before the load.
  EXPECT_EQ(float_param(404), 4.0f);
}

struct CountCase {
  float mm;
  float resolution;
  std::int32_t counts;
  bool fits;
};
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.mm << " mm at " << c.resolution; }

class Counts : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counts, TruncateTowardZeroAndSaturate) {
  const CountCase& c = GetParam();
  EXPECT_EQ(counts_fit(c.mm, c.resolution), c.fits);
  EXPECT_EQ(to_counts(c.mm, c.resolution), c.counts);
}

// Conversion is single precision and saturates. 3e6 / 0.001 overflows int32 and clamps to its
// limit with fits false, and a zero resolution clamps to the maximum. 0.0009765625 is 2^-10, so
// 250 converts exactly to 256000.
INSTANTIATE_TEST_SUITE_P(Cases, Counts,
                         ::testing::Values(CountCase{-0.0125f, 0.001f, -12, true}, CountCase{0.0125f, 0.001f, 12, true},
                                           // Single precision: 250 / 0.001f lies just below 250000.
                                           CountCase{250.0f, 0.001f, 249999, true},
                                           CountCase{250.0f, 0.0009765625f, 256000, true},
                                           CountCase{3000000.0f, 0.001f, 2147483647, false},
                                           CountCase{-3000000.0f, 0.001f, -2147483647 - 1, false},
                                           CountCase{1.0f, 0.0f, 2147483647, false}));

struct LeadingCase {
  const char* text;
  double value;
};
void PrintTo(const LeadingCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class LeadingNumber : public ::testing::TestWithParam<LeadingCase> {};

// Unlike the C library's strtod, inf and hex text read as 0 here. An exponent with no digits is
// ignored, so 1e gives 1, and a comma ends the number.
TEST_P(LeadingNumber, ReadsLikeAtof) { EXPECT_EQ(leading_double(GetParam().text), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Cases, LeadingNumber,
                         ::testing::Values(LeadingCase{"  12.5mm", 12.5}, LeadingCase{"-0.0125", -0.0125},
                                           LeadingCase{"+3e2x", 300.0}, LeadingCase{"1e", 1.0}, LeadingCase{".5", 0.5},
                                           LeadingCase{"abc", 0.0}, LeadingCase{"", 0.0}, LeadingCase{"-", 0.0},
                                           LeadingCase{"inf", 0.0}, LeadingCase{"0x10", 0.0}, LeadingCase{"1,5", 1.0}));

}  // namespace
}  // namespace tunewright::testing
