// The version exports, the stubs' fixed results, and the answers of the
// exports before movaris_initial.
#include <cstring>
#include <functional>

#include "case_name.h"
#include "exports_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

// Checks exports that answer without the controller or from cached values: the version text, the
// firmware text built from one identity exchange, the stubs' constant results, and the
// MOVARIS_RC_NO_LINK answer of real exports before movaris_initial. FreshLibraryTest gives a
// library that has not run movaris_initial. ConnectedExportTest is the connected fixture, whose
// simulated controller a subclass can shape in configure_controller. The stubs are listed once in
// kStubs as name, call and expected result, and that table is replayed both before and after
// connecting. The before-initial exports form a parameterised suite named by CaseName, and each
// case must leave lCommunicationCount at zero.
class DllVersion : public FreshLibraryTest {};

TEST_F(DllVersion, IsTheVersionTextWithoutAnyLink) {
  char text[8];
  // Filling the buffer with 'x' makes EXPECT_STREQ also prove that the terminator was written.
  // Eight bytes hold the seven characters and the NUL.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(movaris_get_dll_version(text), 0);
  EXPECT_STREQ(text, "Ver4.91");
  // An lCommunicationCount of 0 shows the version came back with no exchange.
  EXPECT_EQ(sdk::state().lCommunicationCount.load(), 0);
}

class FirmwareTest : public ConnectedExportTest {
 protected:
  // The model's identity is set before the fixture connects. Read as a signed 32-bit number,
  // 0x80000001 is -2147483647, which is what the text must show.
  void configure_controller() override {
    sim().with_model([](sim::Model& m) {
      m.identity.comm_firmware = 0x80000001;  // printed as a signed number
      m.identity.fpga_version = 202;
      m.identity.mdsp_version = 20230906;
    });
  }
};

TEST_F(FirmwareTest, TextCarriesCommunicationFpgaAndMdspNumbers) {
  char text[50];
  // Each number follows its label, the three are separated by single spaces, and the communication
  // firmware is printed signed.
  EXPECT_EQ(movaris_get_firmware(text), 0);
  EXPECT_STREQ(text, "Com:-2147483647 FPGA:202 MDSP:20230906");
  const auto frames = sim().journal();
  ASSERT_EQ(frames.size(), 1u);
  // A single frame of type 1, expecting eight bytes back, is the whole exchange behind the text.
  EXPECT_EQ(frames[0].type, 1);
  EXPECT_EQ(frames[0].command, 254);
  EXPECT_EQ(frames[0].back_len, 8);
}

TEST_F(FirmwareTest, FailedExchangeGivesComZeroAndTheCachedVersions) {
  sim().with_model([](sim::Model& m) { m.identity.fpga_version = 999; });  // not read again
  break_link();
  char text[50];
  // With the link broken the call returns MOVARIS_RC_NO_LINK and writes Com as 0. FPGA and MDSP
  // keep 202 and 20230906 from the earlier identity read, not the 999 now in the model.
  EXPECT_EQ(movaris_get_firmware(text), MOVARIS_RC_NO_LINK);
  EXPECT_STREQ(text, "Com:0 FPGA:202 MDSP:20230906");
}

// One stub entry: the export's name, shown when a check fails, a call with fixed arguments, and
// the result it must return.
struct StubCase {
  const char* name;
  std::function<int()> call;
  int result;
};

// Shared scratch for the stubs' double pointers. Its eight elements let movaris_get_profile_ts
// take g_d and g_d + 4 as two separate outputs.
double g_d[8];
// Shared scratch for int pointers; movaris_get_PID takes three neighbouring slots, g_i, g_i + 1
// and g_i + 2.
int g_i[20];
// Text buffer for movaris_get_err_msg and for movaris_get_firmware in the before-initial suite.
char g_text[64];

