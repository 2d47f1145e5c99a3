// movaris_initial and movaris_close: the frame sequence, what gets cached,
// the failure returns, the info registers, and the three exports they use.
#include <bit>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"

namespace movaris::testing {
namespace {

using protocol::Command;
using sim::Fault;

// Lists, in order, the parameter numbers movaris_initial is expected to read. These are six single
// numbers, then offsets 0, 4, 6, 16, 23, 36 and 37 in each block of 100 from 100 to 1000, then
// 1900 to 1919, which gives 6 + 70 + 20 = 96.
std::vector<int> expected_parameter_reads() {
  std::vector<int> numbers = {33, 50, 51, 52, 94, 95};
  for (int axis_block = 100; axis_block <= 1000; axis_block += 100)
    for (int offset : {0, 4, 6, 16, 23, 36, 37}) numbers.push_back(axis_block + offset);
  for (int p = 1900; p <= 1919; ++p) numbers.push_back(p);
  return numbers;
}

class InitialTest : public LibraryTest {};

TEST_F(InitialTest, SendsIdentityParametersMonitorHostVersionAndStops) {
  ASSERT_EQ(movaris_initial(), 0);
  const auto frames = sim().journal();
  const std::vector<int> numbers = expected_parameter_reads();
  ASSERT_EQ(numbers.size(), 96u);
  // 1 + 96 + 1 + 1 + 3 = 102 frames. The indices below follow that order: 0 for identity, 1–96 for
  // parameters, 97 for the monitor, 98 for the host write and 99–101 for the stops.
  ASSERT_EQ(frames.size(), 1 + 96 + 1 + 1 + 3u);

  auto expect_frame = [](const sim::JournalEntry& e, int command, int out, int back,
                         const std::vector<std::uint8_t>& payload) {
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.command, command);
    EXPECT_EQ(e.out_len, out);
    EXPECT_EQ(e.back_len, back);
    EXPECT_EQ(e.payload, payload) << "command " << command;
    EXPECT_TRUE(e.decoded) << e.note;
  };
  expect_frame(frames[0], 50, 0, 36, {});
  // Each parameter number goes out as two bytes, high byte first, so 1919 gives {0x07, 0x7F}; each
  // asks for 4 reply bytes.
  for (std::size_t i = 0; i < numbers.size(); ++i)
    expect_frame(frames[1 + i], 78, 2, 4,
                 {static_cast<std::uint8_t>(numbers[i] >> 8), static_cast<std::uint8_t>(numbers[i] & 0xFF)});
  expect_frame(frames[97], 39, 2, 56, {0x00, 0x01});
  // 20230906 and 4.91f, both little-endian.
  std::vector<std::uint8_t> host(8);
  // bit_cast sends the float's own bit pattern rather than a converted integer.
  protocol::put_u32_le(20230906u, host.data());
  protocol::put_u32_le(std::bit_cast<std::uint32_t>(4.91f), host.data() + 4);
  expect_frame(frames[98], 33, 8, 0, host);
  // movaris_initial stops axes 0 to 2 only, each with mode byte 1, and expects no reply bytes.
  for (std::uint8_t axis = 0; axis < 3; ++axis) expect_frame(frames[99 + axis], 136, 2, 0, {axis, 1});
}

TEST_F(InitialTest, CachesIdentityAndPlanningFactorsInSinglePrecision) {
  // Parameters hold raw float bits, so these are the values the library will read back as floats.
  set_controller_param(106, std::bit_cast<std::uint32_t>(100.0f));  // X maximum speed
  set_controller_param(104, std::bit_cast<std::uint32_t>(3.0f));    // X acceleration
  sim().with_model([](sim::Model& m) {
    m.identity.mdsp_version = 0x01020304;
    m.identity.fpga_version = 77;
    m.identity.controller_type = 5;
  });
  ASSERT_EQ(movaris_initial(), 0);
  auto& s = sdk::state();
  EXPECT_EQ(s.mdsp_version.load(), 0x01020304);
  EXPECT_EQ(s.fpga_version.load(), 77);
  EXPECT_EQ(s.controller_type.load(), 5);
  EXPECT_EQ(s.axis_max_speed[0].load(), 100.0);
  // 100 / 3 in float is 33.333332061..., not the double 33.333333333...
  EXPECT_EQ(s.axis_accel_time[0].load(), static_cast<double>(100.0f / 3.0f));
  EXPECT_NE(s.axis_accel_time[0].load(), 100.0 / 3.0);
}

TEST_F(InitialTest, MonitorWordsAreTakenLittleEndianAndGiveTheControllerClock) {
  sim().with_model([](sim::Model& m) {
    m.monitor[0][0] = 0x01000000;  // bytes 01 00 00 00 on the wire: 1 little-endian
    m.monitor[0][1] = 0x02000000;
    m.monitor[0][13] = 0xFFFFFFFF;
  });
  ASSERT_EQ(movaris_initial(), 0);
  auto& s = sdk::state();
  // Monitor word 0 lands in rtc_date and word 1 in rtc_time, while word 13 shows that an all-ones
  // word is read as signed -1.
  EXPECT_EQ(s.rtc_date.load(), 1);
  EXPECT_EQ(s.rtc_time.load(), 2);
  EXPECT_EQ(s.monitor_copy[13].load(), -1);
}

TEST_F(InitialTest, SetsTheInfoRegistersAndKeepsTheCallerOnes) {
  ASSERT_EQ(movaris_initial(), 0);
  // Sets registers 230–246 and 249 to 7 after a first initial, so the second initial shows which
  // ones it rewrites and which it leaves alone.
  for (int code = 230; code <= 246; ++code) set_info_register(code, 7);
  set_info_register(249, 7);
  set_info_register(MOVARIS_DLL_REG_KEEP_NETWORK, 0x5A000000);
  // On the next initial, register 232 gets the clock's year, month and day as packed digits, and
  // 233 gets hours, minutes and seconds; the 999 milliseconds are dropped.
  clock().set_time({2024, 2, 29, 23, 59, 58, 999});

  ASSERT_EQ(movaris_initial(), 0);
  // 230 holds the host value 4.91 as 491, and 231 holds the integer sent in frame 98.
  EXPECT_EQ(info_register(230), 491);
  EXPECT_EQ(info_register(231), 20230906);
  EXPECT_EQ(info_register(232), 20240229);
  EXPECT_EQ(info_register(233), 235958);
  // Registers 234–244 are cleared, while 245, 246, 249 and the keep-network register keep what the
  // caller put there.
  for (int code = 234; code <= 244; ++code) EXPECT_EQ(info_register(code), 0) << code;
  EXPECT_EQ(info_register(245), 7);
  EXPECT_EQ(info_register(246), 7);
  EXPECT_EQ(info_register(249), 7);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NETWORK);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_KEEP_NETWORK), 0x5A000000);
}

