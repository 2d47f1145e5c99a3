// The journal: every received frame decoded, in memory and one line per
// frame in a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "movaris/sim/journal.h"
#include "payload_builder.h"
#include "sim_fixture.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::sim_test::Payload;
using movaris::testing::RawClient;
using movaris::testing::SimulatorTest;
using namespace std::chrono_literals;

std::string hex(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  char digits[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    out += digits;
  }
  return out;
}

class Journal : public SimulatorTest {
 protected:
  void SetUp() override {
    // The path is chosen before the base setup runs, because server_options() copies path_ into
    // the options. The process id keeps test processes that run at the same time from sharing one
    // file.
    path_ = ::testing::TempDir() + "sim_journal_" + std::to_string(::getpid()) + ".txt";
    SimulatorTest::SetUp();
  }
  void TearDown() override {
    SimulatorTest::TearDown();
    // The file is removed only after the base teardown has finished with the server. A failed
    // remove is ignored.
    std::remove(path_.c_str());
  }
  ms::ServerOptions server_options() const override {
    auto options = SimulatorTest::server_options();
    options.journal_path = path_;
    return options;
  }
  // Each element is one line with its newline stripped. A file that is missing or cannot be opened
  // gives an empty vector.
  std::vector<std::string> file_lines() const {
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string path_;
};

TEST_F(Journal, RecordsEachFrameDecodedWithItsReply) {
  // be16(1919) writes the bytes 0x07 0x7F, which is the payload checked on the first entry.
  const auto reply = raw_client().call(mp::CMD_READ_PARAM, Payload().be16(1919));
  mp::Frame corrupt = RawClient::request(mp::CMD_READ_STATUS);
  // Flipping the lowest bit of byte 63 corrupts the frame. The test expects the journal to note
  // this as bad_checksum, with a reply that carries STATUS_BAD_CHECKSUM.
  corrupt[63] ^= 1;
  raw_client().exchange(corrupt);
  // With the drop fault in place the 60 ms exchange gets no reply. The journal still records the
  // frame, with note "dropped" and no reply.
  sim().inject(ms::Fault::drop(mp::CMD_STOP));
  raw_client().exchange(RawClient::request(mp::CMD_STOP, Payload{1, 0}), 60ms);

  const std::vector<ms::JournalEntry> journal = sim().journal();
  // Exactly one entry per frame received, whether it was decoded or not.
  ASSERT_EQ(journal.size(), 3u);
  const ms::JournalEntry& read = journal[0];
  EXPECT_TRUE(read.decoded);
  EXPECT_EQ(read.size, 64u);
  EXPECT_EQ(read.type, 2);
  EXPECT_EQ(read.command, 78);
  EXPECT_EQ(read.name, "CMD_READ_PARAM");
  EXPECT_EQ(read.out_len, 2);
  EXPECT_EQ(read.back_len, 4);
  EXPECT_EQ(read.payload, (std::vector<std::uint8_t>{0x07, 0x7F}));
  ASSERT_TRUE(read.reply);
  EXPECT_EQ(*read.reply, *reply);
  EXPECT_EQ(read.note, "");

  // A frame that fails its checksum is not decoded, yet its command byte, 4 here, is still
  // recorded.
  EXPECT_FALSE(journal[1].decoded);
  EXPECT_EQ(journal[1].command, 4);
  EXPECT_EQ(journal[1].note, "bad_checksum");
  EXPECT_EQ((*journal[1].reply)[mp::kStatusByte], ms::STATUS_BAD_CHECKSUM);

  EXPECT_EQ(journal[2].name, "CMD_STOP");
  EXPECT_EQ(journal[2].note, "dropped");
  EXPECT_FALSE(journal[2].reply);
  EXPECT_LE(journal[0].time, journal[2].time);

  // Clearing empties only the in-memory journal; frames_received still counts all three frames.
  sim().clear_journal();
  EXPECT_TRUE(sim().journal().empty());
  EXPECT_EQ(sim().frames_received(), 3u);
}

TEST_F(Journal, FileHasOneLinePerFrame) {
  const auto reply = raw_client().call(mp::CMD_READ_PARAM, Payload().be16(100));
  // Ten bytes of 0x02 make a short frame. Its line shows size=10, an unnamed command 2 and all ten
  // bytes as the payload, with note bad_size.
  raw_client().send_bytes(std::vector<std::uint8_t>(10, 0x02));
  // Reading the reply to the short frame here keeps it from being taken as the reply to a later
  // frame.
  raw_client().receive();
  // send() does not wait: the restart frame gets no reply, and its line ends "reply=-
  // note=no_reply".
  raw_client().send(RawClient::request(mp::CMD_RESTART, Payload{0}));
  raw_client().exchange(RawClient::request(mp::CMD_READ_MODEL), 60ms);  // while booting
  // Lines are written before a reply leaves; the last two frames get none,
  // so wait until the journal holds them.
  for (int i = 0; i < 2000 && sim().journal().size() < 4; ++i) std::this_thread::sleep_for(1ms);
  // Clearing the in-memory journal leaves the file untouched, so all four lines are read back
  // below.
  sim().clear_journal();  // the file keeps everything

  const std::vector<std::string> lines = file_lines();
  ASSERT_EQ(lines.size(), 4u);
  // rfind with position 0 tests for a prefix: each line starts with its time field.
  EXPECT_EQ(lines[0].rfind("t=", 0), 0u);
  // The reply field holds all 64 bytes of the reply in hex. An entry with no note prints "note=-".
  EXPECT_NE(lines[0].find(" size=64 type=2 cmd=78 name=CMD_READ_PARAM out=2 back=4 payload=0064 reply=" +
                          hex(reply->data(), 64) + " note=-"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(" size=10 type=2 cmd=2 name=- out=0 back=0 payload=02020202020202020202 reply="),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[1].find(" note=bad_size"), std::string::npos);
  EXPECT_NE(lines[2].find("name=CMD_RESTART out=1 back=0 payload=00 reply=- note=no_reply"), std::string::npos)
      << lines[2];
  // While the simulator boots, frames are not decoded, so the name prints "-" and both lengths
  // print 0.
  EXPECT_NE(lines[3].find("name=- out=0 back=0"), std::string::npos) << "not decoded while booting: " << lines[3];
  EXPECT_NE(lines[3].find("note=booting"), std::string::npos);
}

TEST(JournalLine, FormatsEveryField) {
  ms::JournalEntry entry;
  entry.time = std::chrono::microseconds(1234567);
  entry.size = 64;
  entry.decoded = true;
  entry.type = 3;
  entry.command = 26;
  entry.name = "CMD_FLASH_ERASE";
  entry.out_len = 4;
  entry.back_len = 4;
  entry.payload = {0x00, 0x10, 0x00, 0x00};
  entry.note = "fault_status";
  // 1234567 microseconds print as seconds with six decimals, "t=1.234567". An entry with no reply
  // prints "reply=-".
  EXPECT_EQ(ms::format_journal_line(entry),
            "t=1.234567 size=64 type=3 cmd=26 name=CMD_FLASH_ERASE out=4 back=4 payload=00100000 reply=- "
            "note=fault_status");
}

}  // namespace
