// The report of a write sequence that did not save everything, with the
// shipped English texts: every failing step named with its result, at most
// eight of them listed, and whether the rest reached the flash. Only a store
// that answered counts as stored.
#include "tunewright/write_outcome.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace tunewright {
namespace {

using testing::TempDir;

// Fixture that enters a temporary directory and copies the shipped English language file into it
// as Language.ini, so the notices are compared against the exact shipped wording.
class WriteReport : public ::testing::Test {
 protected:
  void SetUp() override {
    texts.enter();
    std::filesystem::copy_file(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.en.ini",
                               texts / "Language.ini");
  }
  TempDir texts;
};

// Every failure notice begins with this line, and the step lines follow it.
constexpr const char* kHeader = "Not everything was saved:\r\n";
// The closing sentence whenever no store to flash answered, in place of "The other values were
// stored to flash."
constexpr const char* kNotStored =
    "Nothing is confirmed as stored: what was written stays in the controller only until it is switched off. Try "
    "again once the controller answers.";

// A write with result 0 and a store with an empty list of results count as success; stored() needs
// a store to have run, so a fresh outcome is not stored.
TEST_F(WriteReport, NothingFailedIsNothingToTell) {
  WriteOutcome outcome;
  EXPECT_EQ(outcome.param_write(135, 0), 0);
  outcome.flash_save({});
  EXPECT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome.stored());
  EXPECT_FALSE(WriteOutcome().stored()) << "no store ran";
}

// One failure sequence: name labels the test, run feeds results into the outcome, and lines is the
// expected text after kHeader.
struct ReportCase {
  const char* name;
  void (*run)(WriteOutcome&);
  const char* lines;
};
// Makes gtest print a case by its name.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

class WriteReports : public WriteReport, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(WriteReports, NameEveryStepWithItsResult) {
  WriteOutcome outcome;
  GetParam().run(outcome);
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(write_failures_notice(outcome, "Caption"),
            (Notice{std::string(kHeader) + GetParam().lines, "Caption", NoticeIcon::error}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WriteReports,
    ::testing::Values(
        ReportCase{"AWriteThenTheStore",
                   [](WriteOutcome& o) {
                     o.param_write(135, 100);
                     o.flash_save({});
                   },
                   "writing P135 failed (rtn=100)\r\nThe other values were stored to flash."},
        ReportCase{"AStoreWithoutAnswer",
                   [](WriteOutcome& o) {
                     o.param_write(135, 0);
                     // The store's list holds the preparing step's result, then the store's own.
                     // {0, 17} fails only CMD_STORE_FLASH, so nothing counts as stored. {226, 0}
                     // below fails only the preparation, so the closing line says the rest was
                     // stored.
                     o.flash_save({0, 17});
                   },
                   "storing to flash (CMD_STORE_FLASH) failed or was not confirmed (rtn=17)\r\n"
                   "Nothing is confirmed as stored: what was written stays in the controller only until it is "
                   "switched off. Try again once the controller answers."},
        ReportCase{"RegisterApplyAndLongOperation",
                   [](WriteOutcome& o) {
                     // The lines keep the order of the calls: register, apply, then the store's
                     // preparation.
                     o.library_register(106, 197);
                     o.apply_params(3);
                     o.flash_save({226, 0});
                   },
                   "handing P106 to the library failed (rtn=197)\r\n"
                   "applying the parameters (CMD_APPLY_PARAMS) failed (rtn=3)\r\n"
                   "preparing the flash store (CMD_SET_LONG_OP_TIME) failed (rtn=226)\r\n"
                   "The other values were stored to flash."},
        ReportCase{"NoStoreRan", [](WriteOutcome& o) { o.param_write(46, 1); },
                   "writing P46 failed (rtn=1)\r\n"
                   "Nothing is confirmed as stored: what was written stays in the controller only until it is "
                   "switched off. Try again once the controller answers."}),
    [](const ::testing::TestParamInfo<ReportCase>& test) { return std::string(test.param.name); });

// Ten failed writes plus both store steps make 12 failures. Only P101 to P108 are listed, then the
// total, and because the store itself failed the notice closes with kNotStored.
TEST_F(WriteReport, ListsTheFirstEightAndCountsTheRest) {
  WriteOutcome outcome;
  for (int n = 1; n <= 10; ++n) outcome.param_write(100 + n, 100);
  outcome.flash_save({100, 100});
  std::string expected = kHeader;
  for (int n = 1; n <= 8; ++n) expected += "writing P" + std::to_string(100 + n) + " failed (rtn=100)\r\n";
  expected += "... 12 in all\r\n";
  expected += kNotStored;
  EXPECT_EQ(write_failures_notice(outcome, "").text, expected);
  EXPECT_EQ(outcome.failures().size(), 12u);
  // P110 counts as failed although it comes after the eight listed; P111 was never written.
  EXPECT_TRUE(outcome.write_failed(110));
  EXPECT_FALSE(outcome.write_failed(111));
}

// write_failure_lines leaves out kHeader, for windows that show their own first line; the
// successful write of P124 gives no line.
TEST_F(WriteReport, TheLinesAloneFollowAWindowsOwnFirstLine) {
  WriteOutcome outcome;
  outcome.param_write(124, 0);
  outcome.flash_save({0, 1});
  EXPECT_EQ(write_failure_lines(outcome),
            std::string("storing to flash (CMD_STORE_FLASH) failed or was not confirmed (rtn=1)\r\n") + kNotStored);
}

}  // namespace
}  // namespace tunewright
