/*
 * Tests the firmware update path: the file-name checks against the controller's version, the
 * tens-digit parity rule, and loading the image and splitting it into 56-byte blocks. It also runs
 * the full FirmwareUpdate sequence against a scripted controller with a fake clock. The sequence
 * tests check the exact order of controller commands, the log texts and the waits FakeClock adds
 * up. They also check each error exit together with the value left in P99.
 */
#include "tunewright/firmware_update.h"

#include <gtest/gtest.h>

#include <numeric>

#include "fake_controller.h"
#include "movaris/protocol/byte_order.h"
#include "temp_dir.h"

namespace tunewright {
namespace {

using testing::FakeClock;
using testing::FakeController;
using testing::TempDir;
using namespace std::chrono_literals;

struct NameCase {
  const char* file;
  std::int64_t controller_version;
  const char* refusal;  // nullptr: accepted
};

class FirmwareFileName : public ::testing::TestWithParam<NameCase> {};

// The cases show the rules: the name must end in exactly ".bin" and must contain the
// case-sensitive prefix MovarisP anywhere. Versions 20201010 and 20230906 refuse each other in
// both directions, while 20211000 passes against either. A name without "_" after the date counts
// as version 0.
TEST_P(FirmwareFileName, ChecksExtensionPrefixAndVersionSide) {
  const FileCheck check =
      check_firmware_file_name(std::string("/tmp/fw.d/") + GetParam().file, GetParam().controller_version, "Title");
  if (!GetParam().refusal) {
    EXPECT_TRUE(check.ok);
  } else {
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.notice, (Notice{GetParam().refusal, "Title", NoticeIcon::error}));
  }
}

// Refusals are compared as exact texts, each with the passed title as caption and the error icon.
constexpr const char* kWrongFormat = "固件程序格式不匹配，请选择有效的固件程序！";
constexpr const char* kWrongType = "固件程序与控制器类型不匹配，请选择有效的固件程序！";
constexpr const char* kWrongVersion = "固件程序与控制器版本不匹配，请选择有效的固件程序！";

INSTANTIATE_TEST_SUITE_P(Names, FirmwareFileName,
                         ::testing::Values(NameCase{"MovarisP_20230906_a.bin", 20230906, nullptr},
                                           NameCase{"MovarisP_20201010_a.bin", 20230906, kWrongVersion},
                                           NameCase{"MovarisP_20230906_a.bin", 20201010, kWrongVersion},
                                           NameCase{"MovarisP_20211000_a.bin", 20230906, nullptr},
                                           NameCase{"MovarisP_20211000_a.bin", 20201010, nullptr},
                                           NameCase{"MovarisP_20230906_a.bin", 20211000, nullptr},
                                           NameCase{"MovarisP_20230906.bin", 20230906,
                                                    kWrongVersion},  // no "_": version 0
                                           NameCase{"MovarisP_20230906.bin", 20211000, nullptr},
                                           NameCase{"MovarisP_20230906.bin", 0, nullptr},
                                           NameCase{"New_MovarisP_20230906_a.bin", 20230906, nullptr},
                                           NameCase{"MovarisP_20230906_a.BIN", 20230906, kWrongFormat},
                                           NameCase{"MovarisP_20230906_a.bin.txt", 20230906, kWrongFormat},
                                           NameCase{"MovarisP_20230906_a", 20230906, kWrongFormat},
                                           NameCase{"Movaris_20230906_a.bin", 20230906, kWrongType},
                                           NameCase{"movarisp_20230906_a.bin", 20230906, kWrongType}));

// Unlike the name check, this one needs the prefix at the start of the file name. The file's tens
// digit must have the same parity as the controller's: 20230920 (tens 2) against 20230915 (tens 1)
// fails. An FPGA value of 0 skips the check, and a name with no version never matches.
TEST(FirmwareParity, PrefixAtTheStartAndTensDigitParity) {
  struct Case {
    const char* file;
    std::int64_t version;
    std::int64_t fpga;
    bool matches;
  };
  for (const Case c :
       {Case{"New_MovarisP_20230906_a.bin", 20230906, 0, false},
        Case{"MovarisP_20230920_a.bin", 20230915, 7, false},  // odd controller, even file
        Case{"MovarisP_20230910_a.bin", 20230915, 7, true}, Case{"MovarisP_20230930_a.bin", 20230915, 7, true},
        Case{"MovarisP_20230920_a.bin", 20230906, 7, true},
        Case{"MovarisP_20230920_a.bin", 20230915, 0, true},  // FPGA unknown
        Case{"MovarisP.bin", 20230915, 7, false}}) {
    EXPECT_EQ(firmware_parity_matches(c.file, c.version, c.fpga), c.matches) << c.file << " " << c.version;
  }
}

// Exactly kFirmwareImageMax bytes loads, one more is refused with the too-large text, and an empty
// or missing file is refused. A loaded image holds the file's bytes unchanged.
TEST(FirmwareImage, SizeLimitsAndEmptyImage) {
  TempDir dir;
  EXPECT_TRUE(load_firmware_image(dir.write("max.bin", std::string(kFirmwareImageMax, 'x')), "T").ok);
  const ImageLoad too_large = load_firmware_image(dir.write("big.bin", std::string(kFirmwareImageMax + 1, 'x')), "T");
  EXPECT_FALSE(too_large.ok);
  EXPECT_EQ(too_large.notice.text, "**") << "the \"Firmware file too large\" text; no Language.ini here";
  EXPECT_FALSE(load_firmware_image(dir.write("empty.bin", ""), "T").ok);
  EXPECT_FALSE(load_firmware_image(dir / "missing.bin", "T").ok);
  const ImageLoad small = load_firmware_image(dir.write("small.bin", "abc"), "T");
  EXPECT_EQ(small.image, testing::bytes({'a', 'b', 'c'}));
}

// The count is the length divided by 56, rounded up, and the last block holds the rest: 113 bytes
// give 56, 56 and 1. Blocks point into the image, and an index one past the last yields an empty
// block. For kFirmwareImageMax, 18724 full blocks plus 32 bytes give 18725.
TEST(FirmwareBlocks, SplitIntoFiftySixByteBlocks) {
  struct Case {
    std::size_t length;
    std::size_t blocks;
    std::size_t last;
  };
  for (const Case c : {Case{1, 1, 1}, Case{56, 1, 56}, Case{112, 2, 56}, Case{113, 3, 1}, Case{5600, 100, 56},
                       Case{kFirmwareImageMax, 18725, 32}}) {
    std::vector<std::uint8_t> image(c.length);
    std::iota(image.begin(), image.end(), 0);
    ASSERT_EQ(firmware_block_count(c.length), c.blocks) << c.length;
    const auto last = firmware_block(image, c.blocks - 1);
    EXPECT_EQ(last.size(), c.last) << c.length;
    EXPECT_EQ(last.data(), image.data() + 56 * (c.blocks - 1));
    EXPECT_TRUE(firmware_block(image, c.blocks).empty());
  }
}

// A controller that goes through the update: P99, erase time, identity.
class UpdateController : public FakeController {
 public:
  // Milliseconds answered to command 226, the erase time the update then waits for.
  std::uint32_t erase_ms = 1500;
  // The bytes of every command 225 call that got past fail, in order; after a successful update it
  // equals the image.
  std::vector<std::uint8_t> flashed;

