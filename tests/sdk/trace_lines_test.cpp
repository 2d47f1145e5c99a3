// Call lines of the exports in the trace log (controller parameter P94 = 1),
// written in a temporary current directory: their texts, the result each
// carries, and the exports that write none.
#include <bit>
#include <functional>
#include <optional>

#include "case_name.h"
#include "exports_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

// Fixture on a connected export test with trace logging switched on through P94 = 1. directory_
// lives as long as the fixture, so every test's log file is written into its own temporary current
// directory and read back from there by entries().
class TracedExportTest : public ConnectedExportTest {
 protected:
  // The parameters set here are the controller's axis settings for the whole test, and the speeds
  // expected in the call lines below depend on them.
  void configure_controller() override {
    set_controller_param(94, 1);
    // Parameter numbers are 100 × (axis + 1) plus an offset: axis 0 gets P104, P106 and P116, and
    // axis 2 gets P304, P306 and P316.
    for (int axis = 0; axis < 3; ++axis) {  // T = 0.2 s, V = 100 mm/s, F = 10 %
      // std::bit_cast stores the float's bit pattern as the 32-bit parameter word. It is not a
      // converted integer, so P104 holds the bits of 500.0f and not the value 500.
      set_controller_param(100 * (axis + 1) + 4, std::bit_cast<std::uint32_t>(500.0f));
      set_controller_param(100 * (axis + 1) + 6, std::bit_cast<std::uint32_t>(100.0f));
      // This one is a plain integer, so the parameter word is 10 itself.
      set_controller_param(100 * (axis + 1) + 16, 10);
    }
  }
  // Each call reads the whole log again. Tests take its size before the call under test and look
  // only at what comes after.
  std::vector<std::string> entries() { return trace_entries(directory_); }
  ScopedWorkingDirectory directory_;
};

// One export call. The optional simulator fault is injected first, result is what the call must
// return, and lines are the exact entries it must append, in order. what labels the case in
// failure messages.
struct TraceCase {
  const char* what;
  std::function<int()> call;
  std::optional<sim::Fault> fault;
  int result;
  std::vector<std::string> lines;
};

class TraceLineTest : public TracedExportTest, public ::testing::WithParamInterface<TraceCase> {};

// Only the entries added by c.call() are compared. Earlier lines, such as those of
// movaris_initial, are sliced off by the count taken beforehand.
TEST_P(TraceLineTest, ExportWritesItsCallLineWithItsResult) {
  const TraceCase& c = GetParam();
  const std::size_t before = entries().size();
  // A non-empty log shows that tracing is already on. A wrong or missing call line then fails the
  // comparison below, and not because no file exists.
  ASSERT_GT(before, 0u);  // movaris_initial's stops
  if (c.fault) sim().inject(*c.fault);
  EXPECT_EQ(c.call(), c.result) << c.what;
  const auto all = entries();
  // before is cast to ptrdiff_t for iterator arithmetic. The tail is compared as a whole vector,
  // so an extra line fails as surely as a missing or changed one.
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.lines) << c.what;
}

// The positions are namespace-scope constants so that capture-free lambdas in the cases can use
// them. kXYOnlyY leaves X at zero.
const double kXY34[2] = {3.0, 4.0};
const double kXYOnlyY[2] = {0.0, 5.0};
// The Z of -0.001 is there to show the four-decimal format: it appears as -0.0010 in the expected
// line.
const double kXYZ[3] = {30.0, 40.0, -0.001};
const double kTouch[3] = {1.5, -2.25, 3.0};
const double kLow[3] = {1, 2, 3};
const double kHigh[3] = {10, 20, 30};
// The negative count shows that pulse counts are traced as signed integers.
const int kCounts[4] = {1, -2, 3, 4};
const double kWindow[4] = {0.01, 0.02, 0.03, 0.04};

using protocol::CMD_GO_HOME;
using protocol::CMD_SET_OUTPUT;
using protocol::CMD_SET_PROBE;
using sim::Fault;

