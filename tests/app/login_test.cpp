/*
 * Checks the login and guarded-write helpers against FakeController, which records each command
 * (code, lengths, bytes in) and answers through its fail hook, so the tests read what was sent and
 * in what order. Commands are told apart by code: 19 carries the password, 32 the access code, 77
 * a parameter write, 78 a read, 79 an area switch, 101 and 18 the admin password change. The
 * unlock runs check, initial, check, access code; the admin login switches to area 1, reads, and
 * switches back to area 0 whatever failed. The parsers are tested without a controller, the
 * notices with a Language.ini written into a temporary folder.
 */
#include "tunewright/login.h"

#include <gtest/gtest.h>

#include <limits>

#include "fake_controller.h"
#include "movaris.h"
#include "temp_dir.h"

namespace tunewright {
namespace {

using testing::bytes;
using testing::Call;
using testing::FakeController;
using testing::TempDir;

TEST(LoginCommands, CheckPasswordSendsTheNumberBigEndian) {
  FakeController controller;
  EXPECT_EQ(check_password(controller, 8406), 0);
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(controller.calls[0].code, 19);
  EXPECT_EQ(controller.calls[0].out_len, 0);
  // 8406 is 0x20D6, sent as four big-endian bytes with no answer expected (out_len 0).
  EXPECT_EQ(controller.calls[0].in, bytes({0x00, 0x00, 0x20, 0xD6}));
}

TEST(LoginCommands, AccessCodeCarriesFiveWordsAndEndsInFourZeroBytes) {
  FakeController controller;
  // Five words of four big-endian bytes, the access-code word first, then four zero bytes: 24
  // bytes in all.
  send_access_code(controller, kAccessCodeWord, {0x01020304u, 0xA0B0C0D0u, 5u, 0xFFFFFFFFu});
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(controller.calls[0].code, 32);
  EXPECT_EQ(controller.calls[0].in_len, 24);
  // The first word, kAccessCodeWord, shows as 101 in the fourth byte.
  EXPECT_EQ(controller.calls[0].in,
            bytes({0, 0, 0, 101, 1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

// How initial answers, what to do when it fails, and the command codes expected in order, with -1
// marking the call to initial.
struct UnlockCase {
  const char* name;
  int initial_result;
  AfterFailedInitial after_failure;
  std::vector<int> codes;  // the commands sent, in order
};
// Lets gtest print a failing case by its name.
void PrintTo(const UnlockCase& c, std::ostream* out) { *out << c.name; }

class UnlockCases : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(UnlockCases, AuthenticatesAroundTheInitialThenUnlocks) {
  const UnlockCase& c = GetParam();
  FakeController controller;
  std::vector<int> order;
  // Records -1 where initial is called, among the commands.
  controller.on_initial = [&] {
    order.push_back(-1);
    return c.initial_result;
  };
  controller.fail = [&](const Call& call) {
    // The library's own registers (the transport choice) never reach the controller.
    if (call.code < MOVARIS_DLL_INFO_REG_FIRST) order.push_back(call.code);
    // Every command succeeds.
    return 0;
  };
  // The unlock returns initial's result, whatever the later commands return.
  EXPECT_EQ(unlock_guarded_writes(controller, 8406, {1, 2, 3, 4}, c.after_failure), c.initial_result);
  EXPECT_EQ(order, c.codes) << "-1: movaris_initial";
  // When the access code was the last command, its fourth byte must be the access-code word.
  if (c.codes.back() == 32) {
    EXPECT_EQ(controller.calls.back().in[3], kAccessCodeWord);
  }
}

// A failed initial (31) with stop ends after the first check; with go_on the full sequence follows
// as on success.
INSTANTIATE_TEST_SUITE_P(Initial, UnlockCases,
                         ::testing::Values(UnlockCase{"Succeeds", 0, AfterFailedInitial::stop, {19, -1, 19, 32}},
                                           UnlockCase{"FailsAndStops", 31, AfterFailedInitial::stop, {19, -1}},
                                           UnlockCase{
                                               "FailsAndGoesOn", 31, AfterFailedInitial::go_on, {19, -1, 19, 32}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(GuardedWrites, AuthenticateFirstThenSendEveryWordWhateverTheOnesBeforeReturned) {
  FakeController controller;
  // The check refused and the first write failing stop nothing.
  controller.fail = [](const Call& call) {
    // 19 answers 1 (refused) and the write of parameter 110 answers 7; everything else succeeds.
    return call.code == 19 ? 1 : call.code == 77 && call.param() == 110 ? 7 : 0;
  };
  // A plain {number, value} pair and float_param_write both become writes; -1 goes out as FF FF FF
  // FF after the two-byte number.
  const WriteOutcome outcome = write_guarded(controller, 8406, {{110, -1}, float_param_write(113, 0.95f)});
  ASSERT_EQ(controller.calls.size(), 3u);
  EXPECT_EQ(controller.calls[0].code, 19);
  EXPECT_EQ(controller.calls[0].in, bytes({0x00, 0x00, 0x20, 0xD6}));
  EXPECT_EQ(controller.calls[1].in, bytes({0, 110, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(controller.calls[2].in, bytes({0, 113, 0x3F, 0x73, 0x33, 0x33})) << "a float goes out as its bits";
  // Only the failed write is listed, as param_write 110 with result 7; the refused check is not
  // reported as a failure.
  EXPECT_EQ(outcome.failures(), (std::vector<WriteFailure>{{WriteStep::param_write, 110, 7}}));
}

TEST(GuardedWrites, RunAnyWriteAfterTheCheckAndGiveItsResultBack) {
  FakeController controller;
  controller.fail = [](const Call& call) { return call.code == 19 ? 1 : 0; };
  std::vector<int> sent_before;
  // The callable runs after the check alone, so at that point only command 19 has been recorded;
  // its return value comes back unchanged.
  const int result = write_guarded(controller, 8406, [&] {
    for (const Call& call : controller.calls) sent_before.push_back(call.code);
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(sent_before, std::vector<int>{19}) << "the check, refused or not";
}

// fail_code fails with 7; for code 79 only in the area given by fail_area (its first input byte),
// or in every area when -1.
struct AdminCase {
  const char* name;
  std::string typed;
  int fail_code;  // a command that fails with result 7 (0: none)
  int fail_area;  // the area of a failing command 79 (-1: any)
  bool accepted;
  int result;
};

class AdminLoginCases : public ::testing::TestWithParam<AdminCase> {};

TEST_P(AdminLoginCases, AcceptsOnlyAWorkingReadOfTheSameNumberAndAlwaysSwitchesBack) {
  FakeController controller;
  // The number the admin login compares the typed text with.
  controller.set_int(16, 123456);
  const AdminCase& c = GetParam();
  controller.fail = [&](const Call& call) {
    if (call.code != c.fail_code) return 0;
    // in[0] is the area byte of 79, as the checks below read it.
    if (call.code == 79 && c.fail_area >= 0 && call.in[0] != c.fail_area) return 0;
    return 7;
  };
  const AdminLogin login = admin_login(controller, c.typed);
  EXPECT_EQ(login.accepted, c.accepted);
  EXPECT_EQ(login.result, c.result);
  // Whatever failed, the first area switch selects 1 and the last one selects 0.
  const auto areas = controller.calls_with(79);
  ASSERT_FALSE(areas.empty());
  EXPECT_EQ(areas.front().in, bytes({1}));
  EXPECT_EQ(areas.back().in, bytes({0})) << "area 0 selected again";
}

// Blanks around the number are accepted; trailing letters, letter-only or empty texts are not. A
// failure of any of the three steps refuses the login and reports the 7, even when the number
// matched.
INSTANTIATE_TEST_SUITE_P(Cases, AdminLoginCases,
                         ::testing::Values(AdminCase{"Matching", "123456", 0, -1, true, 0},
                                           AdminCase{"MatchingWithBlanks", " 123456 ", 0, -1, true, 0},
                                           AdminCase{"Wrong", "123457", 0, -1, false, 0},
                                           AdminCase{"NumberFollowedByLetters", "123456abc", 0, -1, false, 0},
                                           AdminCase{"Letters", "abc", 0, -1, false, 0},
                                           AdminCase{"Empty", "", 0, -1, false, 0},
                                           AdminCase{"AreaSwitchFails", "123456", 79, 1, false, 7},
                                           AdminCase{"ReadFails", "0", 78, -1, false, 7},
                                           AdminCase{"SwitchBackFails", "123456", 79, 0, false, 7}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A read failing with 31 leaves a 0 that must not match a typed 0.
TEST(AdminLogin, FailedReadDoesNotMatchTheZeroItDelivers) {
  FakeController controller;
  controller.fail = [](const Call& call) { return call.code == 78 ? 31 : 0; };
  EXPECT_FALSE(admin_login(controller, "0").accepted);
}

struct ResetCodeCase {
  const char* name;
  std::string text;
  int separators;
  std::int64_t first;
};

class ResetCodes : public ::testing::TestWithParam<ResetCodeCase> {};

TEST_P(ResetCodes, CountSeparatorsAndTakeTheFirstNumber) {
  const ResetCode code = parse_reset_code(GetParam().text);
  EXPECT_EQ(code.separators, GetParam().separators);
  EXPECT_EQ(code.first, GetParam().first);
}

// ',' and ';' count alike, within the first 500 characters; blanks and a minus may lead the first
// number. 497 ones and ",2,3;4;" cut at 500 characters leave ",2,": two separators, and the
// 497-digit number is held at the int64 maximum.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResetCodes,
    ::testing::Values(ResetCodeCase{"FourClosed", "189788609,20230906,4660,86;", 4, 189788609},
                      ResetCodeCase{"WithoutClosingSeparator", "189788609,20230906,4660,86", 3, 189788609},
                      ResetCodeCase{"FifthNumber", "1,2,3,4,5;", 5, 1},
                      ResetCodeCase{"TrailingTextIgnored", "7;8;9;10;rest", 4, 7},
                      ResetCodeCase{"LeadingBlanks", "  -12,0,0,0,", 4, -12}, ResetCodeCase{"Empty", "", 0, 0},
                      ResetCodeCase{"OnlyTheFirst500Characters", std::string(497, '1') + ",2,3;4;", 2,
                                    std::numeric_limits<std::int64_t>::max()}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ResetCodes, AFirstNumberTooLongForAnyWordStillCountsItsSeparator) {
  // 23 digits overflow int64, yet the four separators after them are still counted.
  const ResetCode code = parse_reset_code("99999999999999999999999,1,2,3;");
  EXPECT_EQ(code.separators, 4);
}

TEST(NewPassword, MustBeAWholeNonNegativeNumber) {
  // Blanks around the number are dropped; 2147483647 is the int32 maximum and 2147483648 one past
  // it, refused like a sign, a letter or an inner blank.
  EXPECT_EQ(parse_new_password("654321"), 654321);
  EXPECT_EQ(parse_new_password(" 0 "), 0);
  EXPECT_EQ(parse_new_password("2147483647"), 2147483647);
  for (const char* bad : {"", "  ", "abc", "12a", "-5", "+5", "2147483648", "1 2"})
    EXPECT_FALSE(parse_new_password(bad)) << '"' << bad << '"';
}

TEST(SetAdminPassword, SendsTheLongOperationTimeThenCodeAndPassword) {
  FakeController controller;
  // 18 answers 1, and that result is what set_admin_password returns.
  controller.fail = [](const Call& call) { return call.code == 18 ? 1 : 0; };
  EXPECT_EQ(set_admin_password(controller, 189788609, 654321), 1);
  ASSERT_EQ(controller.calls.size(), 2u);
  EXPECT_EQ(controller.calls[0].code, 101);
  // 2000 as four big-endian bytes.
  EXPECT_EQ(controller.calls[0].in, bytes({0, 0, 0x07, 0xD0}));
  EXPECT_EQ(controller.calls[1].code, 18);
  // The code then the password, four big-endian bytes each: 189788609 is 0x0B4FF1C1, 654321 is
  // 0x0009FBF1.
  EXPECT_EQ(controller.calls[1].in, bytes({0x0B, 0x4F, 0xF1, 0xC1, 0x00, 0x09, 0xFB, 0xF1}));
}

TEST(LoginNotices, TextsByResult) {
  TempDir dir;
  // The notices below take their texts from the Language.ini written into this folder.
  dir.enter();
  dir.write("Language.ini",
            "[Start Page]\nFAE password error=wrong fae\nAdmin password error=wrong admin\nReset OK=done\n"
            "Admini password err=refused\nReset failed=failed:\n");
  // Result 1 picks the text of its key; any other failure shows as rtn:<result>.
  EXPECT_EQ(fae_login_notice(1, "T"), (Notice{"wrong fae", "T", NoticeIcon::error}));
  EXPECT_EQ(fae_login_notice(31, "T"), (Notice{"rtn:31", "T", NoticeIcon::error}));
  EXPECT_EQ(admin_login_notice({false, 0}, "T"), (Notice{"wrong admin", "T", NoticeIcon::error}));
  EXPECT_EQ(admin_login_notice({false, 100}, "T"), (Notice{"rtn:100", "T", NoticeIcon::error}));
  // A reset returning 0 is told without an icon; 1 picks the refusal text; other results add
  // rtn=<result> to the failure text.
  EXPECT_EQ(reset_notice(0, "C"), (Notice{"done", "C", NoticeIcon::none}));
  EXPECT_EQ(reset_notice(1, "C"), (Notice{"refused", "C", NoticeIcon::error}));
  EXPECT_EQ(reset_notice(31, "C"), (Notice{"failed:rtn=31", "C", NoticeIcon::error}));
}

}  // namespace
}  // namespace tunewright
