/*
 * Tests the parameter backup end to end: single lines formatted by type and scaled by other
 * parameters, the header lines, and the whole file written in GBK with CR LF lines ending in ;End.
 * A read that fails is retried once and listed in a question. Answering no leaves an existing file
 * alone; answering yes writes the failure as a comment line. FakeController answers reads by
 * parameter number and fails calls through its fail hook, FakeClock fixes the backup time, and
 * TempDir gives a folder holding the Language.ini the texts come from. File errors, their reasons
 * in both languages and the default file name are covered too.
 */
#include "tunewright/backup_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sstream>

#include "fake_controller.h"
#include "movaris/protocol/byte_order.h"
#include "skip_lists.h"
#include "temp_dir.h"
#include "tunewright/file_reason.h"
#include "tunewright/param_dictionary.h"
#include "tunewright/text_encoding.h"
#include "tunewright/text_join.h"

namespace tunewright {
namespace {

using testing::FakeClock;
using testing::FakeController;
using testing::TempDir;

// A controller whose monitor block carries a CPU serial number.
void give_monitor_block(FakeController& controller, std::int32_t w2, std::int32_t w3, std::int32_t w4,
                        std::int32_t w5) {
  // Only call code 39 is answered here: the four words are written big-endian at byte offsets 8,
  // 12, 16 and 20 of the reply buffer.
  controller.reply = [=](const testing::Call& call, std::uint8_t* out) {
    if (call.code != 39) return;
    const std::int32_t words[] = {w2, w3, w4, w5};
    for (int i = 0; i < 4; ++i) movaris::protocol::put_u32_be(static_cast<std::uint32_t>(words[i]), out + 8 + 4 * i);
  };
}

struct LineCase {
  unsigned n;
  const char* expected;
};

class ParamLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParamLineFormat, PrintsTheValueInItsType) {
  FakeController controller;
  controller.set_float(100, 0.0001f);
  controller.set_float(103, 2.0f);
  controller.set_int(136, -200000);
  controller.set_float(200, 0.0005f);
  controller.set_int(237, 123457);
  controller.set_int(6, 99);
  controller.set_int(7, -5);
  controller.set_int(121, 300);
  controller.set_float(50, 1000.0f);
  controller.set_float(1804, 2.5f);
  controller.set_float(173, 0.25f);  // k73: float bits, printed as the integer
  const ParamLine line = format_param_line(controller, GetParam().n);
  EXPECT_EQ(line.result, 0);
  EXPECT_EQ(line.text, GetParam().expected);
}

// P6 is set to 99 but is on the skip list, so it prints -1, as does P1108. P1999 was never set and
// prints 0. P100 prints nine decimals where the others print six.
INSTANTIATE_TEST_SUITE_P(Cases, ParamLineFormat,
                         ::testing::Values(LineCase{100, "P100=0.000100000\t;"}, LineCase{103, "P103=0.000200\t;"},
                                           LineCase{136, "P136=-20.000000\t;"}, LineCase{237, "P237=61.728504\t;"},
                                           LineCase{6, "P6=-1\t;"}, LineCase{1108, "P1108=-1\t;"},
                                           LineCase{7, "P7=-5\t;"}, LineCase{121, "P121=300\t;"},
                                           LineCase{50, "P50=1000.000000\t;"}, LineCase{1804, "P1804=2.500000\t;"},
                                           LineCase{173, "P173=1048576000\t;"}, LineCase{1999, "P1999=0\t;"}));

// A skipped number prints "=-1" without any controller call. The loop then compares backup_skips
// with the reference set for every number below 2100.
TEST(ParamLineFormat, SkippedNumbersAreNotRead) {
  FakeController controller;
  for (unsigned n : {6u, 10u, 13u, 22u, 24u, 27u, 30u, 39u, 40u, 95u, 99u, 1100u, 1104u, 1108u}) {
    EXPECT_TRUE(backup_skips(n));
    EXPECT_EQ(format_param_line(controller, n).text, join("P", std::to_string(n), "=-1\t;"));
  }
  EXPECT_TRUE(controller.calls.empty());
  for (unsigned n = 0; n < 2100; ++n) EXPECT_EQ(backup_skips(n), testing::kBackupSkips.contains(n)) << "P" << n;
}

// Under a decimal-comma locale, 1234.5 would print as 1234,5 if formatting followed the process
// locale. The locale is put back to C afterwards so later tests are unaffected.
TEST(ParamLineFormat, NumbersStayInTheCLocaleWhateverTheProcessLocale) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  FakeController controller;
  controller.set_float(104, 1234.5f);
  EXPECT_EQ(format_param_line(controller, 104).text, "P104=1234.500000\t;");
  std::setlocale(LC_ALL, "C");
}

