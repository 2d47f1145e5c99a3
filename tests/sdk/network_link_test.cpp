// The network link, one case at a time: what counts as a reply (exactly one
// 64-byte frame, not marked pending), where a late or copied reply goes, and
// the rules kept as the controller's side expects them: the frame checksum of
// a UDP reply is not compared, and a controller that stays silent while
// movaris_initial runs switches the network off until register 247 selects
// it again.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "call_mix.h"
#include "case_name.h"
#include "fault_proxy.h"
#include "library_fixture.h"
#include "movaris.h"
#include "net_link.h"

namespace movaris::testing {
namespace {

// A connected library whose replies pass a relay.
class RelayedLinkTest : public LibraryTest {
 protected:
  void start(ReplyFault fault, int times, std::chrono::milliseconds late_by = std::chrono::milliseconds(30)) {
    proxy_ = std::make_unique<FaultProxy>(FaultProxyOptions{sim().port(), ReplyFault::none, 0.0, 1, late_by});
    ::setenv("MOVARIS_NET_PORT", std::to_string(proxy_->port()).c_str(), 1);
    ASSERT_EQ(movaris_initial(), 0);
    set_controller_param(1000, 1111);
    set_controller_param(1001, 2222);
    clock().clear_pauses();
    proxy_->arm(fault, times);
  }
  void TearDown() override {
    proxy_.reset();
    LibraryTest::TearDown();
  }
  std::unique_ptr<FaultProxy> proxy_;
};

struct NotAReply {
  const char* what;
  ReplyFault fault;
};

class NotAReplyTest : public RelayedLinkTest, public ::testing::WithParamInterface<NotAReply> {};

TEST_P(NotAReplyTest, IsRetriedAndNeverTakenForTheReply) {
  start(GetParam().fault, 1);
  std::int32_t value = 0;
  EXPECT_EQ(read_param(1000, value), 0);
  EXPECT_EQ(value, 1111);
  EXPECT_EQ(clock().pauses(), std::vector<int>{100});  // the first attempt counted as failed
  // Whatever else the relay sent for the first request answers nothing later.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(read_param(1001, value), 0);
  EXPECT_EQ(value, 2222);
  EXPECT_EQ(read_param(1000, value), 0);
  EXPECT_EQ(value, 1111);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, NotAReplyTest,
                         ::testing::Values(NotAReply{"a frame with bytes behind it", ReplyFault::oversize},
                                           NotAReply{"part of a frame", ReplyFault::short_frame},
                                           NotAReply{"pending status then the real reply", ReplyFault::pending_first}),
                         CaseName());

TEST_F(RelayedLinkTest, OnlyDatagramsOfTheWrongLengthGiveAFailureNotAValue) {
  start(ReplyFault::oversize, -1);
  sdk::state().time_scale = 0.25;
  std::uint8_t number[2] = {0x03, 0xE8};
  std::uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(movaris_super_command(78, 2, 4, number, out), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(proxy_->tampered(), 5);
}

TEST_F(RelayedLinkTest, ACopyOfAReplyDoesNotAnswerTheNextRequest) {
  start(ReplyFault::duplicate, 1);
  std::int32_t value = 0;
  ASSERT_EQ(read_param(1000, value), 0);
  EXPECT_EQ(value, 1111);
  // Back to back: the copy arrives while these run.
  for (int n = 0; n < 50; ++n) {
    ASSERT_EQ(read_param(1001, value), 0);
    ASSERT_EQ(value, 2222) << "call " << n;
  }
  EXPECT_EQ(proxy_->tampered(), 1);
}

TEST_F(RelayedLinkTest, AReplyThatComesLongAfterAPendingOneAnswersNothing) {
  start(ReplyFault::pending_late, 1, std::chrono::milliseconds(20));
  std::int32_t value = 0;
  ASSERT_EQ(read_param(1000, value), 0);  // the retry was answered at once
  EXPECT_EQ(value, 1111);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
  int calls = 0;
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(read_param(1001, value), 0);
    ASSERT_EQ(value, 2222) << "call " << calls;
    ++calls;
  }
  EXPECT_GT(calls, 10);
}

class NetworkRulesTest : public ConnectedLibraryTest {};

// Kept: over UDP the frame checksum is not compared; the datagram has its own.
TEST_F(NetworkRulesTest, ReplyWithAWrongFrameChecksumIsTakenOverUdp) {
  set_controller_param(1000, 0xBEEF);
  sim().inject(sim::Fault::bad_checksum(protocol::CMD_READ_PARAM).once());
  std::int32_t value = 0;
  EXPECT_EQ(read_param(1000, value), 0);
  EXPECT_EQ(value, 0xBEEF);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 1u);
  EXPECT_EQ(sdk::state().iRead_Err_count.load(), 0);
}

// Kept: silence during movaris_initial switches the network off until
// register 247 selects it again.
TEST_F(NetworkRulesTest, SilenceDuringInitialSwitchesTheNetworkOffUntilRegister247) {
  sdk::state().time_scale = 0.25;
  sim().inject(sim::Fault::drop(protocol::CMD_READ_IDENTITY).always());
  EXPECT_EQ(movaris_initial(), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NONE);

  sim().clear_faults();
  sim().clear_journal();
  EXPECT_EQ(movaris_initial(), MOVARIS_RC_NO_LINK);  // the controller answers again: nobody asks it
  EXPECT_TRUE(sim().journal().empty());

  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NETWORK);
  EXPECT_EQ(movaris_initial(), 0);
  EXPECT_EQ(count_of(protocol::CMD_READ_IDENTITY), 1u);
}

}  // namespace
}  // namespace movaris::testing