  // Command 50 answers the new version 20250101, which the outcome then reports.
  UpdateController() {
    reply = [this](const testing::Call& call, std::uint8_t* out) {
      if (call.code == 226) movaris::protocol::put_u32_be(erase_ms, out);
      if (call.code == 50) movaris::protocol::put_u32_be(20250101, out);
      if (call.code == 225) flashed.insert(flashed.end(), call.in.begin(), call.in.end());
    };
  }
};

class FirmwareSequence : public ::testing::Test {
 protected:
  // The image runs 1, 2, 3 and so on, wrapping at 256, so a block's first byte tells which block
  // it is. Controller and clock persist across calls, so a second run sees the parameters and
  // calls the first left behind.
  UpdateOutcome run(std::size_t length) {
    image.resize(length);
    std::iota(image.begin(), image.end(), 1);
    FirmwareUpdate update(controller, clock);
    update.on_log([this](const std::string& text) { logs.push_back(text); });
    return update.run(image);
  }
  // The percentages of the download lines, in the order shown.
  std::vector<std::string> download_percents() const {
    std::vector<std::string> found;
    // Each log entry holds the whole text so far. Only entries ending in % are taken, and the
    // number after the last space is the newest percentage.
    for (const auto& log : lines_with("下载固件：已完成 "))
      if (log.ends_with("%")) found.push_back(log.substr(log.rfind(' ') + 1));
    return found;
  }
  std::vector<std::string> lines_with(std::string_view text) const {
    std::vector<std::string> found;
    for (const auto& log : logs)
      if (log.find(text) != std::string::npos) found.push_back(log);
    return found;
  }