TEST(ParamLineFormat, AFailedReadNamesTheParameter) {
  FakeController controller;
  controller.fail = [](const testing::Call& call) { return call.param() == 300 ? 31 : 0; };
  const ParamLine line = format_param_line(controller, 336);
  EXPECT_EQ(line.result, 31);
  EXPECT_EQ(line.failed, 300) << "the resolution read failed";
  EXPECT_EQ(line.text, ";P336 could not be read (rtn=31)\t;");
}

class BackupFile : public ::testing::Test {
 protected:
  BackupFile() {
    // The header shows these words without sign: -7, 8, -9 and INT_MIN become 7,8,9,2147483648.
    // The last does not fit in int32, so it must be computed wider.
    give_monitor_block(controller, -7, 8, -9, INT_MIN);
    controller.set_int(1900, 1);
    controller.set_int(1901, 2);
    controller.set_int(1919, 1);
    controller.set_float(100, 0.0001f);
    controller.set_float(103, 2.0f);
    // A fixed time so the header's backup time line can be compared exactly.
    clock.set(2025, 1, 31, 23, 59, 58);
  }

  std::string text() {
    std::string out;
    EXPECT_TRUE(build_backup_text(controller, clock, &out).ok());
    return out;
  }

  FakeController controller;
  FakeClock clock;
  TempDir dir;
};

TEST_F(BackupFile, HeaderLinesDescribeTheController) {
  std::istringstream lines(text());
  std::string line;
  std::vector<std::string> header;
  for (int i = 0; i < 7 && std::getline(lines, line); ++i) header.push_back(line);
  ASSERT_EQ(header.size(), 7u);
  EXPECT_EQ(header[0], ";MovarisP Backup V1.1");
  EXPECT_EQ(header[1], ";CPU SN:7,8,9,2147483648");
  EXPECT_EQ(header[2], ";Controller Firmware:Com:1 FPGA:23 MDSP:45");
  EXPECT_EQ(header[3], ";Hardware function config:.1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1");
  EXPECT_EQ(header[4], ";Backup time: 2025-01-31 23:59:58");
  EXPECT_EQ(header[5], ";Parameter config: ");
  EXPECT_EQ(header[6], "P0=0\t;未定义0\r");
}

// The file is GBK, so the P100 entry is searched as its GBK bytes.
TEST_F(BackupFile, FileHas4007TextLinesInGbkEndingWithEnd) {
  ParameterBackup backup(controller, clock);
  const auto path = dir / "MovarisPlus Param-7.ini";
  ASSERT_TRUE(backup.run(path).ok());
  const std::string bytes = testing::read_bytes(path);

  EXPECT_TRUE(bytes.ends_with("\r\n;End"));
  EXPECT_TRUE(bytes.starts_with(";MovarisP Backup V1.1\r\n;CPU SN:"));
  // Each entry: value, description, CR CR LF CR LF.
  const auto gbk_entry = utf8_to_gbk("P100=0.000100000\t;X轴光学尺分辨率\r\r\n\r\n");
  ASSERT_TRUE(gbk_entry);
  EXPECT_NE(bytes.find(*gbk_entry), std::string::npos);
  EXPECT_NE(bytes.find("P103=0.000200\t;"), std::string::npos);

  // Read back as text: CR LF ends a line.
  int lines = 1;
  // Counting starts at 1 because the last line, ;End, has no ending; each CR LF found adds one
  // line.
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 4007);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), lines - 1) << "no bare line feed";
}

