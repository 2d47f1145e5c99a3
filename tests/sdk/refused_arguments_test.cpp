// Refused arguments, one table over every export that refuses any: each case
// answers MOVARIS_RC_INVALID_ARGUMENT, sends no frame, pauses nowhere, writes
// none of the caller's buffers, changes no library register and leaves the
// call lock free.
#include <algorithm>
#include <functional>
#include <limits>

#include "case_name.h"
#include "exports_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

// Not-a-number and infinity feed the cases that must be refused because a double argument is not a
// finite value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Fill patterns each buffer gets before a case: a byte of 0xAA, an int of 0x5A5A5A5A or a double
// of 12345.0 that differs afterwards shows the refused export wrote to a caller's buffer.
constexpr std::uint8_t kUntouchedByte = 0xAA;
constexpr int kUntouchedInt = 0x5A5A5A5A;
constexpr double kUntouchedDouble = 12345.0;

// The caller's buffers every case uses, refilled before each.
std::uint8_t g_in[64];
// Output bytes for movaris_super_command, checked byte by byte after every case.
std::uint8_t g_out[64];
// Twenty ints cover movaris_get_function_describe's twenty entries and the seven clock parts that
// i to i + 6 point at.
int g_ints[20];
// Eight doubles cover the widest double outputs the table uses, the six probe values at d to d +
// 5.
double g_doubles[8];
// These short aliases let the table pass d, d + 1 or i + 5 as valid pointers beside the single
// null one. The refusal can then come only from that null argument.
double* const d = g_doubles;
int* const i = g_ints;

// Valid coordinate arrays, used where a case should fail on a different argument, such as a NaN
// speed or radius, or the other joystick array being null.
const double kGood2[2] = {1.0, 2.0};
const double kGood3[3] = {1.0, 2.0, 3.0};
const double kNaN3[3] = {1.0, kNaN, 3.0};
// 1e39 is above the largest float, about 3.4e38, so narrowing it to float cannot keep the value.
// The case expects a refusal, not an overflowed target.
const double kHuge3[3] = {1.0, 2.0, 1e39};  // beyond float range
// Four in-position windows with one NaN among them; the other three are valid, so only the NaN can
// cause the refusal.
const double kNaN4[4] = {0.1, kNaN, 0.1, 0.1};
// Worked: 214749 x 10000 = 2,147,490,000, which is above INT32_MAX = 2,147,483,647, so the second
// value cannot be sent as a 32-bit count.
const double kBeyondInt32[3] = {0.0, 214749.0, 0.0};  // x 10000 > int32

// what names the case for CaseName and for failure messages; call runs one export with its bad
// argument and returns that export's result code.
struct RefusedCall {
  const char* what;
  std::function<int()> call;
};

// Connected on purpose: with a live link, an empty journal proves the export decided not to send.
// It does not merely show that there was nothing to send to.
class RefusedArgumentTest : public ConnectedExportTest, public ::testing::WithParamInterface<RefusedCall> {};

