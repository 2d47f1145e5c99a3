// Frames the controller cannot use get a non-zero status, never a crash or
// a hang: wrong checksums, impossible lengths, odd sizes, unknown commands,
// and a seeded stream of random frames.
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <thread>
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

class BadFrames : public SimulatorTest {};

mp::Frame with_checksum(mp::Frame frame) {
  mp::put_checksum(frame.data());
  return frame;
}

TEST_F(BadFrames, AnsweredWithAStatusThatNamesTheProblem) {
  const mp::Frame read = RawClient::request(mp::CMD_READ_PARAM, Payload().be16(100));
  struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    std::uint8_t status;
  };
  auto edited = [&](auto edit, bool fix_checksum = true) {
    mp::Frame f = read;
    edit(f);
    if (fix_checksum) f = with_checksum(f);
    return std::vector<std::uint8_t>(f.begin(), f.end());
  };
  const std::vector<Case> cases = {
      {"checksum off by one", edited([](mp::Frame& f) { f[63] ^= 1; }, false), ms::STATUS_BAD_CHECKSUM},
      {"payload changed after the checksum", edited([](mp::Frame& f) { f[5] = 0x65; }, false), ms::STATUS_BAD_CHECKSUM},
      {"request length below the bias", edited([](mp::Frame& f) { f[1] = 3; }), ms::STATUS_BAD_LENGTH},
      {"request length above 60", edited([](mp::Frame& f) { f[1] = 65; }), ms::STATUS_BAD_LENGTH},
      {"reply length 0 (below the bias)", edited([](mp::Frame& f) { f[2] = 0; }), ms::STATUS_BAD_LENGTH},
      {"reply length above 60", edited([](mp::Frame& f) { f[2] = 62; }), ms::STATUS_BAD_LENGTH},
      {"parameter read with 3 payload bytes", edited([](mp::Frame& f) { f[1] = 7; }), ms::STATUS_BAD_LENGTH},
      {"light table packet of 50 bytes", edited([](mp::Frame& f) { f[0] = 3, f[3] = 10, f[1] = 54; }),
       ms::STATUS_BAD_LENGTH},
      {"unknown command", edited([](mp::Frame& f) { f[3] = 199; }), ms::STATUS_UNKNOWN_COMMAND},
      {"unknown frame type", edited([](mp::Frame& f) { f[0] = 4; }), ms::STATUS_UNKNOWN_COMMAND},
      {"frame type 0", edited([](mp::Frame& f) { f[0] = 0; }), ms::STATUS_UNKNOWN_COMMAND},
      {"10-byte datagram", std::vector<std::uint8_t>(read.begin(), read.begin() + 10), ms::STATUS_BAD_LENGTH},
      {"63-byte datagram", std::vector<std::uint8_t>(read.begin(), read.begin() + 63), ms::STATUS_BAD_LENGTH},
      {"100-byte datagram", std::vector<std::uint8_t>(100, 0x02), ms::STATUS_BAD_LENGTH},
      {"empty datagram", {}, ms::STATUS_BAD_LENGTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    raw_client().send_bytes(c.bytes);
    const auto reply = raw_client().receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[mp::kStatusByte], c.status);
    EXPECT_TRUE(mp::checksum_matches(reply->data()));
    EXPECT_EQ(sim().journal().back().note.empty(), false);
  }
  EXPECT_EQ(sim().journal().size(), cases.size());
}

TEST_F(BadFrames, SixtyByteRequestsAreAcceptedWithTheChecksumAsTheirLastTwoBytes) {
  // These rows declare 60 payload bytes; a frame holds 58 before the checksum.
  for (const mp::Command id : {mp::CMD_TEST_TRAJECTORY, mp::CMD_LIGHT_TABLE}) {
    const mp::Frame frame = RawClient::request(id, Payload().zeros(60), 1);
    EXPECT_EQ(frame[1], 64);
    const auto reply = raw_client().exchange(frame);
    ASSERT_TRUE(reply);
    EXPECT_NE((*reply)[mp::kStatusByte], ms::STATUS_BAD_LENGTH) << mp::command_info(id).name;
    const auto entry = sim().journal().back();
    EXPECT_EQ(entry.out_len, 60);
    EXPECT_EQ(entry.payload.size(), 60u);
    EXPECT_EQ(entry.payload[58], frame[62]);
  }
}

// A seeded stream of frames: random bytes, random headers with a valid
// checksum, and catalogue requests with random payloads. Each gets exactly
// one well-formed reply, except a restart (which is never answered).
class Fuzz : public SimulatorTest {
 protected:
  ms::ServerOptions server_options() const override {
    auto options = SimulatorTest::server_options();
    options.boot_time = std::chrono::milliseconds(0);  // a restart must not silence the rest
    options.virtual_time = true;                       // and jogs must not run away with real time
    return options;
  }
};