// Each line reads result, then "=", then the export with its arguments, and the number of decimals
// is fixed per export. The traced number need not be the returned one: with status byte 0x22
// injected, movaris_set_output returns 0 but traces 34, which is 0x22 in decimal.
// movaris_set_motion_probe returns 5 yet traces 0. An XY move first writes the call as asked,
// marked ",original record" (speed 2500 is shown as 2000.00 there), and then the moves it became.
INSTANTIATE_TEST_SUITE_P(
    Exports, TraceLineTest,
    ::testing::Values(
        TraceCase{"go home", [] { return movaris_go_home(1, 20.0); }, {}, 0, {"0=movaris_go_home(axis=1);"}},
        TraceCase{"go home, result byte",
                  [] { return movaris_go_home(0, 20.0); },
                  Fault::result_byte(CMD_GO_HOME, 7),
                  7,
                  {"7=movaris_go_home(axis=0);"}},
        TraceCase{"single move with its planned speed",
                  [] { return movaris_single_move_to(0, 50.0, 0.5); },
                  {},
                  0,
                  {"0=movaris_single_move_to(axis=0,speed=10.00,target_pos=0.5000);"}},
        TraceCase{"XY vector move: the capped speed, then the planned one",
                  [] { return movaris_XY_move_to(2500.0, kXY34); },
                  {},
                  0,
                  {"0=movaris_XY_move_to(speed=2000.00,target_pos[0]=3.0000,target_pos[1]=4.0000),original record;",
                   "0=movaris_XY_move_to(speed=15.71,target_pos[0]=3.0000,target_pos[1]=4.0000);"}},
        TraceCase{"XY as two single moves, each with the speed asked for",
                  [] { return movaris_XY_move_to(50.0, kXYOnlyY); },
                  {},
                  0,
                  {"0=movaris_XY_move_to(speed=50.00,target_pos[0]=0.0000,target_pos[1]=5.0000),original record;",
                   "0=single_move_to(axis=0,speed=50.00,target_pos=0.0000);",
                   "0=single_move_to(axis=1,speed=50.00,target_pos=5.0000);"}},
        TraceCase{"XYZ vector move",
                  [] { return movaris_XYZ_move_to(60.0, kXYZ); },
                  {},
                  0,
                  {"0=movaris_XYZ_move_to(speed=60.00,target_pos[0]=30.0000,target_pos[1]=40.0000,"
                   "target_pos[2]=-0.0010),unAxisCode=7 ;"}},
        TraceCase{"jog start",
                  [] { return movaris_jog_start(1, 20.0); },
                  {},
                  0,
                  {"0=movaris_jog_start(axis=1,jog_speed_max=20.0000);"}},
        TraceCase{"change speed",
                  [] { return movaris_change_speed(1, -5.0); },
                  {},
                  0,
                  {"0=movaris_change_speed(axis=1,curnt_speed=-5.0000);"}},
        TraceCase{"jog stop", [] { return movaris_jog_stop(); }, {}, 0, {"0=movaris_jog_stop();"}},
        TraceCase{"touch move",
                  [] { return movaris_touch_move(5.0, 10.0, 2.0, kTouch); },
                  {},
                  0,
                  {"0=movaris_touch_move(touch_speed=5.00,comeback_speed=10.00,search_radius=2.00,"
                   "target_pos[0]=1.500,target_pos[1]=-2.250,target_pos[2]=3.000);"}},
        TraceCase{"set output",
                  [] { return movaris_set_output(0xFFFE); },
                  {},
                  0,
                  {"0=movaris_set_output(movaris_set_output=0xFFFE);"}},
        TraceCase{"set output traces the status byte",
                  [] { return movaris_set_output(0xFFFB); },
                  Fault::status_byte(CMD_SET_OUTPUT, 0x22),
                  0,
                  {"34=movaris_set_output(movaris_set_output=0xFFFB);"}},
        TraceCase{"enable joystick",
                  [] { return movaris_enable_joystick(kLow, kHigh); },
                  {},
                  0,
                  {"0=movaris_enable_joystick(low_speed[0]=1.00,low_speed[1]=2.00,low_speed[2]=3.00,"
                   "high_speed[0]=10.00,high_speed[1]=20.00,high_speed[2]=30.00);"}},
        TraceCase{"comeback",
                  [] { return movaris_set_joystick_comeback(5.5, 0.25); },
                  {},
                  0,
                  {"0=movaris_set_joystick_comeback(comeback_speed=5.50,comeback_distance=0.25);"}},
        TraceCase{"probe mode traces the exchange result alone",
                  [] { return movaris_set_motion_probe(2); },
                  Fault::result_byte(CMD_SET_PROBE, 5),
                  5,
                  {"0=movaris_set_motion_probe(probe_set=2);"}},
        TraceCase{"pulse count",
                  [] { return movaris_set_pulse_count(kCounts); },
                  {},
                  0,
                  {"0=movaris_set_pulse_count(count[0]=1,count[1]=-2,count[2]=3,count[3]=4);"}},
        TraceCase{"scale of X, Y, Z",
                  [] { return movaris_set_scale(1.5, -2.0, 0.0); },
                  {},
                  0,
                  {"0=movaris_set_scale(x_scale=1.5000,y_scale=-2.0000,z_scale=0.0000);"}},
        TraceCase{"scale of one axis",
                  [] { return movaris_set_scale2(2, 12.25); },
                  {},
                  0,
                  {"0=movaris_set_scale2(axis=2,scale_pos=12.2500);"}},
        TraceCase{"soft limit",
                  [] { return movaris_set_soft_limit(1, 150.0, -10.0); },
                  {},
                  0,
                  {"0=movaris_set_soft_limit(axis=1,pos_limit=150.00,neg_limit=-10.0000);"}},
        TraceCase{"in-position windows",
                  [] { return movaris_set_inposition_precision(kWindow); },
                  {},
                  0,
                  {"0=movaris_set_inposition_precision(precision[0]=0.0100,precision[1]=0.0200,"
                   "precision[2]=0.0300,precision[3]=0.0400);"}}),
    CaseName());