TEST_P(RefusedArgumentTest, ChangesNothingAndSendsNothing) {
  // The input bytes get a different fill than the outputs. They are only read by the export and
  // are never compared afterwards.
  std::fill(std::begin(g_in), std::end(g_in), std::uint8_t{0x7F});
  std::fill(std::begin(g_out), std::end(g_out), kUntouchedByte);
  std::fill(std::begin(g_ints), std::end(g_ints), kUntouchedInt);
  std::fill(std::begin(g_doubles), std::end(g_doubles), kUntouchedDouble);
  // One info register and two cache registers are snapshotted. Cases that target register 245 or
  // 750, or that set in-position windows, can then be shown to have changed nothing.
  const std::int32_t free_register = info_register(245);
  const std::int32_t cache_slot = cache_register(750);
  const std::int32_t window = cache_register(223);  // Y in-position window

  // The code must be exactly MOVARIS_RC_INVALID_ARGUMENT; an exchange failure or a missing-link
  // code here would mean the check happened too late.
  EXPECT_EQ(GetParam().call(), MOVARIS_RC_INVALID_ARGUMENT);
  // An empty journal means no frame reached the simulator. No pauses means the export did not wait
  // or retry before refusing.
  EXPECT_TRUE(sim().journal().empty());
  EXPECT_TRUE(clock().pauses().empty());
  // Each element is compared with its fill value, so even a partial write, such as the first of
  // four ints, fails the case.
  EXPECT_TRUE(std::all_of(std::begin(g_out), std::end(g_out), [](std::uint8_t b) { return b == kUntouchedByte; }));
  EXPECT_TRUE(std::all_of(std::begin(g_ints), std::end(g_ints), [](int v) { return v == kUntouchedInt; }));
  EXPECT_TRUE(std::all_of(std::begin(g_doubles), std::end(g_doubles), [](double v) { return v == kUntouchedDouble; }));
  EXPECT_EQ(info_register(245), free_register);
  EXPECT_EQ(cache_register(750), cache_slot);
  EXPECT_EQ(cache_register(223), window);
  // Axis 0 with mode 0 lies inside the ranges the table accepts, so this call can only fail if the
  // refused call left the library unable to take a new call.
  EXPECT_EQ(movaris_stop(0, 0), 0);  // the lock was not left taken
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Exports, RefusedArgumentTest,
    ::testing::Values(
        // movaris_super_command: lengths, buffers and register sizes.
        RefusedCall{"pass-through negative in_len", [] { return movaris_super_command(78, -1, 4, g_in, g_out); }},
        RefusedCall{"pass-through negative out_len", [] { return movaris_super_command(78, 2, -1, g_in, g_out); }},
        RefusedCall{"pass-through in_len above 60", [] { return movaris_super_command(78, 61, 4, g_in, g_out); }},
        RefusedCall{"pass-through out_len above 60", [] { return movaris_super_command(78, 2, 61, g_in, g_out); }},
        RefusedCall{"pass-through huge in_len", [] { return movaris_super_command(169, 0x7FFFFFFF, 0, g_in, g_out); }},
        RefusedCall{"pass-through null in with bytes", [] { return movaris_super_command(78, 2, 4, nullptr, g_out); }},
        RefusedCall{"pass-through null out with bytes", [] { return movaris_super_command(78, 2, 4, g_in, nullptr); }},
        RefusedCall{"restart with negative in_len", [] { return movaris_super_command(87, -5, 0, g_in, g_out); }},
        RefusedCall{"info register without out", [] { return movaris_super_command(245, 4, 0, g_in, nullptr); }},
        RefusedCall{"info register value shorter than 4 bytes",
                    [] { return movaris_super_command(245, 2, 0, g_in, g_out); }},
        RefusedCall{"cache register out shorter than 4 bytes",
                    [] { return movaris_super_command(750, 0, 2, g_in, g_out); }},
        RefusedCall{"cache register value shorter than 4 bytes",
                    [] { return movaris_super_command(750, 3, 0, g_in, g_out); }},
        RefusedCall{"cache register without out", [] { return movaris_super_command(750, 0, 4, g_in, nullptr); }},
        // Connection.
        RefusedCall{"stop axis 4", [] { return movaris_stop(4, 0); }},
        RefusedCall{"stop axis -1", [] { return movaris_stop(-1, 1); }},
        RefusedCall{"stop mode 2", [] { return movaris_stop(0, 2); }},
        RefusedCall{"stop mode 256", [] { return movaris_stop(0, 256); }},  // its low byte would decelerate
        RefusedCall{"stop mode -1", [] { return movaris_stop(1, -1); }},
        RefusedCall{"lights null", [] { return movaris_set_light(nullptr); }},
        // Motion.
        RefusedCall{"home axis -1", [] { return movaris_go_home(-1, 10.0); }},
        RefusedCall{"home axis 4", [] { return movaris_go_home(4, 10.0); }},
        RefusedCall{"home speed not a number", [] { return movaris_go_home(0, kNaN); }},
        RefusedCall{"single move axis 4", [] { return movaris_single_move_to(4, 10.0, 1.0); }},
        RefusedCall{"single move infinite speed", [] { return movaris_single_move_to(0, kInf, 1.0); }},
        RefusedCall{"single move target NaN", [] { return movaris_single_move_to(1, 10.0, kNaN); }},
        RefusedCall{"U speed beyond float", [] { return movaris_single_move_to(3, 1e300, 1.0); }},
        RefusedCall{"relative single move on U", [] { return movaris_single_move_to_rel(3, 5.0, 1.0); }},
        RefusedCall{"relative delta infinite", [] { return movaris_single_move_to_rel(0, 5.0, kInf); }},
        RefusedCall{"XY null target", [] { return movaris_XY_move_to(10.0, nullptr); }},
        RefusedCall{"XY speed NaN", [] { return movaris_XY_move_to(kNaN, kGood2); }},
        RefusedCall{"XY speed infinite", [] { return movaris_XY_move_to(kInf, kGood2); }},
        RefusedCall{"XYZ target NaN", [] { return movaris_XYZ_move_to(10.0, kNaN3); }},
        RefusedCall{"XYZ target beyond float", [] { return movaris_XYZ_move_to(10.0, kHuge3); }},
        RefusedCall{"XY relative null", [] { return movaris_XY_move_to_rel(10.0, nullptr); }},
        RefusedCall{"XYZ relative NaN", [] { return movaris_XYZ_move_to_rel(10.0, kNaN3); }},
        RefusedCall{"jog axis 4", [] { return movaris_jog_start(4, 10.0); }},
        RefusedCall{"jog maximum NaN", [] { return movaris_jog_start(0, kNaN); }},
        RefusedCall{"change speed axis -1", [] { return movaris_change_speed(-1, 1.0); }},
        RefusedCall{"change speed infinite", [] { return movaris_change_speed(0, -kInf); }},
        RefusedCall{"touch radius NaN", [] { return movaris_touch_move(1.0, 1.0, kNaN, kGood3); }},
        RefusedCall{"touch null target", [] { return movaris_touch_move(1.0, 1.0, 1.0, nullptr); }},
        RefusedCall{"clear axis 4", [] { return movaris_clear_status(4); }},
        RefusedCall{"max speed null", [] { return movaris_get_max_speed(nullptr); }},
        RefusedCall{"profile null", [] { return movaris_get_profile(d, nullptr); }},
        // Reads.
        RefusedCall{"motion status null", [] { return movaris_get_motion_status(nullptr); }},
        RefusedCall{"count status null", [] { return movaris_get_count_status(nullptr); }},
        RefusedCall{"input null", [] { return movaris_get_input(nullptr); }},
        RefusedCall{"axis status null", [] { return movaris_get_axis_status(nullptr); }},
        RefusedCall{"scale z null", [] { return movaris_get_scale(d, d + 1, nullptr); }},
        RefusedCall{"all scale null", [] { return movaris_get_all_scale(nullptr); }},
        RefusedCall{"pulse count null", [] { return movaris_get_pulse_count(nullptr); }},
        RefusedCall{"last error null", [] { return movaris_get_last_err(nullptr); }},
        RefusedCall{"probe x null", [] { return movaris_get_probe_capture(nullptr, d, d + 1); }},
        RefusedCall{"probe k null", [] { return movaris_get_probe_capture_ijk(d, d + 1, d + 2, d + 3, d + 4, nullptr); }},
        RefusedCall{"time third null", [] { return movaris_get_time(i, i + 1, i + 2, i + 3, i + 4, i + 5, nullptr); }},
        RefusedCall{"function describe null", [] { return movaris_get_function_describe(nullptr); }},
        RefusedCall{"resolution null", [] { return movaris_get_scale_resolution(nullptr); }},
        RefusedCall{"soft limit of axis 4", [] { return movaris_get_soft_limit(4, d, d + 1); }},
        RefusedCall{"soft limit of axis -1", [] { return movaris_get_soft_limit(-1, d, d + 1); }},
        RefusedCall{"soft limit positive null", [] { return movaris_get_soft_limit(0, nullptr, d); }},
        RefusedCall{"in-position read null", [] { return movaris_get_inposition_precision(nullptr); }},
        RefusedCall{"output null", [] { return movaris_get_output(nullptr); }},
        // Outputs, joystick, probe, counters.
        RefusedCall{"joystick on without low speeds", [] { return movaris_enable_joystick(nullptr, kGood3); }},
        RefusedCall{"joystick on without high speeds", [] { return movaris_enable_joystick(kGood3, nullptr); }},
        RefusedCall{"joystick message null", [] { return movaris_get_joystick_Msg(nullptr); }},
        RefusedCall{"converter values null", [] { return movaris_get_joystick_ADC(nullptr); }},
        RefusedCall{"touch flag null", [] { return movaris_get_joystick_touch_flag(nullptr); }},
        RefusedCall{"auto touch flag null", [] { return movaris_get_auto_touch_flag(nullptr); }},
        RefusedCall{"comeback speed NaN", [] { return movaris_set_joystick_comeback(kNaN, 1.0); }},
        RefusedCall{"comeback position null", [] { return movaris_get_joy_comeback_position(nullptr); }},
        RefusedCall{"pulse count setting null", [] { return movaris_set_pulse_count(nullptr); }},
        RefusedCall{"scale of axis 4", [] { return movaris_set_scale2(4, 1.0); }},
        RefusedCall{"scale of axis -1", [] { return movaris_set_scale2(-1, 1.0); }},
        RefusedCall{"scale position NaN", [] { return movaris_set_scale2(1, kNaN); }},
        RefusedCall{"scale position beyond int32 counts", [] { return movaris_set_scale2(1, 1e9); }},
        RefusedCall{"scales with an infinite Y", [] { return movaris_set_scale(0.0, kInf, 0.0); }},
        RefusedCall{"soft limit setting of axis 4", [] { return movaris_set_soft_limit(4, 1.0, -1.0); }},
        RefusedCall{"soft limit beyond int32 counts", [] { return movaris_set_soft_limit(1, 5.0, -1e300); }},
        RefusedCall{"in-position null", [] { return movaris_set_inposition_precision(nullptr); }},
        RefusedCall{"in-position window NaN", [] { return movaris_set_inposition_precision(kNaN4); }},
        RefusedCall{"hand controller null", [] { return movaris_send_coordinate_to_Pavik(nullptr); }},
        RefusedCall{"hand controller beyond int32", [] { return movaris_send_coordinate_to_Pavik(kBeyondInt32); }},
        RefusedCall{"target memory second null", [] { return movaris_ums_read(0, 0, i, nullptr); }},
        RefusedCall{"monitor null", [] { return movaris_get_MDSP_param(0, nullptr); }},
        // Versions.
        RefusedCall{"library version null", [] { return movaris_get_dll_version(nullptr); }},
        RefusedCall{"firmware null", [] { return movaris_get_firmware(nullptr); }}),
    CaseName());
// clang-format on

}  // namespace
}  // namespace movaris::testing
