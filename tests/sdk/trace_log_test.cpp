// The trace log: its file name, header and entry lines, repeats, the entry
// limit, the "Comunication timeout" line, and what it must never show.
// Every test runs in a temporary current directory.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "library_fixture.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "trace_log.h"

namespace movaris::testing {
namespace {

// Binary mode keeps "\r\n" line ends intact so they can be counted. If the file can't be opened,
// the stream stays empty and an empty string comes back.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Unconnected fixture: every test calls movaris_initial itself. P94 = 1 and the model values below
// are read during that call and turned into the log's header lines.
class TraceLogTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    set_controller_param(94, 1);
    // The identity fields fill the header's "Controller type" and "Firmware Ver" line.
    sim().with_model([](sim::Model& m) {
      m.identity.controller_type = 1;
      m.identity.mdsp_version = 20230906;
      // Group 0 words as the library reads them, little-endian: 1, 2, 3, -4.
      m.monitor[0][0] = 0x01000000;
      m.monitor[0][1] = 0x02000000;
      m.monitor[0][2] = 0x03000000;
      // Read little-endian, the bytes FC FF FF FF make 0xFFFFFFFC, which is -4 as a signed word.
      m.monitor[0][3] = 0xFCFFFFFF;
      // P1900 to P1919 get i % 3, that is 0, 1, 2, 0, … for 20 values. They appear joined by
      // dashes in the "Function config" header line.
      for (int i = 0; i < 20; ++i) m.parameters.working()[1900 + i] = static_cast<std::uint32_t>(i % 3);
    });
  }

  // Returns an empty path unless exactly one file exists, so a test can't read the wrong file when
  // an extra one appears.
  std::filesystem::path log_file() const {
    const auto files = directory_.files();
    return files.size() == 1 ? files[0] : std::filesystem::path{};
  }
  std::vector<std::string> lines() const { return read_lines(log_file()); }

  ScopedWorkingDirectory directory_;
};

TEST_F(TraceLogTest, FileNameHeaderAndEntriesFollowTheFixedFormat) {
  ASSERT_EQ(movaris_initial(), 0);
  ASSERT_EQ(directory_.files().size(), 1u);
  EXPECT_EQ(log_file().filename(), "Movaris Log 2023-9-6 14-5-7.txt");
  const std::vector<std::string> expected = {
      "Brennick Error log,Movaris.DLL Ver4.91",
      "Controller type: 1, Firmware Ver:20230906",
      "Controller CPU SN:4,3,2,1",
      "Function config:0-1-2-0-1-2-0-1-2-0-1-2-0-1-2-0-1-2-0-1",
      "Controller RTC: Data: 1, Time: 2",
      "Details are as follows:",
      "2023-9-6 14:5:7.89\tNO.1\t0=movaris_stop(axis=0,mode=1);",
      "2023-9-6 14:5:7.89\tNO.2\t0=movaris_stop(axis=1,mode=1);",
      "2023-9-6 14:5:7.89\tNO.3\t0=movaris_stop(axis=2,mode=1);",
  };
  EXPECT_EQ(lines(), expected);
  const std::string raw = read_file(log_file());
  // Nine '\n' and nine '\r' mean that every line, including the last one, ends with "\r\n".
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 9);
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\r'), 9);  // every line ends "\r\n"
}

