// movaris_super_command: code ranges, library registers and their byte
// orders, argument checks, the long-command time-out and the call lock.
#include <atomic>
#include <chrono>
#include <thread>

#include "library_fixture.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"

namespace movaris::testing {
namespace {

using protocol::Command;

class SuperCommandTest : public ConnectedLibraryTest {};

class SuperCommandBeforeInitial : public FreshLibraryTest {};

TEST_F(SuperCommandBeforeInitial, Answers131AndSendsNothing) {
  std::uint8_t out[4] = {};
  EXPECT_EQ(movaris_super_command(78, 0, 4, nullptr, out), MOVARIS_RC_NET_SETUP_FAILED);
  EXPECT_EQ(movaris_super_command(230, 0, 0, nullptr, out), MOVARIS_RC_NET_SETUP_FAILED);
  EXPECT_EQ(movaris_super_command(345, 0, 4, nullptr, out), MOVARIS_RC_NET_SETUP_FAILED);
  EXPECT_EQ(movaris::sdk::state().lCommunicationCount.load(), 0);
}

struct Route {
  int code;
  std::uint8_t type;
  std::uint8_t command;
};

class CodeRouteTest : public SuperCommandTest, public ::testing::WithParamInterface<Route> {};

TEST_P(CodeRouteTest, CodeSelectsFrameTypeAndCommand) {
  const Route route = GetParam();
  std::uint8_t out[4] = {};
  movaris_super_command(route.code, 0, 0, nullptr, out);
  const auto frames = sim().journal();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, route.type);
  EXPECT_EQ(frames[0].command, route.command);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CodeRouteTest,
    ::testing::Values(Route{0, 2, 0}, Route{200, 2, 200}, Route{201, 3, 1}, Route{215, 3, 15}, Route{229, 3, 29},
                      Route{2251, 1, 1}, Route{2254, 1, 4}, Route{2504, 1, 254},  // command 254 is the firmware read
                      Route{2250 + 300, 1, 44},                                   // only the low byte of code - 2250
                      Route{-1, 1, 0x35}));  // codes compare unsigned: 0xFFFFFFFF - 2250 = 0xFFFFF735

TEST_F(SuperCommandTest, ReplyPayloadAndResultByteReachTheCaller) {
  set_controller_param(1919, 0x01020304);
  std::uint8_t number[2] = {0x07, 0x7F};  // P1919
  std::uint8_t out[4] = {};
  EXPECT_EQ(movaris_super_command(78, 2, 4, number, out), 0);
  EXPECT_EQ(protocol::get_u32_be(out), 0x01020304u);
  ASSERT_EQ(sim().journal().size(), 1u);
  EXPECT_EQ(sim().journal()[0].payload, (std::vector<std::uint8_t>{0x07, 0x7F}));

  sim().inject(sim::Fault::result_byte(protocol::CMD_READ_PARAM, 9));
  EXPECT_EQ(movaris_super_command(78, 2, 4, number, out), 9);
}

TEST_F(SuperCommandTest, RegistersNeverReachTheController) {
  std::uint8_t value[4] = {1, 2, 3, 4};
  std::uint8_t out[4] = {};
  EXPECT_EQ(movaris_super_command(245, 4, 0, value, out), 0);
  EXPECT_EQ(movaris_super_command(1000, 4, 4, value, out), 0);
  EXPECT_EQ(movaris_super_command(2250, 0, 4, nullptr, out), 0);
  EXPECT_TRUE(sim().journal().empty());
}

TEST_F(SuperCommandTest, Register2250IsRegister230InTheOtherByteOrder) {
  const std::uint8_t big_endian_491[4] = {0x00, 0x00, 0x01, 0xEB};
  std::uint8_t out[4] = {};
  ASSERT_EQ(movaris_super_command(2250, 4, 0, big_endian_491, nullptr), 0);
  EXPECT_EQ(movaris_super_command(230, 0, 0, nullptr, out), 0);  // out filled although out_len is 0
  EXPECT_EQ(out[0], 0xEB);
  EXPECT_EQ(out[1], 0x01);
  EXPECT_EQ(out[2], 0x00);
  EXPECT_EQ(out[3], 0x00);

  const std::uint8_t little_endian[4] = {0x78, 0x56, 0x34, 0x12};
  ASSERT_EQ(movaris_super_command(230, 4, 0, little_endian, out), 0);
  EXPECT_EQ(movaris_super_command(2250, 0, 4, nullptr, out), 0);
  EXPECT_EQ(protocol::get_u32_be(out), 0x12345678u);
}

TEST_F(SuperCommandTest, ParameterCacheRegistersHoldWhatInitialRead) {
  std::int32_t controller_value = 0;
  ASSERT_EQ(read_param(106, controller_value), 0);
  EXPECT_EQ(cache_register(106), controller_value);
  EXPECT_EQ(cache_register(1999), -1);  // never read
  // A write goes to the cache only; the controller keeps its value.
  const std::uint8_t hundred[4] = {0x42, 0xC8, 0x00, 0x00};          // 100.0f, big-endian
  ASSERT_EQ(movaris_super_command(356, 4, 0, hundred, nullptr), 0);  // P106, X maximum speed
  EXPECT_EQ(cache_register(106), 0x42C80000);
  std::int32_t after = 0;
  ASSERT_EQ(read_param(106, after), 0);
  EXPECT_EQ(after, controller_value);
}

TEST_F(SuperCommandTest, SixtyDeclaredRequestBytesGoOutWithTheChecksumOverTheLastTwo) {
  std::uint8_t table[60];
  for (int i = 0; i < 60; ++i) table[i] = static_cast<std::uint8_t>(i + 1);
  std::uint8_t out[8] = {};
  movaris_super_command(169, 60, 8, table, out);  // ramp-test table, as the PID page sends it
  const auto frames = sim().journal();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].decoded) << frames[0].note;
  EXPECT_EQ(frames[0].out_len, 60);
  EXPECT_EQ(frames[0].back_len, 8);
  ASSERT_EQ(frames[0].payload.size(), 60u);
  EXPECT_EQ(frames[0].payload[57], 58);  // the last byte that fits
  const auto& sent = movaris::sdk::state().send_frame;
  EXPECT_EQ(protocol::get_u16_be(sent.data() + 62), protocol::frame_sum(sent.data()));
}