// None of these exports may add a line on success. Only the entry count is compared, so any line
// written fails the test. i and d are zeroed scratch outputs.
TEST_F(TracedExportTest, ExportsWithoutACallLineWriteNothing) {
  const std::size_t before = entries().size();
  int i[14] = {};
  double d[6] = {};
  const double value[3] = {1, 2, 3};
  EXPECT_EQ(movaris_clear_status(0), 0);
  EXPECT_EQ(movaris_send_coordinate_to_Pavik(value), 0);
  EXPECT_EQ(movaris_ums_write(1, 2, 3, 4), 0);
  EXPECT_EQ(movaris_ums_read(1, 2, &i[0], &i[1]), 0);
  EXPECT_EQ(movaris_get_joystick_touch_flag(&i[0]), 0);
  EXPECT_EQ(movaris_get_joy_comeback_position(d), 0);
  EXPECT_EQ(movaris_get_MDSP_param(1, i), 0);
  EXPECT_EQ(movaris_get_last_err(&i[0]), 0);
  EXPECT_EQ(movaris_get_time(&i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6]), 0);
  EXPECT_EQ(movaris_get_probe_capture_ijk(&d[0], &d[1], &d[2], &d[3], &d[4], &d[5]), 0);
  EXPECT_EQ(entries().size(), before);
}

// With the link broken, both setters fail with MOVARIS_RC_NO_LINK. Each failed call adds exactly
// one line, the timeout line, and no call line of its own, so the log grows by two.
TEST_F(TracedExportTest, SettersTracedOnlyOnSuccessLeaveJustTheTimeoutLine) {
  break_link();
  const std::size_t before = entries().size();
  EXPECT_EQ(movaris_set_output(0xFFFE), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_set_soft_limit(0, 1.0, -1.0), MOVARIS_RC_NO_LINK);
  const auto all = entries();
  ASSERT_EQ(all.size(), before + 2);
  // rfind(prefix, 0) == 0 is a starts-with test. The counters after the prefix vary, so only the
  // prefix is checked.
  for (std::size_t n = before; n < all.size(); ++n)
    EXPECT_EQ(all[n].rfind("0=Comunication timeout,rtn=31,", 0), 0u) << all[n];
}

// A failed joystick-message read is traced while the link is merely broken, but not once the
// library has been closed and reports a lost link.
TEST_F(TracedExportTest, FailedJoystickMessageIsTracedUnlessTheLinkIsLost) {
  break_link();
  int message[5];
  EXPECT_EQ(movaris_get_joystick_Msg(message), MOVARIS_RC_NO_LINK);
  auto all = entries();
  ASSERT_GE(all.size(), 2u);
  // The call line is the second-to-last entry, because one more line follows it after the failure.
  EXPECT_EQ(all[all.size() - 2], "31=movaris_get_joystick_Msg;");

  // With the transport register set to network and the library closed, the call is expected to
  // return MOVARIS_RC_LINK_LOST. closed is counted after movaris_close, so any lines written by
  // close itself don't count.
  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NETWORK);
  EXPECT_EQ(movaris_close(), 0);
  const std::size_t closed = entries().size();
  EXPECT_EQ(movaris_get_joystick_Msg(message), MOVARIS_RC_LINK_LOST);
  EXPECT_EQ(entries().size(), closed);
}

}  // namespace
}  // namespace movaris::testing