TEST_F(Fuzz, ThousandsOfRandomFramesNeverCrashOrHangTheSimulator) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr int kFrames = 3000;
  int answered = 0, silent = 0;
  for (int i = 0; i < kFrames; ++i) {
    mp::Frame frame{};
    for (auto& b : frame) b = static_cast<std::uint8_t>(byte(random));
    switch (i % 3) {
      case 0:  // random bytes, checksum almost surely wrong
        break;
      case 1:  // random header and payload with a valid checksum
        frame = with_checksum(frame);
        break;
      case 2: {  // a catalogue row with fitting lengths and a random payload
        const auto& row = mp::kCatalogue[static_cast<std::size_t>(byte(random)) % mp::kCatalogue.size()];
        const int out = row.out_either ? (byte(random) % 2 ? row.out_max : row.out_min)
                                       : row.out_min + byte(random) % (row.out_max - row.out_min + 1);
        frame[0] = row.type;
        frame[1] = static_cast<std::uint8_t>(out + 4);
        frame[2] = static_cast<std::uint8_t>(row.back + 1);
        frame[3] = static_cast<std::uint8_t>(row.command + byte(random) % row.command_span);
        frame = with_checksum(frame);
        break;
      }
    }
    auto reply = raw_client().exchange(frame, 20ms);
    if (!reply) {
      // Silent on purpose (the journal says so once the frame is handled), or
      // only slow: then the reply must still come.
      std::vector<ms::JournalEntry> journal = sim().journal();
      for (int wait = 0; wait < 2000 && journal.size() < static_cast<std::size_t>(i + 1); ++wait) {
        std::this_thread::sleep_for(1ms);
        journal = sim().journal();
      }
      if (journal.size() != static_cast<std::size_t>(i + 1) || journal.back().note != "no_reply")
        reply = raw_client().receive(2000ms);
    }
    if (reply) {
      ++answered;
      ASSERT_TRUE(mp::checksum_matches(reply->data())) << "frame " << i;
      ASSERT_NE((*reply)[mp::kStatusByte], mp::REPLY_PENDING);
    } else {
      ++silent;
      ASSERT_EQ(sim().journal().back().note, "no_reply") << "frame " << i << " got no reply";
    }
  }
  EXPECT_EQ(answered + silent, kFrames);
  EXPECT_GT(answered, kFrames * 9 / 10);
  EXPECT_EQ(sim().frames_received(), static_cast<std::size_t>(kFrames));

  // Still a working controller afterwards.
  const auto identity = raw_client().call(mp::CMD_READ_IDENTITY);
  ASSERT_TRUE(identity);
  EXPECT_EQ((*identity)[mp::kStatusByte], 0);
}

// A seeded stream of motion commands with values from the edges (zero,
// huge, negative, not a number), writes of any bits into the axis parameters
// and the homing time limit, emergency stops, probe touches and jumps of the
// clock: no axis ever passes a hard stop, and the controller keeps answering.
TEST_F(Fuzz, MotionNeverPushesAnAxisPastItsStops) {
  std::mt19937 random(20240612);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const float edges[] = {0.0f,
                         1.0f,
                         -1.0f,
                         20.0f,
                         -20.0f,
                         300.0f,
                         -300.0f,
                         1e30f,
                         -1e30f,
                         0.001f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  const auto value = [&] { return pick(3) == 0 ? static_cast<float>(pick(2000) - 1000) / 7.0f : edges[pick(12)]; };
  const mp::Command motion[] = {mp::CMD_JOG,
                                mp::CMD_JOG,
                                mp::CMD_JOG_STOP,
                                mp::CMD_GO_HOME,
                                mp::CMD_MOVE_AXIS,
                                mp::CMD_MOVE_LINEAR,
                                mp::CMD_STOP,
                                mp::CMD_TOUCH_MOVE,
                                mp::CMD_CLEAR_AXIS,
                                mp::CMD_SET_SCALE_AXIS,
                                mp::CMD_SET_PULSE_COUNT,
                                mp::CMD_SET_SOFT_LIMIT,
                                mp::CMD_TEST_TRAJECTORY,
                                mp::CMD_TEST_PROGRESS,
                                mp::CMD_READ_CAPTURE,
                                mp::CMD_WRITE_PARAM,
                                mp::CMD_WRITE_PARAM,
                                mp::CMD_READ_AXIS_STATUS};
  sim().with_model([](ms::Model& m) { m.machine.probe_fitted = true; });

  constexpr int kFrames = 3000;
  for (int i = 0; i < kFrames; ++i) {
    const mp::Command id = motion[pick(static_cast<int>(std::size(motion)))];
    const mp::CommandInfo& row = mp::command_info(id);
    Payload payload;
    if (id == mp::CMD_WRITE_PARAM) {
      // An axis parameter (or P89) with any bits: floats and counts alike.
      const int number = pick(10) == 0 ? mp::param::kHomingTimeLimit : 100 + pick(400);
      const std::uint32_t bits = pick(2) == 0 ? ms::float_bits(value()) : static_cast<std::uint32_t>(random());
      payload.be16(static_cast<std::uint32_t>(number)).be32(bits);
    } else if (row.out_max > 0) {
      payload.u8(static_cast<std::uint32_t>(pick(5)));  // an axis (or the mask, the first speed byte ...)
      while (payload.bytes().size() + 4 <= row.out_max) payload.f32(value());
      payload.zeros(row.out_max - payload.bytes().size());
    }
    const auto reply = raw_client().call(id, payload);
    ASSERT_TRUE(reply) << "frame " << i;
    ASSERT_TRUE(mp::checksum_matches(reply->data()));

    switch (pick(20)) {
      case 0:
        sim().clock().advance(std::chrono::milliseconds(pick(3000)));
        break;
      case 1:
        sim().with_model([&](ms::Model& m) { m.emergency_stop = !m.emergency_stop; });
        break;
      case 2:
        sim().with_model([&](ms::Model& m) { m.probe_contact(!m.probe.contact); });
        break;
      default:
        break;
    }
    if (i % 25 == 0)
      sim().with_model([&](ms::Model& m) {
        for (int a = 0; a < 4; ++a) {
          const ms::AxisMachine& machine = m.machine.axes[static_cast<std::size_t>(a)];
          ASSERT_GE(m.true_position(a), machine.hard_min) << "axis " << a << ", frame " << i;
          ASSERT_LE(m.true_position(a), machine.hard_max) << "axis " << a << ", frame " << i;
        }
      });
  }
  const auto identity = raw_client().call(mp::CMD_READ_IDENTITY);
  ASSERT_TRUE(identity);
  EXPECT_EQ((*identity)[mp::kStatusByte], 0);
}

}  // namespace