TEST_F(BackupFile, ReadsThatFailTwiceAreAskedAboutAndNoLeavesAnExistingFileAlone) {
  TempDir texts;
  texts.enter();
  // The \r\n escapes in the written texts come out as CR LF in the question, and %1/%2 are filled
  // with the failed item and its rtn.
  texts.write("Language.ini",
              "[Start Page]\nBackup reads failed=Failed:\\r\\n%1\\r\\nWrite?\nBackup read item=%1 (rtn=%2)\n");
  const auto path = dir.write("good.ini", "a good older backup");
  // Only code-78 reads of P1234 fail, with 100.
  controller.fail = [](const testing::Call& call) { return call.code == 78 && call.param() == 1234 ? 100 : 0; };
  ParameterBackup backup(controller, clock);
  std::vector<Notice> asked;
  const BackupOutcome outcome = backup.run(path, [&](const BackupOutcome& o) {
    asked.push_back(backup_reads_failed_question(o));
    // Answering no must leave the older file byte for byte, and nothing else in the folder.
    return false;
  });
  EXPECT_EQ(outcome.status, BackupOutcome::Status::reads_failed);
  EXPECT_EQ(outcome.failed_reads, (std::vector<FailedRead>{{"P1234", 100}}));
  EXPECT_EQ(asked, (std::vector<Notice>{{"Failed:\r\nP1234 (rtn=100)\r\nWrite?", "参数备份", NoticeIcon::question}}));
  const auto reads = std::count_if(controller.calls.begin(), controller.calls.end(),
                                   [](const testing::Call& call) { return call.code == 78 && call.param() == 1234; });
  // A failed read is tried once more, so P1234 is read twice before being listed.
  EXPECT_EQ(reads, 2) << "read once more";
  EXPECT_EQ(testing::read_bytes(path), "a good older backup");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

// Yes: a value that could not be read is no number in the file but a
// comment on its line, so the line count stays and an import skips it.
TEST_F(BackupFile, YesWritesAFailedReadAsACommentLine) {
  controller.set_int(1234, 77);
  controller.set_float(300, 0.5f);
  // Reads of P1234 and P300 both fail. Answering yes writes the file anyway, and P303 and P336
  // become comment lines too because they need P300.
  controller.fail = [](const testing::Call& call) {
    return call.code == 78 && (call.param() == 1234 || call.param() == 300) ? 100 : 0;
  };
  const auto path = dir / "backup.ini";
  const BackupOutcome outcome = ParameterBackup(controller, clock).run(path, [](const BackupOutcome&) { return true; });
  ASSERT_TRUE(outcome.ok());
  const std::string bytes = testing::read_bytes(path);
  // Through the resolution, the entries that need it cannot be made either.
  for (const char* line : {"\r\n;P1234 could not be read (rtn=100)\t;", "\r\n;P300 could not be read (rtn=100)\t;",
                           "\r\n;P303 could not be read (rtn=100)\t;", "\r\n;P336 could not be read (rtn=100)\t;"})
    EXPECT_NE(bytes.find(line), std::string::npos) << line;
  // None of these numbers may also appear as a value line.
  for (const char* value : {"\nP1234=", "\nP300=", "\nP336="}) EXPECT_EQ(bytes.find(value), std::string::npos) << value;
  // The neighbour P1233 keeps its value line, and the 4007-line count is unchanged.
  EXPECT_NE(bytes.find("\r\nP1233="), std::string::npos);
  std::size_t lines = 1;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 4007);
  EXPECT_TRUE(bytes.ends_with("\r\n;End"));
}

