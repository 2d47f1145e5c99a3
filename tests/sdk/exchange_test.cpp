// The frame exchange over UDP against the simulator: length bytes and
// checksum, attempt counts, pauses, link lost, the commands whose silence
// counts as success, transport none, the USB -> UDP fall-back (this test
// program has no USB device), and replies that arrive too late.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "exchange.h"
#include "library_fixture.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "net_link.h"

namespace movaris::testing {
namespace {

using protocol::Command;
using sim::Fault;

class ExchangeTest : public ConnectedLibraryTest {
 protected:
  // Receive time-outs of 100 ms instead of 200 ms (on sockets made from now
  // on) where a test waits on silence.
  void shorten_time_outs() { sdk::state().time_scale = 0.5; }
};

TEST_F(ExchangeTest, LengthBytesCarryThePayloadLengthsPlusTheirBias) {
  std::uint8_t payload[9] = {1};
  ASSERT_EQ(movaris_super_command(130, 9, 0, payload, nullptr), 0);  // a jog frame: 9 out, nothing back
  const auto frames = sim().journal();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].decoded) << frames[0].note;  // wire bytes 13 and 1, checksum valid
  EXPECT_EQ(frames[0].out_len, 9);
  EXPECT_EQ(frames[0].back_len, 0);
}

TEST_F(ExchangeTest, ChecksumCoversTheBiasedHeaderAndThePayload) {
  // Bytes 0..61 of the wire frame sum to 0x1234: type 2 + (58 + 4) + (0 + 1) + 77 = 142 in the header,
  // 0x1234 - 142 = 4518 in the payload (17 x 255 + 183).
  std::uint8_t payload[58] = {};
  for (int i = 0; i < 17; ++i) payload[i] = 255;
  payload[17] = 183;
  ASSERT_EQ(movaris_super_command(77, 58, 0, payload, nullptr), 0xE2);  // the controller refuses the length
  const auto frames = sim().journal();
  ASSERT_EQ(frames.size(), 1u);
  // The simulator found the checksum right (big-endian 0x12 0x34); only the length fits no command.
  EXPECT_EQ(frames[0].out_len, 58);
  EXPECT_EQ(frames[0].note.find("checksum"), std::string::npos) << frames[0].note;
  EXPECT_EQ(protocol::get_u16_be(sdk::state().send_frame.data() + 62), 0x1234);
}

TEST_F(ExchangeTest, LaterExchangesMakeFiveAttemptsThenDeclareTheLinkLost) {
  shorten_time_outs();
  sim().inject(Fault::drop(protocol::CMD_READ_PARAM).always());
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 5u);
  EXPECT_EQ(clock().pauses(), (std::vector<int>{100, 100, 100, 100, 100}));

  // Link lost: no I/O, no pause, the header of the request left alone.
  sim().clear_faults();
  sim().clear_journal();
  std::uint8_t jog[9] = {};
  EXPECT_EQ(movaris_super_command(130, 9, 0, jog, nullptr), MOVARIS_RC_LINK_LOST);
  EXPECT_EQ(sdk::state().request[protocol::kRequestLengthByte], 9);
  EXPECT_EQ(sdk::state().request[protocol::kReplyLengthByte], 0);
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_LINK_LOST);
  EXPECT_TRUE(sim().journal().empty());
  EXPECT_EQ(clock().pauses().size(), 5u);

  // movaris_initial brings it back without reloading the library.
  EXPECT_EQ(movaris_initial(), 0);
  EXPECT_EQ(read_param(33, value), 0);
}

// Exchanges since movaris_initial before this one -> attempts it makes.
struct AttemptCase {
  int exchanges_before;
  std::size_t attempts;
};

class AttemptCountTest : public ExchangeTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(AttemptCountTest, FirstTwoExchangesAfterInitialMakeTwoAttemptsLaterOnesFive) {
  shorten_time_outs();
  sdk::state().lCommunicationCount = GetParam().exchanges_before;
  sim().inject(Fault::drop(protocol::CMD_READ_PARAM).always());
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), GetParam().attempts);
}

INSTANTIATE_TEST_SUITE_P(Counts, AttemptCountTest,
                         ::testing::Values(AttemptCase{0, 2}, AttemptCase{1, 2}, AttemptCase{2, 5},
                                           AttemptCase{500, 5}));

TEST_F(ExchangeTest, OneLostReplyIsRetriedWithTheSameFrame) {
  shorten_time_outs();
  set_controller_param(1000, 0xCAFE);
  sim().inject(Fault::drop(protocol::CMD_READ_PARAM).once());
  std::int32_t value = 0;
  EXPECT_EQ(read_param(1000, value), 0);
  EXPECT_EQ(value, 0xCAFE);
  const auto frames = frames_of(protocol::CMD_READ_PARAM);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].payload, frames[1].payload);
  EXPECT_EQ(clock().pauses(), std::vector<int>{100});
}