TEST_F(SuperCommandTest, NullBuffersAreFineWhereNothingIsReadOrWritten) {
  EXPECT_EQ(movaris_super_command(31, 0, 0, nullptr, nullptr), 0xE2);  // the controller wants one byte
  EXPECT_EQ(sim().journal().size(), 1u);
  EXPECT_EQ(movaris_super_command(750, 0, 0, nullptr, nullptr), 0);
}

// A slow reply to a long command is waited for, one to a normal command is
// not (the library asks again). Kept as specified: the long wait stays in
// force for the other exports until the next pass-through chooses again.
TEST_F(SuperCommandTest, SlowReplyIsWaitedForAfterALongCommandUntilTheNextPassThrough) {
  movaris::sdk::state().time_scale = 0.5;  // waits of 2000 ms and 100 ms
  constexpr std::chrono::milliseconds kSlow{1000};
  std::uint8_t one[1] = {1};
  std::uint8_t out[1] = {};
  sim().inject(sim::Fault::delayed(protocol::CMD_STORE_FLASH, kSlow).once());
  EXPECT_EQ(movaris_super_command(91, 1, 1, one, out), 0);
  EXPECT_EQ(count_of(protocol::CMD_STORE_FLASH), 1u);

  sim().inject(sim::Fault::delayed(protocol::CMD_STOP, kSlow).once());
  EXPECT_EQ(movaris_stop(0, 0), 0);
  EXPECT_EQ(count_of(protocol::CMD_STOP), 1u);

  std::int32_t value = 0;
  sim().inject(sim::Fault::delayed(protocol::CMD_READ_PARAM, kSlow).once());
  EXPECT_EQ(read_param(33, value), 0);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 2u);

  sim().inject(sim::Fault::delayed(protocol::CMD_STOP, kSlow).once());
  EXPECT_EQ(movaris_stop(0, 0), 0);
  EXPECT_EQ(count_of(protocol::CMD_STOP), 3u);
}

TEST_F(SuperCommandTest, BusyLockGivesUpWith197AndMinus3) {
  auto& s = movaris::sdk::state();
  s.time_scale = 0.01;  // a 50 ms wait instead of 5000 ms
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    s.call_lock.lock();
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.call_lock.unlock();
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::uint8_t out[4] = {};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(movaris_super_command(230, 0, 0, nullptr, out), MOVARIS_RC_SUPER_LOCK_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_LOCK_TIMEOUT);
  EXPECT_TRUE(sim().journal().empty());
  release = true;
  holder.join();
  EXPECT_EQ(movaris_stop(0, 0), 0);
}

}  // namespace
}  // namespace movaris::testing