  UpdateController controller;
  FakeClock clock;
  std::vector<std::uint8_t> image;
  std::vector<std::string> logs;
};

// 113 bytes exercise a short last block. initial is called twice: for the first CPU restart and
// for the final reconnect.
TEST_F(FirmwareSequence, CompletesAndReportsTheNewVersion) {
  const UpdateOutcome outcome = run(113);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.new_version, 20250101u);
  EXPECT_EQ(outcome.log, "更新完毕! MDSP版本:20250101\r\n请重启软件.");
  EXPECT_EQ(controller.flashed, image);
  EXPECT_EQ(controller.get_int(99), 0) << "request cleared";
  EXPECT_EQ(controller.initial_calls, 2);

  // The controller sequence in order.
  std::vector<int> codes;
  // Runs of the same code collapse to one entry, so repeated block writes appear once.
  for (const auto& call : controller.calls)
    if (codes.empty() || codes.back() != call.code) codes.push_back(call.code);
  // 247: each reconnection first looks at the library's transport choice.
  EXPECT_EQ(codes, (std::vector<int>{248, 78, 77, 101, 97, 87, 247, 226, 8, 225, 77, 101, 97, 87, 247, 50}));
  for (const auto& transport : controller.calls_with(247)) EXPECT_EQ(transport.in_len, 0) << "a working one stays";
  // Command 248 is sent twice: first with the four bytes 0, 0, 0, 0x5A, then as a four-byte read.
  const auto keep = controller.calls_with(248);
  ASSERT_EQ(keep.size(), 2u);
  EXPECT_EQ(keep[0].in, testing::bytes({0, 0, 0, 0x5A}));
  EXPECT_EQ(keep[1].out_len, 4);
  // The erase request carries the image length as a big-endian 32-bit value, here 113.
  const auto erase = controller.calls_with(226);
  EXPECT_EQ(erase[0].in, testing::bytes({0, 0, 0, 113}));
  // Blocks are sent without a reply buffer, and the third carries the single remaining byte.
  const auto blocks = controller.calls_with(225);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].in_len, 1);
  EXPECT_EQ(blocks[0].out_len, 0);

  // Waits: 2000 + 4000, erase 2000 in total, 5 per block, 1000 + 1000 + 4000.
  EXPECT_EQ(clock.slept(), 2000ms + 4000ms + 2000ms + 3 * 5ms + 1000ms + 1000ms + 4000ms);
}

TEST_F(FirmwareSequence, LogTextsAreExact) {
  run(112);
  const std::string restart_base =
      "\r\n准备开始更新...\r\n写更新标志……\r\n固件更新设置...\r\n第一次重启CPU...重启成功...\r\n开始擦除闪存....\r\n";
  // Each entry repeats the texts before it, so the first erase line is the restart text followed
  // by 0%.
  EXPECT_EQ(lines_with("擦除已完成 0%").at(0), restart_base + "擦除已完成 0%");
  EXPECT_EQ(lines_with("擦除已完成 99%").size(), 1u);
  const std::string download_base = restart_base + "擦除已完成 100%\r\n准备编程……\r\n";
  EXPECT_EQ(lines_with("下载固件：已完成 50%").at(0), download_base + "下载固件：已完成 50%");
  const auto cleared = lines_with("清更新标志");
  ASSERT_FALSE(cleared.empty());
  // The last entry carries the closing 100% line with its warning, the request-clearing line and
  // the final reconnect line.
  EXPECT_EQ(cleared.back(), download_base + "下载固件：已完成 100%  切勿断电!\r\n清更新标志....\r\n\r\n重新开机...");
}