struct P95Case {
  std::int32_t controller;
  std::int32_t planned;
};

class P95ClampTest : public LibraryTest, public ::testing::WithParamInterface<P95Case> {};

TEST_P(P95ClampTest, Register345ReadsTheClampedValue) {
  set_controller_param(95, static_cast<std::uint32_t>(GetParam().controller));
  ASSERT_EQ(movaris_initial(), 0);
  EXPECT_EQ(cache_register(95), GetParam().planned);
  EXPECT_EQ(cache_register(94), 0);  // its neighbour as read
}

// Values above 200 are clamped to 200 and values below 3 are raised to 3, except -1, which gives
// 20. In-range values such as 57 pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Values, P95ClampTest,
                         ::testing::Values(P95Case{250, 200}, P95Case{201, 200}, P95Case{200, 200}, P95Case{-1, 20},
                                           P95Case{2, 3}, P95Case{3, 3}, P95Case{-7, 3}, P95Case{57, 57}));

struct IdentityFailure {
  const char* what;
  sim::FaultKind kind;
  std::uint8_t value;
  int expected;
};

class IdentityFailureTest : public LibraryTest, public ::testing::WithParamInterface<IdentityFailure> {};

TEST_P(IdentityFailureTest, IdentityReadResultIsReturnedAndNothingElseIsSent) {
  const IdentityFailure failure = GetParam();
  // The identity reply carries the given status or result byte, and movaris_initial returns that
  // byte as it is: 64 gives 64 and 32 gives 32.
  sim().inject(Fault::on(protocol::CMD_READ_IDENTITY, failure.kind).with_value(failure.value));
  EXPECT_EQ(movaris_initial(), failure.expected) << failure.what;
  // No frame follows the identity read, parameter 94 stays at the unread value -1, initialising is
  // reset and the link stays up.
  EXPECT_EQ(sim().journal().size(), 1u);
  EXPECT_EQ(cache_register(94), -1);
  EXPECT_EQ(sdk::state().initialising.load(), 0);
  EXPECT_EQ(sdk::state().connected.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Replies, IdentityFailureTest,
                         ::testing::Values(IdentityFailure{"power failure status", sim::FaultKind::status, 64, 64},
                                           IdentityFailure{"result byte", sim::FaultKind::result, 32, 32}));

TEST_F(InitialTest, FailedParameterReadReturns1AndSkipsTheRest) {
  ASSERT_EQ(movaris_initial(), 0);
  const double speed_before = sdk::state().axis_max_speed[1].load();
  // Parameter 206 is changed before the failing run, so the test can show that axis 1's planning
  // value is not refreshed when the reads stop early.
  set_controller_param(206, std::bit_cast<std::uint32_t>(12.5f));
  sim().clear_journal();
  sim().inject(Fault::status_byte(protocol::CMD_READ_PARAM, 0xE4));
  EXPECT_EQ(movaris_initial(), 1);
  EXPECT_EQ(sim().journal().size(), 2u);  // identity and the first parameter read, no monitor or stops
  // A failed run also clears what an earlier successful run cached, so parameter 33 is back to -1.
  EXPECT_EQ(cache_register(33), -1);
  EXPECT_EQ(cache_register(95), -1);  // not clamped either
  EXPECT_EQ(sdk::state().axis_max_speed[1].load(), speed_before);
  EXPECT_EQ(sdk::state().initialising.load(), 0);
}

TEST_F(InitialTest, SilentParameterReadGetsTwoAttemptsAndSwitchesTheNetworkOff) {
  sdk::state().time_scale = 0.25;
  // Every parameter read is dropped. The library tries the exchange twice, then returns 1 and sets
  // the transport register to none.
  sim().inject(Fault::drop(protocol::CMD_READ_PARAM).always());
  EXPECT_EQ(movaris_initial(), 1);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 2u);  // the second exchange after movaris_initial
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NONE);
  EXPECT_EQ(sdk::state().connected.load(), 1);  // failures while initialising keep the link
}