// Every stub, with its fixed result.
const StubCase kStubs[] = {
    {"movaris_linear_move_to", [] { return movaris_linear_move_to(7, 10.0, g_d); }, 0},
    {"movaris_arc_move_xy", [] { return movaris_arc_move_xy(1, 2, 3, 4); }, 0},
    {"movaris_arc_move_yz", [] { return movaris_arc_move_yz(1, 2, 3, 4); }, 0},
    {"movaris_arc_move_zx", [] { return movaris_arc_move_zx(1, 2, 3, 4); }, 0},
    {"movaris_clear_auto_touch_err", [] { return movaris_clear_auto_touch_err(); }, 1},
    {"movaris_reset", [] { return movaris_reset(); }, 1},
    {"movaris_clear_MDSP_param", [] { return movaris_clear_MDSP_param(0); }, 1},
    {"movaris_clear_motion_err", [] { return movaris_clear_motion_err(0); }, 1},
    {"movaris_enable_Error_Log", [] { return movaris_enable_Error_Log(1); }, 1},
    {"movaris_enable_pulse_output", [] { return movaris_enable_pulse_output(1); }, 1},
    {"movaris_get_INP_time", [] { return movaris_get_INP_time(g_d); }, 1},
    {"movaris_get_INP_time_3D", [] { return movaris_get_INP_time_3D(g_d); }, 1},
    {"movaris_get_IO_config", [] { return movaris_get_IO_config(g_i); }, 1},
    {"movaris_get_RI_mode", [] { return movaris_get_RI_mode(g_i); }, 1},
    {"movaris_get_control_panel_type", [] { return movaris_get_control_panel_type(g_i); }, 1},
    {"movaris_get_count_dir", [] { return movaris_get_count_dir(g_i); }, 1},
    {"movaris_get_design_max_speed", [] { return movaris_get_design_max_speed(g_d); }, 1},
    {"movaris_get_err_msg", [] { return movaris_get_err_msg(g_text); }, 1},
    {"movaris_get_follow_err", [] { return movaris_get_follow_err(g_d); }, 1},
    {"movaris_get_joystick_ID", [] { return movaris_get_joystick_ID(g_i); }, 1},
    {"movaris_get_joystick_calibration", [] { return movaris_get_joystick_calibration(g_i); }, 1},
    {"movaris_get_light_current", [] { return movaris_get_light_current(g_i); }, 1},
    {"movaris_get_light_property", [] { return movaris_get_light_property(g_i); }, 1},
    {"movaris_get_limit_brake_distance", [] { return movaris_get_limit_brake_distance(g_d); }, 1},
    {"movaris_get_machine_type", [] { return movaris_get_machine_type(g_i); }, 1},
    {"movaris_get_movaris_ID", [] { return movaris_get_movaris_ID(g_i); }, 1},
    {"movaris_get_power_voltage", [] { return movaris_get_power_voltage(g_d); }, 1},
    {"movaris_get_probe_brake_distance", [] { return movaris_get_probe_brake_distance(g_d); }, 1},
    {"movaris_get_pulse_dir", [] { return movaris_get_pulse_dir(g_i); }, 1},
    {"movaris_get_trig_debounce", [] { return movaris_get_trig_debounce(g_i); }, 1},
    {"movaris_set_function_describe", [] { return movaris_set_function_describe(g_i); }, 1},
    {"movaris_set_inposition_precision_3D", [] { return movaris_set_inposition_precision_3D(g_d); }, 1},
    {"movaris_set_inposition_precision_3D_save", [] { return movaris_set_inposition_precision_3D_save(g_d); }, 1},
    {"movaris_set_inposition_precision_save", [] { return movaris_set_inposition_precision_save(g_d); }, 1},
    {"movaris_set_joystick_ID", [] { return movaris_set_joystick_ID(1); }, 1},
    {"movaris_set_lens_type", [] { return movaris_set_lens_type(1); }, 1},
    {"movaris_set_machine_type", [] { return movaris_set_machine_type(1); }, 1},
    {"movaris_set_measure_mode", [] { return movaris_set_measure_mode(1); }, 1},
    {"movaris_set_movaris_ID", [] { return movaris_set_movaris_ID(1); }, 1},
    {"movaris_set_scale_resolution", [] { return movaris_set_scale_resolution(g_d); }, 1},
    {"movaris_set_scale_resolution_save", [] { return movaris_set_scale_resolution_save(g_d); }, 1},
    {"movaris_set_trig_debounce", [] { return movaris_set_trig_debounce(1); }, 1},
    {"movaris_zoom", [] { return movaris_zoom(1); }, 1},
    {"movaris_close_loop", [] { return movaris_close_loop(0, 1); }, 1},
    {"movaris_get_CPLD16", [] { return movaris_get_CPLD16(0, g_i); }, 1},
    {"movaris_get_CPLD32", [] { return movaris_get_CPLD32(0, g_i); }, 1},
    {"movaris_get_GP_inport", [] { return movaris_get_GP_inport(0, g_i); }, 1},
    {"movaris_get_GP_outport", [] { return movaris_get_GP_outport(0, g_i); }, 1},
    {"movaris_get_PID_tunning", [] { return movaris_get_PID_tunning(0, g_i); }, 1},
    {"movaris_get_SD_speed", [] { return movaris_get_SD_speed(0, g_d); }, 1},
    {"movaris_get_auto_enable", [] { return movaris_get_auto_enable(0, g_i); }, 1},
    {"movaris_get_controller_msg", [] { return movaris_get_controller_msg(0, g_i); }, 1},
    {"movaris_get_inposition_mode", [] { return movaris_get_inposition_mode(0, g_i); }, 1},
    {"movaris_get_max_En", [] { return movaris_get_max_En(0, g_i); }, 1},
    {"movaris_get_offset", [] { return movaris_get_offset(0, g_d); }, 1},
    {"movaris_get_profile_ts", [] { return movaris_get_profile_ts(g_d, g_d + 4); }, 1},
    {"movaris_get_pulse_scale_map", [] { return movaris_get_pulse_scale_map(0, g_d); }, 1},
    {"movaris_get_squash", [] { return movaris_get_squash(0, g_d); }, 1},
    {"movaris_get_sum_max", [] { return movaris_get_sum_max(0, g_d); }, 1},
    {"movaris_servo_enable", [] { return movaris_servo_enable(0, 1); }, 1},
    {"movaris_set_CPLD16", [] { return movaris_set_CPLD16(0, 1); }, 1},
    {"movaris_set_CPLD32", [] { return movaris_set_CPLD32(0, 1); }, 1},
    {"movaris_set_GP_outport", [] { return movaris_set_GP_outport(0, 1); }, 1},
    {"movaris_set_INP_time", [] { return movaris_set_INP_time(0.1); }, 1},
    {"movaris_set_INP_time_3D", [] { return movaris_set_INP_time_3D(0.1); }, 1},
    {"movaris_set_INP_time_3D_save", [] { return movaris_set_INP_time_3D_save(0.1); }, 1},
    {"movaris_set_INP_time_save", [] { return movaris_set_INP_time_save(0.1); }, 1},
    {"movaris_set_IO_config", [] { return movaris_set_IO_config(0, 1); }, 1},
    {"movaris_set_RI_function", [] { return movaris_set_RI_function(0, 1); }, 1},
    {"movaris_set_RI_mode", [] { return movaris_set_RI_mode(0, 1); }, 1},
    {"movaris_set_auto_enable", [] { return movaris_set_auto_enable(0, 1); }, 1},
    {"movaris_set_channel_light", [] { return movaris_set_channel_light(0, 1); }, 1},
    {"movaris_set_control_panel_type", [] { return movaris_set_control_panel_type(0, 1); }, 1},
    {"movaris_set_count_dir", [] { return movaris_set_count_dir(0, 1); }, 1},
    {"movaris_set_design_max_speed", [] { return movaris_set_design_max_speed(0, 1); }, 1},
    {"movaris_set_follow_err", [] { return movaris_set_follow_err(0, 1); }, 1},
    {"movaris_set_inposition_mode", [] { return movaris_set_inposition_mode(0, 1); }, 1},
    {"movaris_set_inposition_mode_save", [] { return movaris_set_inposition_mode_save(0, 1); }, 1},
    {"movaris_set_joystick_calibration", [] { return movaris_set_joystick_calibration(0, 1); }, 1},
    {"movaris_set_limit_brake_distance", [] { return movaris_set_limit_brake_distance(0, 1); }, 1},
    {"movaris_set_pulse_dir", [] { return movaris_set_pulse_dir(0, 1); }, 1},
    {"movaris_get_MOF_capture", [] { return movaris_get_MOF_capture(g_d, g_d, g_d); }, 1},
    {"movaris_get_SD_position", [] { return movaris_get_SD_position(g_d, g_d, g_d); }, 1},
    {"movaris_get_footswitch_capture", [] { return movaris_get_footswitch_capture(g_d, g_d, g_d); }, 1},
    {"movaris_light_doubling", [] { return movaris_light_doubling(0, 2, 0); }, 1},
    {"movaris_set_offset", [] { return movaris_set_offset(0, 1.0); }, 1},
    {"movaris_set_output_voltage", [] { return movaris_set_output_voltage(0, 1.0); }, 1},
    {"movaris_set_probe", [] { return movaris_set_probe(0, 1.0); }, 1},
    {"movaris_set_probe_brake_distance", [] { return movaris_set_probe_brake_distance(0, 1.0); }, 1},
    {"movaris_set_profile", [] { return movaris_set_profile(0, 1.0); }, 1},
    {"movaris_set_profile_ts", [] { return movaris_set_profile_ts(0, 1.0); }, 1},
    {"movaris_set_pulse_scale_map", [] { return movaris_set_pulse_scale_map(0, 1.0); }, 1},
    {"movaris_set_sum_max", [] { return movaris_set_sum_max(0, 1.0); }, 1},
    {"movaris_get_PID", [] { return movaris_get_PID(0, g_i, g_i + 1, g_i + 2); }, 1},
    {"movaris_set_SD_speed", [] { return movaris_set_SD_speed(0, 1.0, 0); }, 1},
    {"movaris_set_squash", [] { return movaris_set_squash(0, 1.0, 1); }, 1},
    {"movaris_set_PID", [] { return movaris_set_PID(0, 1, 2, 3, 4); }, 1},
    {"movaris_set_soft_limit_save", [] { return movaris_set_soft_limit_save(0, 1.0, -1.0); }, 1},
    {"movaris_set_SD_position", [] { return movaris_set_SD_position(1.0, 2.0, 3.0); }, 1},
};

