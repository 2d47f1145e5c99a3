#include "tunewright/factory_defaults.h"

#include <gtest/gtest.h>

#include "fake_controller.h"

namespace tunewright {
namespace {

using testing::FakeClock;
using testing::FakeController;

TEST(FactoryDefaults, WritesTheRequestAndThreeParametersThenStores) {
  FakeController controller;
  FakeClock clock;
  FactoryDefaults defaults(controller, clock);
  int saving = 0;
  const DefaultsOutcome outcome = defaults.run([&] { ++saving; });
  ASSERT_TRUE(outcome.ok());
  const auto writes = controller.calls_with(77);
  ASSERT_EQ(writes.size(), 6u);  // four, then the date stamp
  EXPECT_EQ(writes[0].param(), 98);
  EXPECT_EQ(writes[0].written(), 0x15A55A5Au);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(writes[i].param(), 100 * i + 16);
    EXPECT_EQ(writes[i].written(), 50u);
  }
  EXPECT_EQ(controller.calls_with(91).size(), 1u);
  EXPECT_EQ(saving, 1);
  EXPECT_EQ(defaults_notice(outcome, "Title"), (Notice{"**", "提示", NoticeIcon::exclamation}))
      << "no Language.ini in the test's directory; captioned like the import's power-cycle request";
}

struct FailureCase {
  int code;
  int param;
  int failed_number;
};

class FactoryDefaultsFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FactoryDefaultsFailure, IsReportedNeverSuccess) {
  FakeController controller;
  FakeClock clock;
  controller.fail = [](const testing::Call& call) {
    return call.code == GetParam().code && (GetParam().param < 0 || call.param() == GetParam().param) ? 31 : 0;
  };
  FactoryDefaults defaults(controller, clock);
  std::optional<DefaultsOutcome> finished;
  defaults.start({}, [&](const DefaultsOutcome& outcome) { finished = outcome; });
  defaults.wait();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(finished->ok());
  EXPECT_EQ(finished->result, 31);
  EXPECT_EQ(finished->failed_number, GetParam().failed_number);
  if (GetParam().failed_number >= 0) {
    EXPECT_TRUE(controller.calls_with(91).empty()) << "no store after a failed write";
  }
  const Notice notice = defaults_notice(*finished, "Title");
  EXPECT_EQ(notice.icon, NoticeIcon::error);
  EXPECT_EQ(notice.caption, "Title");
}

INSTANTIATE_TEST_SUITE_P(Steps, FactoryDefaultsFailure,
                         ::testing::Values(FailureCase{77, 98, 98}, FailureCase{77, 216, 216}, FailureCase{101, -1, -1},
                                           FailureCase{91, -1, -1}));

TEST(FactoryDefaults, AFailedDateStampIsNoFailedStore) {
  for (const int stamp : {25, 26}) {
    FakeController controller;
    FakeClock clock;
    controller.fail = [stamp](const testing::Call& call) { return call.code == 77 && call.param() == stamp ? 31 : 0; };
    const DefaultsOutcome outcome = FactoryDefaults(controller, clock).run();
    EXPECT_TRUE(outcome.ok()) << "P" << stamp;
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(controller.calls_with(91).size(), 1u);
  }
}

}  // namespace
}  // namespace tunewright
