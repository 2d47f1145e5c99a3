// The controller taken away and brought back: a cut link hears nothing, a
// killed simulator closes its port, and a restart comes back on the same port
// as after a power cycle.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "movaris/sim/model.h"
#include "movaris/sim/parameters.h"
#include "payload_builder.h"
#include "sim_fixture.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::Payload;
using movaris::testing::kTestBootTime;
using movaris::testing::RawClient;
using movaris::testing::SimulatorTest;
using namespace std::chrono_literals;

// Long enough for "no reply" to mean something, short enough for a suite.
constexpr auto kNoReplyWait = 60ms;

class Outage : public SimulatorTest {
 protected:
  ms::ServerOptions server_options() const override {
    ms::ServerOptions options = SimulatorTest::server_options();
    options.virtual_time = true;
    return options;
  }
  std::optional<mp::Frame> write_param(int number, std::uint32_t value) {
    return raw_client().exchange(
        RawClient::request(mp::CMD_WRITE_PARAM, Payload().be16(static_cast<std::uint32_t>(number)).be32(value)),
        kNoReplyWait);
  }
  std::uint32_t working(int number) {
    return sim().with_model(
        [number](ms::Model& m) { return m.parameters.working()[static_cast<std::size_t>(number)]; });
  }
  std::uint32_t stored(int number) {
    return sim().with_model([number](ms::Model& m) { return m.parameters.flash()[static_cast<std::size_t>(number)]; });
  }
};

TEST_F(Outage, ACutLinkCarriesNothingEitherWayUntilItIsMended) {
  const std::uint32_t before = working(1930);
  const std::size_t journaled = sim().journal().size();
  silence_controller();
  EXPECT_TRUE(sim().link_cut());
  EXPECT_FALSE(write_param(1930, 7)) << "no reply";
  EXPECT_EQ(working(1930), before) << "and the write never reached the controller";
  EXPECT_EQ(sim().journal().size(), journaled);
  EXPECT_EQ(sim().frames_lost(), 1u);

  speak_again();
  ASSERT_TRUE(write_param(1930, 7));
  EXPECT_EQ(working(1930), 7u);
  EXPECT_EQ(sim().frames_lost(), 1u);
}

TEST_F(Outage, AReplyHeldBackWhenTheLinkIsCutNeverArrives) {
  sim().inject(ms::Fault::delayed(mp::CMD_READ_IDENTITY, 40ms));
  const std::size_t journaled = sim().journal().size();
  raw_client().send(RawClient::request(mp::CMD_READ_IDENTITY));
  // Cut only once the simulator holds the reply back: a request that arrived
  // after the cut would leave the delay armed for the next one.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (sim().journal().size() == journaled && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(sim().journal().size(), journaled + 1) << "the request reached the simulator";
  silence_controller();
  EXPECT_FALSE(raw_client().receive(120ms));
  speak_again();
  EXPECT_TRUE(raw_client().exchange(RawClient::request(mp::CMD_READ_IDENTITY), kNoReplyWait));
}

TEST_F(Outage, AKilledControllerClosesItsPortAndRestartsAsAfterAPowerCycle) {
  const std::uint16_t port = sim().port();
  ASSERT_TRUE(write_param(200, ms::float_bits(0.001f)));
  ASSERT_TRUE(raw_client().exchange(RawClient::request(mp::CMD_SET_LONG_OP_TIME, Payload().be32(2000)), kNoReplyWait));
  ASSERT_TRUE(raw_client().exchange(RawClient::request(mp::CMD_STORE_FLASH, Payload{1}), kNoReplyWait));
  ASSERT_TRUE(write_param(201, 5)) << "in RAM only";
  const std::size_t journaled = sim().journal().size();

  kill_controller();
  EXPECT_FALSE(sim().powered());
  {
    // The port is closed: a client learns it at once instead of waiting.
    RawClient probe(port);
    probe.send(RawClient::request(mp::CMD_READ_IDENTITY));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(probe.receive(1000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "refused, not timed out";
  }
  // Yet no other socket can take the port before power comes back, with or
  // without sharing it.
  for (const int reuse : {0, 1}) {
    const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(other, 0);
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << "reuse " << reuse;
    ::close(other);
  }
  EXPECT_EQ(working(201), 5u) << "the model stays there to be looked at";

  restart_controller();
  EXPECT_TRUE(sim().powered());
  EXPECT_EQ(sim().port(), port);
  RawClient client(port);
  EXPECT_FALSE(client.exchange(RawClient::request(mp::CMD_READ_IDENTITY), kNoReplyWait)) << "booting";
  sim().clock().advance(kTestBootTime);
  ASSERT_TRUE(client.exchange(RawClient::request(mp::CMD_READ_IDENTITY), kNoReplyWait));
  EXPECT_EQ(working(200), ms::float_bits(0.001f)) << "stored: kept";
  EXPECT_EQ(working(201), stored(201)) << "RAM only: lost";
  EXPECT_GT(sim().journal().size(), journaled) << "one journal throughout";
  sim().with_model([](ms::Model& m) {
    EXPECT_EQ(m.boot.power_cycles, 1);
    EXPECT_EQ(m.boot.restarts, 0);
  });
}

TEST_F(Outage, KillAndRestartMayComeFromAnotherThreadAndRepeat) {
  for (int round = 0; round < 3; ++round) {
    std::thread([this] { kill_controller(); }).join();
    kill_controller();  // a second kill changes nothing
    std::thread([this] { restart_controller(); }).join();
    restart_controller();  // nor a second start
    sim().clock().advance(kTestBootTime);
    ASSERT_TRUE(raw_client().exchange(RawClient::request(mp::CMD_READ_IDENTITY), kNoReplyWait)) << round;
  }
  sim().with_model([](ms::Model& m) { EXPECT_EQ(m.boot.power_cycles, 3); });
}

}  // namespace
