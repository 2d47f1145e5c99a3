// Injected faults: what each kind does to the reply, how often it fires,
// which requests it matches, and the late reply a client has given up on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "movaris/sim/model.h"
#include "payload_builder.h"
#include "sim_fixture.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::Payload;
using movaris::testing::RawClient;
using movaris::testing::SimulatorTest;
using namespace std::chrono_literals;

// Long enough for "not yet" to mean something, short enough for a suite.
constexpr auto kNoReplyWait = 60ms;

class Faults : public SimulatorTest {
 protected:
  std::optional<mp::Frame> identity(std::chrono::milliseconds wait = 1000ms) {
    return raw_client().exchange(RawClient::request(mp::CMD_READ_IDENTITY), wait);
  }
  // Whether each of n identity reads comes back with the given status.
  std::vector<bool> status_pattern(int n, std::uint8_t status) {
    std::vector<bool> hits;
    for (int i = 0; i < n; ++i) hits.push_back((*identity())[mp::kStatusByte] == status);
    return hits;
  }
};

TEST_F(Faults, EachKindChangesTheReplyAsNamed) {
  sim().inject(ms::Fault::status_byte(mp::CMD_READ_IDENTITY, 0x20));
  auto reply = identity();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[mp::kStatusByte], 0x20);
  EXPECT_TRUE(mp::checksum_matches(reply->data())) << "a status fault is a well-formed frame";

  sim().inject(ms::Fault::result_byte(mp::CMD_READ_IDENTITY, 64));
  reply = identity();
  EXPECT_EQ((*reply)[mp::kResultByte], 64);
  EXPECT_EQ((*reply)[mp::kStatusByte], 0);
  EXPECT_EQ(mp::get_u32_be(reply->data() + 2), 20230906u) << "payload untouched";
  EXPECT_TRUE(mp::checksum_matches(reply->data()));

  sim().inject(ms::Fault::bad_checksum(mp::CMD_READ_IDENTITY));
  reply = identity();
  EXPECT_FALSE(mp::checksum_matches(reply->data()));
  EXPECT_EQ(mp::get_u32_be(reply->data() + 2), 20230906u);

  sim().inject(ms::Fault::drop(mp::CMD_READ_IDENTITY));
  EXPECT_FALSE(identity(kNoReplyWait));

  sim().inject(ms::Fault::delayed(mp::CMD_READ_IDENTITY, 200ms));
  EXPECT_FALSE(identity(kNoReplyWait)) << "not within the first 60 ms";
  reply = raw_client().receive(2000ms);
  ASSERT_TRUE(reply) << "but later";
  EXPECT_TRUE(mp::checksum_matches(reply->data()));

  EXPECT_TRUE(identity()) << "every fault above fired once";
}

TEST_F(Faults, OnceNTimesAlwaysAndCleared) {
  sim().inject(ms::Fault::status_byte(mp::CMD_READ_IDENTITY, 0x21).once());
  EXPECT_EQ(status_pattern(3, 0x21), (std::vector<bool>{true, false, false}));
  sim().inject(ms::Fault::status_byte(mp::CMD_READ_IDENTITY, 0x21).times(3));
  EXPECT_EQ(status_pattern(5, 0x21), (std::vector<bool>{true, true, true, false, false}));
  sim().inject(ms::Fault::status_byte(mp::CMD_READ_IDENTITY, 0x21).always());
  EXPECT_EQ(status_pattern(20, 0x21), std::vector<bool>(20, true));
  sim().clear_faults();
  EXPECT_EQ(status_pattern(2, 0x21), (std::vector<bool>{false, false}));
}

TEST_F(Faults, ProbabilityIsReproducibleFromTheSeed) {
  sim().inject(ms::Fault::status_byte(mp::CMD_READ_IDENTITY, 0x22).always().with_probability(0.3));
  const std::vector<bool> first = status_pattern(200, 0x22);
  const auto hits = std::count(first.begin(), first.end(), true);
  EXPECT_GT(hits, 30);
  EXPECT_LT(hits, 90);

  // A second simulator with the same seed fires on the same requests.
  ms::Server twin(server_options());
  twin.inject(ms::Fault::status_byte(mp::CMD_READ_IDENTITY, 0x22).always().with_probability(0.3));
  RawClient client(twin.port());
  std::vector<bool> second;
  for (int i = 0; i < 200; ++i) second.push_back((*client.call(mp::CMD_READ_IDENTITY))[mp::kStatusByte] == 0x22);
  EXPECT_EQ(second, first);
}