TEST_F(BackupFile, AReadThatSucceedsOnceMoreTakesItsValueAndAsksNothing) {
  controller.set_float(300, 0.5f);
  controller.set_int(336, 8);
  int failures = 0;
  // The bool result converts to 1 (a failure) for the first three P300 reads and to 0 afterwards.
  controller.fail = [&](const testing::Call& call) { return call.code == 78 && call.param() == 300 && failures++ < 3; };
  std::string text;
  const BackupOutcome outcome = build_backup_text(controller, clock, &text);
  EXPECT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome.failed_reads.empty());
  // P300 is read for its own entry, P303, P336 and P337: the first three
  // reads fail, the fourth succeeds, and every entry is built with its value.
  for (const char* entry : {"P300=0.500000000\t;", "P303=0.000000\t;", "P336=4.000000\t;", "P337=0.000000\t;"})
    EXPECT_NE(text.find(entry), std::string::npos) << entry;
}

// There are four failure sources: call code 39 is reported as CPU SN, code -1 as Controller
// Firmware, a read of 1905 as P1905, and a code-78 read of P0 as P0. Each gives exactly one listed
// failure, and the text still starts with the first line and ends with ;End.
TEST_F(BackupFile, EveryKindOfReadFailureIsListedAndTheTextStaysWhole) {
  struct Case {
    std::function<int(const testing::Call&)> fail;
    const char* what;
  };
  for (const Case& c :
       {Case{[](const testing::Call& call) { return call.code == 39 ? 31 : 0; }, "CPU SN"},
        Case{[](const testing::Call& call) { return call.code == -1 ? 31 : 0; }, "Controller Firmware"},
        Case{[](const testing::Call& call) { return call.param() == 1905 ? 31 : 0; }, "P1905"},
        Case{[](const testing::Call& call) { return call.param() == 0 && call.code == 78 ? 197 : 0; }, "P0"}}) {
    controller.fail = c.fail;
    std::string out;
    const BackupOutcome outcome = build_backup_text(controller, clock, &out);
    EXPECT_EQ(outcome.status, BackupOutcome::Status::reads_failed) << c.what;
    ASSERT_EQ(outcome.failed_reads.size(), 1u) << c.what;
    EXPECT_EQ(outcome.failed_reads[0].what, c.what);
    EXPECT_TRUE(out.starts_with(kBackupFirstLine)) << c.what;
    EXPECT_TRUE(out.ends_with("\n;End")) << c.what;
  }
}

TEST_F(BackupFile, TheQuestionListsTwentyFailedReadsAndCountsTheRest) {
  TempDir texts;
  texts.enter();
  texts.write("Language.ini", "[Start Page]\nBackup reads failed=%1\nBackup read item=%1\nList more=%1 in all\n");
  // Every code-78 read below P30 fails, but skipped numbers are never read.
  controller.fail = [](const testing::Call& call) { return call.code == 78 && call.param() < 30 ? 31 : 0; };
  std::string out;
  const BackupOutcome outcome = build_backup_text(controller, clock, &out);
  // The skip list leaves 14 of P0..P29 read.
  ASSERT_EQ(outcome.failed_reads.size(), 14u);
  const Notice question = backup_reads_failed_question(outcome);
  EXPECT_TRUE(question.text.starts_with("P0\r\nP1\r\nP2\r\n")) << question.text;
  // The last listed item is P26, so P27 to P29 are skip-list numbers.
  EXPECT_TRUE(question.text.ends_with("\r\nP26")) << question.text;

  controller.fail = [](const testing::Call& call) { return call.code == 78 && call.param() < 200 ? 31 : 0; };
  const BackupOutcome many = build_backup_text(controller, clock, &out);
  const std::string text = backup_reads_failed_question(many).text;
  // With P0 to P199 failing, twenty items are listed. That makes 19 separators plus one before the
  // "N in all" line: 20 line feeds.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
  EXPECT_TRUE(text.ends_with(join("\r\n", std::to_string(many.failed_reads.size()), " in all"))) << text;
}