TEST_F(TraceLogTest, CallLinesOfTheExportsCarryTheirArgumentsAndResult) {
  ASSERT_EQ(movaris_initial(), 0);
  // The clock change shows each time field printed unpadded, with the last field after a dot.
  clock().set_time({2024, 12, 31, 9, 0, 59, 5});
  sim().inject(sim::Fault::result_byte(protocol::CMD_SET_LIGHT, 2));
  // Of the 43 levels, only indices 0–7 and 40–42 appear in the call line. The result 2 from the
  // injected result byte comes first in the line. Nine lines from the start plus two calls make
  // 11.
  int levels[43] = {};
  for (int i = 0; i < 43; ++i) levels[i] = i * 10;
  EXPECT_EQ(movaris_set_light(levels), 2);
  EXPECT_EQ(movaris_disable_joystick(), 0);
  const auto all = lines();
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[9],
            "2024-12-31 9:0:59.5\tNO.4\t2=movaris_set_light(light[0]=0,light[1]=10,light[2]=20,light[3]=30,"
            "light[4]=40,light[5]=50,light[6]=60,light[7]=70,light[40]=400,light[41]=410,light[42]=420);");
  EXPECT_EQ(all[10], "2024-12-31 9:0:59.5\tNO.5\t0=movaris_disable_joystick();");
}

// With P94 = 0 when movaris_initial runs, no log file is created, not even for a later failed
// call.
TEST_F(TraceLogTest, NoFileWhileP94IsNotOne) {
  set_controller_param(94, 0);
  ASSERT_EQ(movaris_initial(), 0);
  const int levels[43] = {};
  movaris_set_light(levels);
  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NONE);
  EXPECT_EQ(movaris_stop(0, 0), MOVARIS_RC_NO_LINK);
  EXPECT_TRUE(directory_.files().empty());
}

// Cache register 94 switches tracing without a new movaris_initial. The stop made while it is 0 is
// not written and takes no number, so the next stop is NO.4. The second movaris_initial then adds
// NO.5 to NO.7, giving 6 header lines plus 7 entries, 13 in all.
TEST_F(TraceLogTest, P94PausesAndResumesTheSameFileAndTheHeaderIsWrittenOnce) {
  ASSERT_EQ(movaris_initial(), 0);
  set_cache_register(94, 0);
  EXPECT_EQ(movaris_stop(3, 0), 0);
  set_cache_register(94, 1);
  EXPECT_EQ(movaris_stop(3, 1), 0);
  ASSERT_EQ(movaris_initial(), 0);  // reads P94 = 1 again: no new file, no second header
  ASSERT_EQ(directory_.files().size(), 1u);
  const auto all = lines();
  EXPECT_EQ(std::count(all.begin(), all.end(), "Details are as follows:"), 1);
  EXPECT_EQ(all[9], "2023-9-6 14:5:7.89\tNO.4\t0=movaris_stop(axis=3,mode=1);");
  EXPECT_EQ(all.back(), "2023-9-6 14:5:7.89\tNO.7\t0=movaris_stop(axis=2,mode=1);");
  EXPECT_EQ(all.size(), 13u);
}

// A message equal to the previous one, ignoring case, is not written but still takes a number. The
// third call is therefore NO.6, not NO.5.
TEST_F(TraceLogTest, RepeatedMessageIsWrittenOnceIgnoringCaseButStillCounted) {
  ASSERT_EQ(movaris_initial(), 0);
  sdk::write_error_log("movaris_jog_stop()", 0);
  sdk::write_error_log("MOVARIS_JOG_STOP()", 0);
  sdk::write_error_log("movaris_jog_stop(1)", 0);
  const auto all = lines();
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[9], "2023-9-6 14:5:7.89\tNO.4\t0=movaris_jog_stop();");
  EXPECT_EQ(all[10], "2023-9-6 14:5:7.89\tNO.6\t0=movaris_jog_stop(1);");
}

TEST_F(TraceLogTest, ALastHeaderLineAsFirstMessageIsARepeat) {
  set_controller_param(94, 0);
  ASSERT_EQ(movaris_initial(), 0);
  set_cache_register(94, 1);
  sdk::write_error_log("DETAILS ARE AS FOLLOWS:", 0);
  sdk::write_error_log("next", 0);
  const auto all = lines();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[6], "2023-9-6 14:5:7.89\tNO.2\t0=next;");
}