TEST_F(ExchangeTest, AStatusByteOtherThanZeroIsReturnedAndTheOutputLeftAlone) {
  sim().inject(Fault::status_byte(protocol::CMD_READ_PARAM, 0x40));
  std::uint8_t number[2] = {0, 33};
  std::uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(movaris_super_command(78, 2, 4, number, out), 0x40);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out[3], 0xAA);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 1u);  // a reply with a status is an answer, not a retry
}

TEST_F(ExchangeTest, AReplyStillMarkedPendingCountsAsNoReply) {
  shorten_time_outs();
  sim().inject(Fault::status_byte(protocol::CMD_READ_PARAM, protocol::REPLY_PENDING).times(2));
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), 0);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 3u);
}

TEST_F(ExchangeTest, AFailedExchangeIsNotAddedToAnEarlierResultByte) {
  shorten_time_outs();
  sim().inject(Fault::result_byte(protocol::CMD_READ_PARAM, 7));
  std::int32_t value = 0;
  ASSERT_EQ(read_param(33, value), 7);
  sim().inject(Fault::drop(protocol::CMD_STOP).always());
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_EXCHANGE_FAILED);
}

// Over the network a silent controller is no failure for the admin password,
// flash store and update commands: one send, one receive time-out, one pause.
// The pass-through then shows the untouched pending status.
class SilentCommandTest : public ExchangeTest, public ::testing::WithParamInterface<int> {};

TEST_P(SilentCommandTest, SilenceCountsAsSuccessAndKeepsTheLink) {
  shorten_time_outs();
  const int code = GetParam();
  sim().inject(Fault::on_frame(2, static_cast<std::uint8_t>(code), sim::FaultKind::drop).always());
  std::uint8_t payload[8] = {};
  std::uint8_t out[1] = {0xAA};
  const int in_len = code == 18 ? 8 : 1;
  EXPECT_EQ(movaris_super_command(code, in_len, code == 18 ? 0 : 1, payload, out), protocol::REPLY_PENDING);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(sim().journal().size(), 1u);
  EXPECT_EQ(clock().pauses(), std::vector<int>{100});
  sim().clear_faults();
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), 0);  // still connected
}

INSTANTIATE_TEST_SUITE_P(LongCommands, SilentCommandTest, ::testing::Values(18, 91, 97));

TEST_F(ExchangeTest, RestartIsSentOnceWithoutAwaitingAReply) {
  std::uint8_t mode[1] = {0};
  EXPECT_EQ(movaris_super_command(87, 1, 0, mode, nullptr), 1);
  ASSERT_TRUE(wait_for_journal(1));
  EXPECT_EQ(sim().journal()[0].command, 87);
  EXPECT_TRUE(clock().pauses().empty());
  EXPECT_EQ(movaris_super_command(87, 0, 0, nullptr, nullptr), 0);

  // The next call reads its own reply (after the simulator's boot silence).
  sim().with_model([](sim::Model& m) {
    m.parameters.working()[1001] = 4711;
    m.parameters.flash()[1001] = 4711;
  });
  std::int32_t value = 0;
  EXPECT_EQ(read_param(1001, value), 0);
  EXPECT_EQ(value, 4711);
}

TEST_F(ExchangeTest, TransportNoneAnswers31WithoutIo) {
  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NONE);
  std::int32_t value = 0;
  EXPECT_EQ(read_param(33, value), MOVARIS_RC_NO_LINK);
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_NO_LINK);
  EXPECT_TRUE(sim().journal().empty());
  EXPECT_TRUE(clock().pauses().empty());
  // Selecting the network again through the register brings the link back.
  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NETWORK);
  EXPECT_EQ(read_param(33, value), 0);
}

TEST_F(ExchangeTest, LateReplyDoesNotAnswerTheNextRequest) {
  set_controller_param(1000, 1111);
  set_controller_param(1001, 2222);
  // The first attempt's reply leaves after its 200 ms time-out, during the
  // (real) pause before the retry; the retry is answered at once.
  clock().set_sleeping(true);
  sim().inject(Fault::late_reply(protocol::CMD_READ_PARAM, std::chrono::milliseconds(250)));
  std::int32_t value = 0;
  ASSERT_EQ(read_param(1000, value), 0);
  EXPECT_EQ(value, 1111);
  EXPECT_EQ(read_param(1001, value), 0);
  EXPECT_EQ(value, 2222);
  EXPECT_EQ(count_of(protocol::CMD_READ_PARAM), 3u);
}