// A missing folder gives file_failed with ENOENT and an error icon. The reported path is the one
// the user chose.
TEST_F(BackupFile, UnwritableFolderReportsAFileFailure) {
  ParameterBackup backup(controller, clock);
  const BackupOutcome outcome = backup.run(dir / "missing-folder" / "backup.ini");
  EXPECT_EQ(outcome.status, BackupOutcome::Status::file_failed);
  EXPECT_EQ(backup_notice(outcome).icon, NoticeIcon::error);
  EXPECT_EQ(outcome.error, ENOENT);
  EXPECT_EQ(outcome.path, dir / "missing-folder" / "backup.ini") << "the chosen file, not the temporary one";
}

// The old 1,000,000-byte file must not leave a tail past ;End. start runs the backup, wait blocks
// until it ends, and the callback receives the outcome.
TEST_F(BackupFile, ReplacesAnExistingFileWhole) {
  const auto path = dir.write("backup.ini", std::string(1'000'000, 'x'));
  ParameterBackup backup(controller, clock);
  std::optional<BackupOutcome> finished;
  backup.start(path, [&](const BackupOutcome& outcome) { finished = outcome; });
  backup.wait();
  ASSERT_TRUE(finished && finished->ok());
  const std::string bytes = testing::read_bytes(path);
  EXPECT_TRUE(bytes.starts_with(";MovarisP"));
  EXPECT_TRUE(bytes.ends_with(";End"));
  EXPECT_EQ(backup_notice(*finished), (Notice{"操作成功.", "参数备份", NoticeIcon::information}));
}

struct ReasonCase {
  int error;
  const char* chinese;
  const char* english;
};

class FileReasons : public ::testing::TestWithParam<ReasonCase> {};

// Both shipped files are written in turn as the same Language.ini, so the lookup must see the
// change between calls.
TEST_P(FileReasons, SpeakTheUsersLanguage) {
  TempDir texts;
  texts.enter();
  for (const auto& [file, expected] :
       {std::pair{"Language.ini", GetParam().chinese}, std::pair{"Language.en.ini", GetParam().english}}) {
    texts.write("Language.ini", testing::read_bytes(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / file));
    EXPECT_EQ(file_reason(GetParam().error), expected) << file;
  }
}

// An errno without its own text falls back to a generic text carrying its number and symbolic
// name, as the ETXTBSY case shows.
INSTANTIATE_TEST_SUITE_P(Errors, FileReasons,
                         ::testing::Values(ReasonCase{EACCES, "没有权限", "permission denied"},
                                           ReasonCase{EPERM, "没有权限", "permission denied"},
                                           ReasonCase{ENOENT, "文件或文件夹不存在", "no such file or folder"},
                                           ReasonCase{EROFS, "磁盘是只读的", "read-only file system"},
                                           ReasonCase{ENOSPC, "磁盘空间不足", "no space left on the disk"},
                                           ReasonCase{EDQUOT, "磁盘空间不足", "no space left on the disk"},
                                           ReasonCase{EISDIR, "这是一个文件夹", "it is a folder"},
                                           ReasonCase{ENOTDIR, "路径中有一部分不是文件夹",
                                                      "a part of the path is not a folder"},
                                           ReasonCase{ENAMETOOLONG, "文件名太长", "file name too long"},
                                           ReasonCase{EIO, "读写错误", "input/output error"},
                                           ReasonCase{ETXTBSY, "系统错误 26 ETXTBSY", "system error 26 ETXTBSY"}));

// Kind 1 has its own prefix and every other kind shares one. The number is appended after a hyphen
// as is, so -7 gives "--7".
TEST(BackupFileName, DependsOnTheControllerKind) {
  EXPECT_EQ(default_backup_file_name(1, -7), "Kestrin Param--7.ini");
  EXPECT_EQ(default_backup_file_name(0, 1234), "MovarisPlus Param-1234.ini");
  EXPECT_EQ(default_backup_file_name(2, 0), "MovarisPlus Param-0.ini");
}

}  // namespace
}  // namespace tunewright