TEST_F(InitialTest, SecondInitialRefreshesTheCacheAndKeepsTheTransport) {
  ASSERT_EQ(movaris_initial(), 0);
  set_controller_param(33, 1234);
  ASSERT_EQ(movaris_initial(), 0);
  // The second run reads parameter 33 again, so the cache shows the new 1234.
  EXPECT_EQ(cache_register(33), 1234);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NETWORK);
}

TEST_F(InitialTest, KeepNetworkRegisterSurvivesASilentControllerDuringInitial) {
  ASSERT_EQ(movaris_initial(), 0);
  sdk::state().time_scale = 0.5;
  set_info_register(MOVARIS_DLL_REG_KEEP_NETWORK, 0x5A000000);
  // Only the first two identity reads are dropped, so this initial fails with EXCHANGE_FAILED.
  // With the keep-network register holding that value, the transport stays network and the next
  // initial succeeds.
  sim().inject(Fault::drop(protocol::CMD_READ_IDENTITY).times(2));
  EXPECT_EQ(movaris_initial(), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NETWORK);
  EXPECT_EQ(movaris_initial(), 0);  // the controller is back after its restart
}

class ExportsBeforeInitial : public FreshLibraryTest {};

TEST_F(ExportsBeforeInitial, Answer31WithoutIo) {
  const int levels[43] = {};
  // With no initial run, these exports return NO_LINK at once and movaris_close returns 0. A
  // communication count of 0 shows that no exchange was attempted.
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_disable_joystick(), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_set_light(levels), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_close(), 0);
  EXPECT_EQ(sdk::state().lCommunicationCount.load(), 0);
}

class ConnectedTest : public ConnectedLibraryTest {};

