// The read exports against the simulator: motion-flag rules per controller
// type, the status block and what a failed read leaves, the error-code trace,
// positions, counters, probe capture, clock split, last error, and the cache
// reads.
#include <bit>
#include <functional>

#include "case_name.h"
#include "exports_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

using protocol::Command;

std::uint32_t as_wire_le(std::uint32_t value) {
  // The simulator sends monitor words big-endian; the library takes group 0
  // little-endian, so the word must be byte-swapped to arrive as value.
  return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// The float resolution is widened to double before multiplying, the same way as the expected
// values, so the tests can compare with exact equality.
double mm(std::int32_t counts, float resolution) { return counts * static_cast<double>(resolution); }

// One row: the controller type the model reports, the raw flag word the simulator holds, and the
// word movaris_get_motion_status must return.
struct FlagCase {
  const char* what;
  std::uint32_t controller_type;
  std::uint32_t raw;
  std::uint32_t expected;
};

class MotionFlagsTest : public ConnectedExportTest, public ::testing::WithParamInterface<FlagCase> {
 protected:
  // The controller type is placed in the model through configure_controller, before the per-test
  // model changes, so the library connects to a controller of that type.
  void configure_controller() override {
    sim().with_model([](sim::Model& m) { m.identity.controller_type = GetParam().controller_type; });
  }
};

// With all of bits 4..7 set (0xF0), bit 0 is added: 0xF2 becomes 0xF3, while 0x70 stays 0x70. The
// alternative type also moves some high bits and drops unmapped ones.
TEST_P(MotionFlagsTest, FlagsAreRemappedForTheAlternativeTypeAndCompleted) {
  const FlagCase& c = GetParam();
  sim().with_model([&](sim::Model& m) { m.status.motion_flags = c.raw; });
  int flags = -1;
  EXPECT_EQ(movaris_get_motion_status(&flags), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(flags), c.expected) << c.what;
}

constexpr std::uint32_t bit(int n) { return 1u << n; }

INSTANTIATE_TEST_SUITE_P(
    Types, MotionFlagsTest,
    ::testing::Values(
        FlagCase{"ordinary type: 0xF2 gains bit 0", 1, 0xF2, 0xF3},
        FlagCase{"default type value: 0xF0 gains bit 0", MOVARIS_CONTROLLER_TYPE_DEFAULT, 0xF0, 0xF1},
        FlagCase{"three of bits 4..7 are not enough", 1, 0x70, 0x70},
        FlagCase{"ordinary type keeps its high bits", 1, bit(21) | bit(31) | 0x0F, bit(21) | bit(31) | 0x0F},
        FlagCase{"alternative: bits 18 and 21 become 18 and 9", MOVARIS_CONTROLLER_TYPE_ALTERNATIVE, bit(18) | bit(21),
                 bit(9) | bit(18)},
        FlagCase{"alternative: every moved bit, and completion", MOVARIS_CONTROLLER_TYPE_ALTERNATIVE,
                 0xF2 | bit(14) | bit(20) | bit(17) | bit(29), 0xF3 | bit(10) | bit(11) | bit(13) | bit(15)},
        FlagCase{"alternative: unmapped high bits vanish", MOVARIS_CONTROLLER_TYPE_ALTERNATIVE,
                 0x5A | bit(8) | bit(9) | bit(10) | bit(31), 0x5A}),
    CaseName());

class AlternativeTypeTest : public ConnectedExportTest {
 protected:
  void configure_controller() override {
    sim().with_model([](sim::Model& m) { m.identity.controller_type = MOVARIS_CONTROLLER_TYPE_ALTERNATIVE; });
  }
};

// Both reads add bit 0 to the cached flags but leave bit 21 in place; only
// movaris_get_motion_status returns the remapped word, with bit 9 instead of 21.
TEST_F(AlternativeTypeTest, CountStatusAndInputReadsOnlyCompleteTheCachedFlags) {
  sim().with_model([](sim::Model& m) {
    m.status.motion_flags = 0xF0 | bit(21);
    m.status.count_status = 0x0102;
    m.status.input_word = 0x00F7;
  });
  int word = 0;
  EXPECT_EQ(movaris_get_count_status(&word), 0);
  EXPECT_EQ(word, 0x0102);
  EXPECT_EQ(sdk::state().motion_flags, 0xF1 | bit(21));
  EXPECT_EQ(movaris_get_input(&word), 0);
  EXPECT_EQ(word, 0x00F7);
  EXPECT_EQ(sdk::state().motion_flags, 0xF1 | bit(21));
  EXPECT_EQ(movaris_get_motion_status(&word), 0);
  EXPECT_EQ(word, 0xF1 | bit(9));
}

class StatusReadTest : public ConnectedExportTest {};

// Before any successful read a failed input read writes 0xFFFF. After one succeeds, a failed input
// read keeps the last word, while motion and count status reads write 0.
TEST_F(StatusReadTest, FailedReadsClearFlagsAndCountButKeepTheInputWord) {
  int word = -1;
  break_link();
  EXPECT_EQ(movaris_get_input(&word), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(word, 0xFFFF);  // nothing read yet
  // Selecting the network transport again, after break_link, lets the next read reach the
  // simulator.
  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NETWORK);

  sim().with_model([](sim::Model& m) {
    m.status.motion_flags = 0x408;
    m.status.count_status = 7;
    m.status.input_word = 0x0005;
  });
  EXPECT_EQ(movaris_get_input(&word), 0);
  EXPECT_EQ(word, 0x0005);
  break_link();
  EXPECT_EQ(movaris_get_input(&word), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(word, 0x0005);
  EXPECT_EQ(movaris_get_motion_status(&word), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(movaris_get_count_status(&word), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(sdk::state().error_code, MOVARIS_RC_NO_LINK);
}

// The expected words fit a base of 0x400 for every axis, plus 0x20 for the scripted positive limit
// (0x420) and 0x800 once homed (0xC00). All four are zeroed when the read fails.
TEST_F(StatusReadTest, AxisStatusWordsAndZerosOnFailure) {
  sim().with_model([](sim::Model& m) {
    m.axes[1].scripted_bits = sim::axis_status::kPositiveLimit;
    m.axes[3].homed = true;
  });
  int status[4] = {};
  EXPECT_EQ(movaris_get_axis_status(status), 0);
  EXPECT_EQ(status[0], 0x400);
  EXPECT_EQ(status[1], 0x420);
  EXPECT_EQ(status[2], 0x400);
  EXPECT_EQ(status[3], 0xC00);
  break_link();
  EXPECT_EQ(movaris_get_axis_status(status), MOVARIS_RC_NO_LINK);
  for (const int word : status) EXPECT_EQ(word, 0);
}

// Axes 0 to 2 use the cached resolution 0.0005 and axis 3 uses 0.001. Worked: 1234 x 0.0005 =
// 0.617 mm. Failed reads overwrite the outputs with 0.
TEST_F(StatusReadTest, PositionsAreCountsTimesTheCachedResolution) {
  place_axis(0, 1234);
  place_axis(1, -2000);
  place_axis(2, 1);
  place_axis(3, 500);
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(movaris_get_scale(&x, &y, &z), 0);
  EXPECT_EQ(x, mm(1234, 0.0005f));
  EXPECT_EQ(y, mm(-2000, 0.0005f));
  EXPECT_EQ(z, mm(1, 0.0005f));
  double all[4] = {};
  EXPECT_EQ(movaris_get_all_scale(all), 0);
  EXPECT_EQ(all[3], mm(500, 0.001f));

  break_link();
  EXPECT_EQ(movaris_get_scale(&x, &y, &z), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(movaris_get_all_scale(all), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(all[3], 0.0);
}

// Pulse counts are returned as raw signed counts with no resolution applied, including values far
// beyond any millimetre range.
TEST_F(StatusReadTest, PulseCountsAndZerosOnFailure) {
  sim().with_model([](sim::Model& m) {
    m.set_command_count(0, -200);
    m.set_command_count(3, 123456789);
  });
  int count[4] = {};
  EXPECT_EQ(movaris_get_pulse_count(count), 0);
  EXPECT_EQ(count[0], -200);
  EXPECT_EQ(count[3], 123456789);
  break_link();
  EXPECT_EQ(movaris_get_pulse_count(count), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(count[3], 0);
}

// The code is the value set as 0x1234 in the model, unchanged. A failed read writes 31 into it
// rather than leaving it.
TEST_F(StatusReadTest, LastErrorIsBigEndianAnd31OnFailure) {
  sim().with_model([](sim::Model& m) { m.status.last_error = 0x1234; });
  int code = 0;
  EXPECT_EQ(movaris_get_last_err(&code), 0);
  EXPECT_EQ(code, 0x1234);
  break_link();
  code = 0;
  EXPECT_EQ(movaris_get_last_err(&code), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(code, 31);
}

// The position counts are scaled like movaris_get_scale, and the float direction i, j, k is
// widened to double as it is. A nonzero result byte of 3 is returned as the result, yet x2 still
// receives the captured 1.0 mm.
TEST_F(StatusReadTest, ProbeCaptureInMillimetresWithItsDirection) {
  sim().with_model([](sim::Model& m) { m.capture_probe({2000, -4000, 3}, {0.5f, -0.25f, 0.8f}); });
  double x = 0, y = 0, z = 0, i = 0, j = 0, k = 0;
  EXPECT_EQ(movaris_get_probe_capture_ijk(&x, &y, &z, &i, &j, &k), 0);
  EXPECT_EQ(x, mm(2000, 0.0005f));
  EXPECT_EQ(y, mm(-4000, 0.0005f));
  EXPECT_EQ(z, mm(3, 0.0005f));
  EXPECT_EQ(i, 0.5);
  EXPECT_EQ(j, -0.25);
  EXPECT_EQ(k, static_cast<double>(0.8f));

  sim().inject(sim::Fault::result_byte(protocol::CMD_READ_PROBE_CAPTURE, 3).once());
  double x2 = 0, y2 = 0, z2 = 0;
  EXPECT_EQ(movaris_get_probe_capture(&x2, &y2, &z2), 3);
  EXPECT_EQ(x2, x);
}

// Unlike the position and count reads, failed probe reads leave all six outputs exactly as the
// caller set them.
TEST_F(StatusReadTest, FailedProbeReadsReturn31AndLeaveTheOutputs) {
  break_link();
  double v[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(movaris_get_probe_capture(&v[0], &v[1], &v[2]), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_get_probe_capture_ijk(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[5], 6.0);
}

class ClockTest : public ConnectedExportTest {
 protected:
  void configure_controller() override {
    // Monitor group 0 at movaris_initial: the controller's date and time.
    sim().with_model([](sim::Model& m) {
      // The cached date 20181025 and time 1030 are what a failed movaris_get_time must split
      // later.
      m.monitor[0][0] = as_wire_le(20181025);
      m.monitor[0][1] = as_wire_le(1030);
    });
  }
  std::vector<int> read_time(int expected_result) {
    std::vector<int> parts(7, -1);
    EXPECT_EQ(movaris_get_time(&parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], &parts[6]),
              expected_result);
    return parts;
  }
};

// Worked: 20181025 splits into 2018, 10, 25, and 1030 read as hhmmss gives 0, 10, 30. The seventh
// part is 0.
TEST_F(ClockTest, FailedClockReadSplitsTheCachedDateAndTime) {
  break_link();
  EXPECT_EQ(read_time(MOVARIS_RC_NO_LINK), (std::vector<int>{2018, 10, 25, 0, 10, 30, 0}));
}

TEST_F(ClockTest, ClockReadIsSplitAndKeptForLaterFailures) {
  // 20240229 gives 2024, 2, 29 and 235958 gives 23, 59, 58, with 4 in the seventh part. The second
  // read shows this successful read replaced the cache from movaris_initial.
  sim().with_model([](sim::Model& m) { m.host.clock = std::array<std::int32_t, 3>{20240229, 235958, 4}; });
  EXPECT_EQ(read_time(0), (std::vector<int>{2024, 2, 29, 23, 59, 58, 4}));
  break_link();
  EXPECT_EQ(read_time(MOVARIS_RC_NO_LINK), (std::vector<int>{2024, 2, 29, 23, 59, 58, 4}));
}

class CacheReadTest : public ConnectedExportTest {
 protected:
  void configure_controller() override {
    // Parameters 1900 to 1919 hold 3i - 1, that is -1 up to 56; these are the first and last
    // values movaris_get_function_describe must return.
    for (int i = 0; i < 20; ++i) set_controller_param(1900 + i, static_cast<std::uint32_t>(3 * i - 1));
    set_controller_param(236, 40000);                                 // Y positive soft limit, counts
    set_controller_param(237, static_cast<std::uint32_t>(-2000));     // Y negative soft limit
    set_controller_param(300, std::bit_cast<std::uint32_t>(0.001f));  // Z resolution
    set_controller_param(423, std::bit_cast<std::uint32_t>(0.03f));   // U in-position window
  }
};

// The first pass runs connected and the second after movaris_close, which returns
// MOVARIS_RC_NO_LINK. Both must return the same cached values, and neither pass may send a frame.
TEST_F(CacheReadTest, CachedValuesAreReturnedConnectedOrNot) {
  for (const int expected_result : {0, static_cast<int>(MOVARIS_RC_NO_LINK)}) {
    int config[20] = {};
    EXPECT_EQ(movaris_get_function_describe(config), expected_result);
    EXPECT_EQ(config[0], -1);
    EXPECT_EQ(config[19], 56);
    double resolution[3] = {};
    EXPECT_EQ(movaris_get_scale_resolution(resolution), expected_result);
    // The Y resolution 0.0005 is not set in configure_controller, so it comes from the fixture's
    // own cached value.
    EXPECT_EQ(resolution[1], static_cast<double>(0.0005f));
    EXPECT_EQ(resolution[2], static_cast<double>(0.001f));
    double positive = 0, negative = 0;
    EXPECT_EQ(movaris_get_soft_limit(1, &positive, &negative), expected_result);
    EXPECT_EQ(positive, mm(40000, 0.0005f));
    EXPECT_EQ(negative, mm(-2000, 0.0005f));
    double window[4] = {};
    EXPECT_EQ(movaris_get_inposition_precision(window), expected_result);
    EXPECT_EQ(window[3], static_cast<double>(0.03f));
    int output = 0;
    EXPECT_EQ(movaris_get_output(&output), expected_result);
    EXPECT_EQ(output, 0xFFFF);
    EXPECT_EQ(movaris_close(), 0);
  }
  // Six frames in total, all sent by the first movaris_close, so none of the ten cache reads
  // touched the link.
  EXPECT_EQ(sim().journal().size(), 6u);  // only what the first movaris_close sent
}

// Axes 4 and -1 and a null output are refused before any output is written: positive keeps the 7
// it was set to.
TEST_F(CacheReadTest, SoftLimitOfAnAxisOutsideTheRangeIsRefused) {
  double positive = 7, negative = 7;
  EXPECT_EQ(movaris_get_soft_limit(4, &positive, &negative), MOVARIS_RC_INVALID_ARGUMENT);
  EXPECT_EQ(movaris_get_soft_limit(-1, &positive, &negative), MOVARIS_RC_INVALID_ARGUMENT);
  EXPECT_EQ(positive, 7.0);
  EXPECT_EQ(movaris_get_soft_limit(0, nullptr, &negative), MOVARIS_RC_INVALID_ARGUMENT);
}

// Globals let the lambdas below capture nothing, so they convert to std::function with one shared
// output.
double g_d;
int g_i;

// With the trace on: the fixed texts of failed reads, the error-code lines,
// and silence for a lost link.
class ReadTraceTest : public ConnectedExportTest {
 protected:
  // Parameter 94 is set to 1 before connecting, which the class comment ties to the trace being
  // on.
  void configure_controller() override { set_controller_param(94, 1); }
  std::vector<std::string> entries() { return trace_entries(directory_); }
  ScopedWorkingDirectory directory_;
};

// The codes 5, 5, 0, 0 give exactly two new entries, because only a change from the previous code
// is written. The repeated 5 and the repeated 0 add nothing.
TEST_F(ReadTraceTest, ChangedErrorCodeIsTracedOnce) {
  int flags = 0;
  const std::size_t before = entries().size();
  for (const std::uint16_t code : {5, 5, 0, 0}) {
    sim().with_model([&](sim::Model& m) { m.status.error_code = code; });
    EXPECT_EQ(movaris_get_motion_status(&flags), 0);
  }
  const auto all = entries();
  ASSERT_EQ(all.size(), before + 2);
  EXPECT_EQ(all[before], "0=lError_code:5;;");
  EXPECT_EQ(all[before + 1], "0=lError_code:0;;");
}

TEST_F(ReadTraceTest, FailedReadsTraceTheirNameExceptForALostLink) {
  break_link();
  const std::vector<std::pair<std::function<int()>, std::string>> reads = {
      {[] { return movaris_get_motion_status(&g_i); }, "movaris_get_motion_status"},
      {[] { return movaris_get_count_status(&g_i); }, "movaris_get_count_status"},
      {[] { return movaris_get_input(&g_i); }, "movaris_get_input, rtn:"},
      {[] {
         int s[4];
         return movaris_get_axis_status(s);
       },
       "movaris_get_axis_status"},
      {[] { return movaris_get_scale(&g_d, &g_d, &g_d); }, "movaris_get_scale"},
      {[] {
         double p[4];
         return movaris_get_all_scale(p);
       },
       "movaris_get_all_scale"},
      {[] {
         int c[4];
         return movaris_get_pulse_count(c);
       },
       "movaris_get_pulse_count"},
  };
  // Each failed read adds its own "31=<name>;" line, followed by a communication-timeout line
  // beginning with rtn=31.
  for (const auto& [read, text] : reads) {
    EXPECT_EQ(read(), MOVARIS_RC_NO_LINK) << text;
    const auto all = entries();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "31=" + text + ";");
    EXPECT_EQ(all.back().rfind("0=Comunication timeout,rtn=31,", 0), 0u) << all.back();
  }

  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NETWORK);
  EXPECT_EQ(movaris_close(), 0);
  const std::size_t closed = entries().size();
  // After movaris_close every read returns MOVARIS_RC_LINK_LOST. Of the seven, only the input read
  // adds a trace line, which the next check confirms.
  for (std::size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(reads[i].first(), MOVARIS_RC_LINK_LOST);
  const auto all = entries();
  ASSERT_EQ(all.size(), closed + 1);  // only the input read reports a lost link
  EXPECT_EQ(all.back(), "100=movaris_get_input, rtn:;");
}

}  // namespace
}  // namespace movaris::testing