// Guards the table itself. Adding or removing a stub must update the count of 99. The four entries
// that return 0 are movaris_linear_move_to and the three arc moves, and every other stub returns
// 1.
TEST(Stubs, NinetyNineOfWhichFourReturnZero) {
  EXPECT_EQ(std::size(kStubs), 99u);
  int zeros = 0;
  for (const StubCase& stub : kStubs) zeros += stub.result == 0;
  EXPECT_EQ(zeros, 4);
}

class StubsBeforeInitial : public FreshLibraryTest {};

TEST_F(StubsBeforeInitial, ReturnTheirFixedValue) {
  // The stubs give their fixed value even with no link, and none of them counts a communication.
  for (const StubCase& stub : kStubs) EXPECT_EQ(stub.call(), stub.result) << stub.name;
  EXPECT_EQ(sdk::state().lCommunicationCount.load(), 0);
}

class ConnectedStubTest : public ConnectedExportTest {};

TEST_F(ConnectedStubTest, SendNothingAndTouchNoState) {
  // After connecting, the same calls must leave the journal empty, so no stub sends a frame.
  for (const StubCase& stub : kStubs) EXPECT_EQ(stub.call(), stub.result) << stub.name;
  EXPECT_TRUE(sim().journal().empty());
  EXPECT_EQ(sdk::state().param(94), 0);  // movaris_enable_Error_Log(1) does not switch the trace
  int word = 0;
  // movaris_get_output runs only after the journal check above, so any frame it sends cannot spoil
  // that check. It returns 0 with the word 0xFFFF after all the stubs have run.
  EXPECT_EQ(movaris_get_output(&word), 0);
  EXPECT_EQ(word, 0xFFFF);
}