// A controller of our own for the cases the simulator never produces: it
// answers every frame, the restart included, so an unawaited reply waits in
// the library's socket. Parameter reads answer 3 x number + 1.
class TalkativeController {
 public:
  TalkativeController() {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
  }
  ~TalkativeController() {
    thread_.request_stop();
    thread_.join();
    ::close(socket_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{socket_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      protocol::Frame frame{};
      sockaddr_in from{};
      socklen_t length = sizeof from;
      if (::recvfrom(socket_, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&from), &length) !=
          static_cast<ssize_t>(frame.size()))
        continue;
      protocol::RequestView request;
      if (protocol::decode_request(frame.data(), request) != protocol::DecodeError::none) continue;
      std::uint8_t payload[4] = {};
      if (request.command == protocol::command_info(protocol::CMD_READ_PARAM).command)
        protocol::put_u32_be(3u * protocol::get_u16_be(request.payload) + 1u, payload);
      const protocol::Frame reply = protocol::build_reply(0, 0, payload);
      ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  int socket_ = -1;
  std::uint16_t port_ = 0;
  std::jthread thread_;
};

class UnawaitedReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_library_state();
    ::setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
    ::setenv("MOVARIS_NET_PORT", std::to_string(controller_.port()).c_str(), 1);
    sdk::state().clock = &clock_;
  }
  void TearDown() override { sdk::state().clock = &sdk::system_clock(); }

  TalkativeController controller_;
  FakeClock clock_;
};

TEST_F(UnawaitedReplyTest, AReplyWaitingBeforeTheSendIsDiscarded) {
  ASSERT_EQ(movaris_initial(), 0);
  std::uint8_t mode[1] = {0};
  ASSERT_EQ(movaris_super_command(87, 1, 0, mode, nullptr), 1);

  // The restart was answered after all: wait until that reply sits in the socket.
  const int socket = sdk::net_link().socket();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int waiting = 0;
  while (waiting == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(::ioctl(socket, FIONREAD, &waiting), 0);
  }
  ASSERT_GT(waiting, 0);

  std::uint8_t number[2] = {0x03, 0xE8};  // P1000
  std::uint8_t value[4] = {};
  ASSERT_EQ(movaris_super_command(78, 2, 4, number, value), 0);
  EXPECT_EQ(protocol::get_u32_be(value), 3001u);
}

// No USB device here: the first exchange of the process makes its two USB
// attempts (each failing at once, with its pause), then sets up the socket.
// Each runs in a process of its own, where that exchange is the first.
class FallBackTest : public LibraryTest {};

TEST_F(FallBackTest, FirstExchangeFallsBackToTheNetworkAndLaterOnesGoStraightThere) {
  in_fresh_process([&] {
    ASSERT_EQ(movaris_initial(), 0);
    EXPECT_EQ(clock().pauses(), (std::vector<int>{100, 100}));
    EXPECT_EQ(sdk::state().iWrite_Err_count.load(), 2);
    EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NETWORK);
    EXPECT_EQ(count_of(protocol::CMD_READ_IDENTITY), 1u);

    clock().clear_pauses();
    ASSERT_EQ(movaris_initial(), 0);
    EXPECT_TRUE(clock().pauses().empty());
    EXPECT_EQ(sdk::state().iWrite_Err_count.load(), 2);
  });
}

TEST_F(FallBackTest, NoControllerOnTheNetworkEitherLeavesNoTransport) {
  in_fresh_process([&] {
    sdk::state().time_scale = 0.25;
    sim().inject(Fault::drop(protocol::CMD_READ_IDENTITY).always());
    EXPECT_EQ(movaris_initial(), MOVARIS_RC_EXCHANGE_FAILED);
    // Two USB attempts, then two network attempts: the first exchange after movaris_initial.
    EXPECT_EQ(count_of(protocol::CMD_READ_IDENTITY), 2u);
    EXPECT_EQ(clock().pauses(), (std::vector<int>{100, 100, 100, 100}));
    EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NONE);
    sim().clear_journal();
    EXPECT_EQ(movaris_initial(), MOVARIS_RC_NO_LINK);
    EXPECT_TRUE(sim().journal().empty());
  });
}

TEST_F(FallBackTest, BadNetworkAddressFailsTheSetUp) {
  in_fresh_process([&] {
    ::setenv("MOVARIS_NET_ADDRESS", "not-an-address", 1);
    EXPECT_EQ(movaris_initial(), MOVARIS_RC_NET_SETUP_FAILED);
    EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NONE);
    EXPECT_TRUE(sim().journal().empty());
  });
}

}  // namespace
}  // namespace movaris::testing