TEST_F(FirmwareSequence, ProgressShowsOnlyChangedPercentages) {
  // 100 blocks move the percentage up by one per block, so each value from 1 to 100 appears once,
  // and the closing line repeats 100%.
  run(5600);  // 100 blocks
  // 1% .. 100% once each while downloading, then the closing 100% line.
  std::vector<std::string> expected;
  for (int p = 1; p <= 100; ++p) expected.push_back(std::to_string(p) + "%");
  expected.push_back("100%");
  EXPECT_EQ(download_percents(), expected);

  logs.clear();
  // A single block jumps straight to 100%, so no lower percentage is logged.
  run(10);  // one block: only the 100% line
  EXPECT_EQ(download_percents(), (std::vector<std::string>{"100%", "100%"}));
}

// With an erase time of 0, the erase still waits 100 steps of 5 ms, and the one block adds a 101st
// 5 ms wait.
TEST_F(FirmwareSequence, EraseTimeOfZeroGivesStepsOfFiveMilliseconds) {
  controller.erase_ms = 0;
  run(56);
  EXPECT_EQ(std::count(clock.sleeps.begin(), clock.sleeps.end(), 5ms), 100 + 1);  // erase steps and one block
}

TEST_F(FirmwareSequence, TheReportedEraseTimeIsWaitedForUpToTenMinutes) {
  // Up to and including kEraseTimeLimitMs, the total erase wait is the reported time plus 500 ms.
  for (const std::uint32_t erase_ms : {90000u, kEraseTimeLimitMs}) {
    controller.erase_ms = erase_ms;
    clock.sleeps.clear();
    ASSERT_TRUE(run(56).ok()) << erase_ms;
    EXPECT_EQ(clock.slept(),
              2000ms + 4000ms + std::chrono::milliseconds(erase_ms + 500) + 5ms + 1000ms + 1000ms + 4000ms);
  }
}

TEST_F(FirmwareSequence, ALongerEraseEndsWithTheEraseFailureAndSendsNothingMore) {
  // Any time above kEraseTimeLimitMs, up to the largest 32-bit value, ends the update right after
  // the 226 reply, before the erase-start text is logged.
  for (const std::uint32_t erase_ms : {kEraseTimeLimitMs + 1, 0xFFFFFFFFu}) {
    controller.erase_ms = erase_ms;
    controller.calls.clear();
    logs.clear();
    const UpdateOutcome outcome = run(56);
    EXPECT_EQ(outcome.result, UpdateResult::erase_refused) << erase_ms;
    EXPECT_TRUE(outcome.log.ends_with("...\r\n闪存擦除失败....更新中止, Err 3\r\n")) << outcome.log;
    EXPECT_EQ(controller.calls.back().code, 226) << "nothing after the erase";
    EXPECT_TRUE(lines_with("开始擦除闪存").empty()) << "no erase progress";
  }
}

// With P99 already at kUpdateRequest, the first restart is skipped and only the final reconnect
// calls initial.
TEST_F(FirmwareSequence, PendingRequestGoesStraightToTheErase) {
  controller.set_int(99, kUpdateRequest);
  ASSERT_TRUE(run(56).ok());
  EXPECT_EQ(controller.initial_calls, 1) << "only the final reconnect";
  EXPECT_FALSE(lines_with("检测到更新标志已置起...").empty());
  EXPECT_TRUE(lines_with("第一次重启CPU").empty());
}

// fault sets up the failure on the controller; p99 is the value P99 must hold after the run.
struct ErrorExit {
  const char* name;
  std::function<void(UpdateController&)> fault;
  UpdateResult result;
  const char* log_end;
  std::int32_t p99;
};

class FirmwareErrorExit : public FirmwareSequence, public ::testing::WithParamInterface<ErrorExit> {};

TEST_P(FirmwareErrorExit, EndsWithItsOwnErrorLine) {
  GetParam().fault(controller);
  const UpdateOutcome outcome = run(200);
  EXPECT_EQ(outcome.result, GetParam().result);
  EXPECT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.log.ends_with(GetParam().log_end)) << outcome.log;
  EXPECT_EQ(controller.get_int(99), GetParam().p99);
}