struct BeforeInitialCase {
  const char* what;
  std::function<int()> call;
};

class BeforeInitialTest : public FreshLibraryTest, public ::testing::WithParamInterface<BeforeInitialCase> {};

TEST_P(BeforeInitialTest, Answers31WithoutIo) {
  // Each export returns MOVARIS_RC_NO_LINK before movaris_initial. An lCommunicationCount of 0
  // shows no exchange was attempted.
  EXPECT_EQ(GetParam().call(), MOVARIS_RC_NO_LINK) << GetParam().what;
  EXPECT_EQ(sdk::state().lCommunicationCount.load(), 0);
}

// Array inputs for the exports that read them: three speeds, four in-position windows and four
// pulse counts.
const double kSpeeds[3] = {1, 2, 3};
const double kWindow[4] = {0.01, 0.01, 0.01, 0.01};
// Value-initialised, so all four counts are 0.
const int kCounts[4] = {};

INSTANTIATE_TEST_SUITE_P(
    Exports, BeforeInitialTest,
    ::testing::Values(BeforeInitialCase{"go home", [] { return movaris_go_home(0, 10); }},
                      BeforeInitialCase{"single move", [] { return movaris_single_move_to(0, 10, 1); }},
                      BeforeInitialCase{"single move U", [] { return movaris_single_move_to(3, 10, 1); }},
                      BeforeInitialCase{"XY", [] { return movaris_XY_move_to(10, kSpeeds); }},
                      BeforeInitialCase{"XYZ relative", [] { return movaris_XYZ_move_to_rel(10, kSpeeds); }},
                      BeforeInitialCase{"jog", [] { return movaris_jog_start(0, 10); }},
                      BeforeInitialCase{"jog stop", [] { return movaris_jog_stop(); }},
                      BeforeInitialCase{"touch move", [] { return movaris_touch_move(1, 1, 1, kSpeeds); }},
                      BeforeInitialCase{"clear status", [] { return movaris_clear_status(0); }},
                      BeforeInitialCase{"max speed", [] { return movaris_get_max_speed(g_d); }},
                      BeforeInitialCase{"motion status", [] { return movaris_get_motion_status(g_i); }},
                      BeforeInitialCase{"time", [] { return movaris_get_time(g_i, g_i, g_i, g_i, g_i, g_i, g_i); }},
                      BeforeInitialCase{"probe", [] { return movaris_get_probe_capture(g_d, g_d, g_d); }},
                      BeforeInitialCase{"function describe", [] { return movaris_get_function_describe(g_i); }},
                      BeforeInitialCase{"output", [] { return movaris_get_output(g_i); }},
                      BeforeInitialCase{"set output", [] { return movaris_set_output(0); }},
                      BeforeInitialCase{"scale of Y", [] { return movaris_set_scale2(1, 10.0); }},
                      BeforeInitialCase{"scale of XYZ", [] { return movaris_set_scale(1.0, 2.0, 3.0); }},
                      BeforeInitialCase{"soft limit", [] { return movaris_set_soft_limit(0, 1.0, -1.0); }},
                      BeforeInitialCase{"joystick on", [] { return movaris_enable_joystick(kSpeeds, kSpeeds); }},
                      BeforeInitialCase{"pulse count", [] { return movaris_set_pulse_count(kCounts); }},
                      BeforeInitialCase{"in-position", [] { return movaris_set_inposition_precision(kWindow); }},
                      BeforeInitialCase{"monitor", [] { return movaris_get_MDSP_param(0, g_i); }},
                      BeforeInitialCase{"firmware", [] { return movaris_get_firmware(g_text); }}),
    CaseName());

class BeforeInitial : public FreshLibraryTest {};

TEST_F(BeforeInitial, ConverterValuesAnswerWithThePassThroughCode) {
  int adc[3] = {5, 5, 5};
  // Before movaris_initial this export answers MOVARIS_RC_NET_SETUP_FAILED instead of
  // MOVARIS_RC_NO_LINK, and it still sets the first value from 5 to 0.
  EXPECT_EQ(movaris_get_joystick_ADC(adc), MOVARIS_RC_NET_SETUP_FAILED);
  EXPECT_EQ(adc[0], 0);
}

TEST_F(BeforeInitial, InPositionCacheIsNotTouchedWhenTheLockRefuses) {
  // When the lock refuses the call, cached parameter 123 stays 0, so the cache is not written
  // before the lock is taken.
  EXPECT_EQ(movaris_set_inposition_precision(kWindow), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(sdk::state().param(123), 0);
}

}  // namespace
}  // namespace movaris::testing