TEST_F(Faults, RowFaultsTellApartCommandsSharingANumberFrameFaultsDoNot) {
  // Command 44 is both the comeback setting and the touch-flag read.
  sim().inject(ms::Fault::status_byte(mp::CMD_READ_TOUCH_FLAGS, 0x23).always());
  EXPECT_EQ((*raw_client().call(mp::CMD_READ_TOUCH_FLAGS))[mp::kStatusByte], 0x23);
  EXPECT_EQ((*raw_client().call(mp::CMD_SET_JOY_COMEBACK, Payload().f32(1).f32(1)))[mp::kStatusByte], 0);
  EXPECT_EQ((*raw_client().call(mp::CMD_READ_STATUS))[mp::kStatusByte], 0);
  sim().clear_faults();

  sim().inject(ms::Fault::on_frame(mp::FRAME_STANDARD, 44, ms::FaultKind::status).with_value(0x24).always());
  EXPECT_EQ((*raw_client().call(mp::CMD_READ_TOUCH_FLAGS))[mp::kStatusByte], 0x24);
  EXPECT_EQ((*raw_client().call(mp::CMD_SET_JOY_COMEBACK, Payload().f32(1).f32(1)))[mp::kStatusByte], 0x24);

  // A frame fault also reaches a command the catalogue does not know.
  sim().inject(ms::Fault::on_frame(mp::FRAME_STANDARD, 199, ms::FaultKind::drop));
  EXPECT_FALSE(raw_client().exchange(mp::build_request(mp::FRAME_STANDARD, 199, {}, 0), kNoReplyWait));
}

TEST_F(Faults, TheCommandIsExecutedWhateverHappensToItsReply) {
  sim().inject(ms::Fault::drop(mp::CMD_WRITE_PARAM));
  EXPECT_FALSE(
      raw_client().exchange(RawClient::request(mp::CMD_WRITE_PARAM, Payload().be16(1930).be32(1)), kNoReplyWait));
  sim().inject(ms::Fault::status_byte(mp::CMD_WRITE_PARAM, 0x25));
  raw_client().call(mp::CMD_WRITE_PARAM, Payload().be16(1931).be32(2));
  sim().with_model([](ms::Model& m) {
    EXPECT_EQ(m.parameters.working_int(1930), 1);
    EXPECT_EQ(m.parameters.working_int(1931), 2);
  });
}

TEST_F(Faults, LateReplyArrivesAfterTheAnswerToTheNextRequest) {
  // The client gives up on a parameter read, asks again and gets its answer;
  // the first answer turns up afterwards, where a client expects the reply to
  // whatever it sends next.
  sim().inject(ms::Fault::late_reply(mp::CMD_READ_PARAM, 150ms));
  const mp::Frame read_p95 = RawClient::request(mp::CMD_READ_PARAM, Payload().be16(95));
  EXPECT_FALSE(raw_client().exchange(read_p95, kNoReplyWait));
  const auto retry = raw_client().exchange(read_p95);
  ASSERT_TRUE(retry);
  EXPECT_EQ(mp::get_u32_be(retry->data() + 2), 20u);
  const auto stale = raw_client().receive(2000ms);
  ASSERT_TRUE(stale);
  EXPECT_EQ(*stale, *retry) << "the stale reply carries the first request's answer";
  EXPECT_FALSE(raw_client().receive(kNoReplyWait)) << "exactly one late reply";
  const auto journal = sim().journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].note, "delayed_150ms");
  EXPECT_EQ(journal[1].note, "");
}

TEST_F(Faults, FaultBuildersRejectNonsense) {
  EXPECT_THROW(ms::Fault::drop(mp::CMD_STOP).times(0), std::invalid_argument);
  EXPECT_THROW(ms::Fault::drop(mp::CMD_STOP).with_probability(1.5), std::invalid_argument);
  EXPECT_THROW(ms::Fault::drop(mp::CMD_STOP).with_probability(-0.1), std::invalid_argument);
}

}  // namespace