// After the limit, "the last one" is still written, but "one too many" is not. request_counter
// still reaches 5, so numbering goes on even when nothing is written.
TEST_F(TraceLogTest, NothingIsWrittenAfterTheEntryLimit) {
  ASSERT_EQ(movaris_initial(), 0);  // 3 entries
  sdk::state().trace.written_entries = sdk::kTraceEntryLimit;
  sdk::write_error_log("the last one", 0);  // entry 1,000,001
  sdk::write_error_log("one too many", 0);
  EXPECT_EQ(sdk::state().trace.request_counter, 5);
  const auto all = lines();
  EXPECT_EQ(all.back(), "2023-9-6 14:5:7.89\tNO.4\t0=the last one;");
}

// The failed stop is traced with result 31, followed by the timeout line that carries the link
// counters.
TEST_F(TraceLogTest, NoTransportLeavesTheCommunicationTimeoutLine) {
  ASSERT_EQ(movaris_initial(), 0);
  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NONE);
  EXPECT_EQ(movaris_stop(1, 0), MOVARIS_RC_NO_LINK);
  const auto all = lines();
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[9], "2023-9-6 14:5:7.89\tNO.4\t31=movaris_stop(axis=1,mode=0);");
  // 102 exchanges of movaris_initial and this one; two failed USB writes before the fall-back.
  EXPECT_EQ(all[10],
            "2023-9-6 14:5:7.89\tNO.5\t0=Comunication timeout,rtn=31,lCommunicationCount=103,iRead_Err_count=0,"
            "iWrite_Err_count=2);");
}

// Super commands carry reset codes, passwords and access words. The test then searches the raw log
// for each value written as unsigned decimal, signed decimal and uppercase hex.
TEST_F(TraceLogTest, SecretsNeverReachTheLog) {
  ASSERT_EQ(movaris_initial(), 0);
  // Administrator password reset (reset code, new password), login, access code, area-1 P16.
  std::uint8_t reset[8];
  protocol::put_u32_be(13572468u, reset);
  protocol::put_u32_be(86421357u, reset + 4);
  movaris_super_command(18, 8, 0, reset, nullptr);
  std::uint8_t password[4];
  protocol::put_u32_be(8406u, password);
  movaris_super_command(19, 4, 0, password, nullptr);
  std::uint8_t access[24] = {};
  protocol::put_u32_be(101u, access);
  const std::uint32_t words[4] = {1297044050u, 1230131283u, 1414743362u, 538976307u};
  for (int i = 0; i < 4; ++i) protocol::put_u32_be(words[i], access + 4 + 4 * i);
  movaris_super_command(32, 24, 0, access, nullptr);
  std::uint8_t area[1] = {1};
  movaris_super_command(79, 1, 0, area, nullptr);
  std::int32_t admin_password = 0;
  // The password read back from P16 is added to the secrets, so the value the controller returns
  // is checked too.
  ASSERT_EQ(read_param(16, admin_password), 0);
  area[0] = 0;
  movaris_super_command(79, 1, 0, area, nullptr);
  // Whatever failed on the way would be traced too.
  set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NONE);
  movaris_super_command(19, 4, 0, password, nullptr);

  const std::string log = read_file(log_file());
  ASSERT_FALSE(log.empty());
  std::vector<std::uint32_t> secrets = {13572468u, 86421357u, 8406u, static_cast<std::uint32_t>(admin_password)};
  secrets.insert(secrets.end(), std::begin(words), std::end(words));
  for (const std::uint32_t secret : secrets) {
    char hex[16];
    // "%X" writes uppercase hex without leading zeros. Sixteen chars hold any 32-bit value's 8
    // digits.
    std::snprintf(hex, sizeof hex, "%X", secret);
    EXPECT_EQ(log.find(std::to_string(secret)), std::string::npos) << secret;
    EXPECT_EQ(log.find(std::to_string(static_cast<std::int32_t>(secret))), std::string::npos) << secret;
    EXPECT_EQ(log.find(hex), std::string::npos) << hex;
  }
}

}  // namespace
}  // namespace movaris::testing