// Every exit before the request is cleared leaves P99 at kUpdateRequest; only a failed final
// reconnect finds it already cleared to 0. NoReconnect lets the first initial succeed and fails
// every later one.
INSTANTIATE_TEST_SUITE_P(
    Exits, FirmwareErrorExit,
    ::testing::Values(
        ErrorExit{"UpdateSetting",
                  [](UpdateController& c) { c.fail = [](const testing::Call& k) { return k.code == 97 ? 1 : 0; }; },
                  UpdateResult::update_setting_failed, "\r\n固件更新设置...失败  Err 1\r\n", kUpdateRequest},
        ErrorExit{"NoRestart", [](UpdateController& c) { c.on_initial = [] { return 31; }; }, UpdateResult::no_restart,
                  "重启失败, 更新终止 Err 2!", kUpdateRequest},
        ErrorExit{"EraseRefused",
                  [](UpdateController& c) { c.fail = [](const testing::Call& k) { return k.code == 226 ? 4 : 0; }; },
                  UpdateResult::erase_refused, "\r\n闪存擦除失败....更新中止, Err 3\r\n", kUpdateRequest},
        ErrorExit{"BlockKeepsFailing",
                  [](UpdateController& c) {
                    // The image counts from 1, so the block starting with byte 57 is the second
                    // one.
                    c.fail = [](const testing::Call& k) { return k.code == 225 && k.in[0] == 57 ? 1 : 0; };
                  },
                  UpdateResult::block_failed, "\r\n下载固件失败....更新中止, Err 5\r\n", kUpdateRequest},
        ErrorExit{"NoReconnect",
                  [](UpdateController& c) { c.on_initial = [&c] { return c.initial_calls == 1 ? 0 : 31; }; },
                  UpdateResult::no_reconnect, "\r\n重新开机...重启超时，Err 4", 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FirmwareSequence, BlockRetriesAreBounded) {
  int failures = 0;
  // The comparison's result becomes the code, so the first block fails on its first three attempts
  // and then succeeds. failures only grows on first-block calls, because && stops first.
  controller.fail = [&](const testing::Call& call) { return call.code == 225 && call.in[0] == 1 && failures++ < 3; };
  ASSERT_TRUE(run(112).ok()) << "three failures of one block are retried";
  // Two blocks plus three retries make five block calls. Failed calls never reach reply, so
  // flashed still equals the image exactly once.
  EXPECT_EQ(controller.calls_with(225).size(), 2u + 3u);
  EXPECT_EQ(controller.flashed, image);

  controller.calls.clear();
  // A first block that always fails is tried kBlockAttempts times, and the second block is never
  // sent.
  controller.fail = [](const testing::Call& call) { return call.code == 225 && call.in[0] == 1 ? 1 : 0; };
  EXPECT_EQ(run(112).result, UpdateResult::block_failed);
  EXPECT_EQ(controller.calls_with(225).size(), static_cast<std::size_t>(kBlockAttempts));
}

// An empty image ends with empty_image before any controller command.
TEST_F(FirmwareSequence, EmptyImageIsRefusedWithoutTouchingTheController) {
  const UpdateOutcome outcome = run(0);
  EXPECT_EQ(outcome.result, UpdateResult::empty_image);
  EXPECT_TRUE(controller.calls.empty());
}

// start runs the update on another thread, and log can be polled while it runs. After wait, log
// equals the outcome's log.
TEST(FirmwareWorker, LogIsReadableWhileRunning) {
  UpdateController controller;
  FakeClock clock;
  FirmwareUpdate update(controller, clock);
  std::optional<UpdateOutcome> finished;
  update.start(std::vector<std::uint8_t>(300, 7), [&](const UpdateOutcome& outcome) { finished = outcome; });
  while (update.running()) (void)update.log();
  update.wait();
  ASSERT_TRUE(finished && finished->ok());
  EXPECT_EQ(update.log(), finished->log);
  EXPECT_EQ(controller.flashed.size(), 300u);
}

}  // namespace
}  // namespace tunewright
