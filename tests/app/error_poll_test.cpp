/*
 * Tests ErrorPoll's per-tick decision for a controller error code, the check that marks an error
 * text as silenced, and how error texts and their notices are built from Language.ini.
 */
#include "tunewright/error_poll.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace tunewright {
namespace {

using testing::TempDir;
using Step = ErrorPoll::Step;

// Traced: a new code gives report. Between begin_report and end_report every code only reads the
// joystick. After end_report(5) the same code ends the tick and a different code is reported. A 0
// clears the reported list, so 5 is new again.
TEST(ErrorPoll, ReportsACodeOnceUntilTheControllerReportsZero) {
  ErrorPoll poll;
  ASSERT_EQ(poll.on_code(5), Step::report);
  poll.begin_report();
  EXPECT_EQ(poll.on_code(5), Step::read_joystick) << "a box is open: later ticks only read the joystick";
  EXPECT_EQ(poll.on_code(6), Step::read_joystick);
  poll.end_report(5);
  EXPECT_EQ(poll.on_code(5), Step::end_tick);
  EXPECT_EQ(poll.on_code(5), Step::end_tick);
  ASSERT_EQ(poll.on_code(6), Step::report) << "another code is new";
  poll.begin_report();
  poll.end_report(6);
  EXPECT_EQ(poll.reported(), (std::deque<int>{6, 5})) << "newest first";
  EXPECT_EQ(poll.on_code(0), Step::read_joystick);
  EXPECT_TRUE(poll.reported().empty());
  EXPECT_EQ(poll.on_code(5), Step::report) << "reported again after a 0";
}

struct SilenceCase {
  const char* name;
  std::string text;
  bool silenced;
};

class Silencing : public ::testing::TestWithParam<SilenceCase> {};

// The cases show the rule: only the first 500 characters count, and the text is silenced when the
// part after their last colon starts, past blanks, with -1.
TEST_P(Silencing, ReadsThePartAfterTheLastColon) {
  EXPECT_EQ(error_text_silenced(GetParam().text), GetParam().silenced);
}

// The key "ErrMsg9: " is 9 characters, so 491 x's push ":-1" to positions 500 to 502, outside the
// first 500, while 488 x's end it at 499.
INSTANTIATE_TEST_SUITE_P(
    Cases, Silencing,
    ::testing::Values(SilenceCase{"MinusOne", "ErrMsg9: -1", true},
                      SilenceCase{"EndsInColonBlankMinusOne", "ErrMsg9: Overrun: -1", true},
                      SilenceCase{"MinusOneThenWord", "ErrMsg9: -1:word", false},
                      SilenceCase{"MinusOneThenText", "ErrMsg9: -1 means off", true},
                      SilenceCase{"Missing", "ErrMsg5: **", false}, SilenceCase{"MinusTwo", "ErrMsg9: -2", false},
                      SilenceCase{"LongTextLooksAtTheFirst500", "ErrMsg9: " + std::string(491, 'x') + ":-1", false},
                      SilenceCase{"JustInside500", "ErrMsg9: " + std::string(488, 'x') + ":-1", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// error_text reads ErrMsg<n> from the [Start Page] section of Language.ini in the current
// directory, so the test first enters its temp dir; a missing key gives "**".
TEST(ErrorText, KeyColonAndTheLanguageText) {
  TempDir dir;
  dir.enter();
  dir.write("Language.ini", "[Start Page]\nErrMsg12=Following error on X\n");
  EXPECT_EQ(error_text(12), "ErrMsg12: Following error on X");
  EXPECT_EQ(error_text(5), "ErrMsg5: **");
  EXPECT_EQ(error_notice("ErrMsg5: **"), (Notice{"ErrMsg5: **", "错误提示", NoticeIcon::error}));
}

}  // namespace
}  // namespace tunewright