TEST_F(ConnectedTest, CloseStopsEveryAxisSwitchesJoystickAndLightsOffThenDropsTheLink) {
  EXPECT_EQ(movaris_close(), 0);
  const auto frames = sim().journal();
  // Close sends six frames: a stop for each of the four axes with mode 0, then command 28, then
  // command 210 with 43 zero bytes. It pauses once, with 50.
  ASSERT_EQ(frames.size(), 6u);
  for (std::uint8_t axis = 0; axis < 4; ++axis) {
    EXPECT_EQ(frames[axis].command, 136);
    EXPECT_EQ(frames[axis].payload, (std::vector<std::uint8_t>{axis, 0}));
  }
  EXPECT_EQ(frames[4].command, 28);
  EXPECT_EQ(frames[5].command, 210);
  EXPECT_EQ(frames[5].payload, std::vector<std::uint8_t>(43, 0));
  EXPECT_EQ(clock().pauses(), std::vector<int>{50});

  sim().clear_journal();
  std::int32_t value = 0;
  // After close, an exchange returns LINK_LOST without sending a frame.
  EXPECT_EQ(read_param(33, value), MOVARIS_RC_LINK_LOST);
  EXPECT_TRUE(sim().journal().empty());
  // And back without reloading the library.
  EXPECT_EQ(movaris_initial(), 0);
  EXPECT_EQ(read_param(33, value), 0);
}

TEST_F(ConnectedTest, CloseSendsNothingMoreWhenTheFirstStopFails) {
  // A result byte of 3 on the first stop ends close after that one frame. Close still returns 0
  // and drops the link.
  sim().inject(Fault::result_byte(protocol::CMD_STOP, 3));
  EXPECT_EQ(movaris_close(), 0);
  EXPECT_EQ(sim().journal().size(), 1u);
  EXPECT_EQ(sdk::state().connected.load(), 0);
}

TEST_F(ConnectedTest, StopSendsAxisAndModeAndReturnsTheResultByte) {
  // The payload is {axis, mode}, and the controller's result byte comes back as the return value,
  // 5 in the second call.
  EXPECT_EQ(movaris_stop(2, 1), 0);
  sim().inject(Fault::result_byte(protocol::CMD_STOP, 5));
  EXPECT_EQ(movaris_stop(3, 0), 5);
  const auto frames = frames_of(protocol::CMD_STOP);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].payload, (std::vector<std::uint8_t>{2, 1}));
  EXPECT_EQ(frames[1].payload, (std::vector<std::uint8_t>{3, 0}));
}

TEST_F(ConnectedTest, SetLightSendsTheLowByteOfEachLevel) {
  int levels[43] = {};
  // Each level is sent as its low byte: 300 gives 300 - 256 = 44 and -1 gives 0xFF = 255, and the
  // model stores 44.
  levels[0] = 300;
  levels[40] = 255;
  levels[41] = -1;
  levels[42] = 7;
  EXPECT_EQ(movaris_set_light(levels), 0);
  const auto frames = frames_of(protocol::CMD_SET_LIGHT);
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_EQ(frames[0].payload.size(), 43u);
  EXPECT_EQ(frames[0].payload[0], 44);
  EXPECT_EQ(frames[0].payload[40], 255);
  EXPECT_EQ(frames[0].payload[41], 255);
  EXPECT_EQ(frames[0].payload[42], 7);
  EXPECT_EQ(sim().with_model([](sim::Model& m) { return m.lights.levels[0]; }), 44);
}

TEST_F(ConnectedTest, DisableJoystickPausesBeforeReleasingTheLock) {
  sim().with_model([](sim::Model& m) { m.status.motion_flags |= sim::motion_flags::kJoystickEnabled; });
  bool lock_free_during_pause = true;
  // The pause hook tries call_lock from a separate thread, so a successful try_lock would mean the
  // lock had been released before the pause. The test expects it to be held.
  clock().on_pause([&](int) {
    std::thread other([&] {
      lock_free_during_pause = sdk::state().call_lock.try_lock();
      if (lock_free_during_pause) sdk::state().call_lock.unlock();
    });
    other.join();
  });
  EXPECT_EQ(movaris_disable_joystick(), 0);
  EXPECT_FALSE(lock_free_during_pause);
  EXPECT_EQ(clock().pauses(), std::vector<int>{50});
  ASSERT_EQ(frames_of(protocol::CMD_JOYSTICK_OFF).size(), 1u);
  // The joystick-off payload is the single byte 0, and the model's joystick-enabled flag ends up
  // cleared.
  EXPECT_EQ(frames_of(protocol::CMD_JOYSTICK_OFF)[0].payload, std::vector<std::uint8_t>{0});
  EXPECT_EQ(sim().with_model([](sim::Model& m) { return m.status.motion_flags & sim::motion_flags::kJoystickEnabled; }),
            0u);
}

}  // namespace
}  // namespace movaris::testing
