/*
 * Tests FactoryDefaults against FakeController: the request write, the three parameter writes, the
 * date stamp and the store, run on the caller's thread or through start and wait. It also checks
 * the notice built from the outcome. Failures are injected per call through FakeController::fail,
 * and they must not stop the later steps.
 */
#include "tunewright/factory_defaults.h"

#include <gtest/gtest.h>

#include "fake_controller.h"
#include "temp_dir.h"
#include "tunewright/text_join.h"

namespace tunewright {
namespace {

using testing::FakeClock;
using testing::FakeController;
using testing::TempDir;

// run calls its argument once and sends, through command 77, P98 and then P116, P216 and P316 each
// set to 50. The two date-stamp writes (P25 and P26, as the last test shows) and one command 91
// call follow.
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
  // An ok outcome uses the exclamation icon, not the error icon of a failed one.
  EXPECT_EQ(defaults_notice(outcome, "Title"), (Notice{"**", "", NoticeIcon::exclamation}))
      << "no Language.ini in the test's directory; no caption, unlike the import's power-cycle request";
}

// One injected failure pattern and what it must produce: the failed writes as parameter and result
// pairs, the store result, and the notice text that follows the communication-error line.
struct FailureCase {
  const char* name;
  std::function<int(const testing::Call&)> fail;
  std::vector<DefaultsOutcome::FailedWrite> failed_writes;
  int store_result;
  const char* text;  // after "Communication error"
};

class FactoryDefaultsFailure : public ::testing::TestWithParam<FailureCase> {};

// start runs the steps and hands the outcome to the callback, and wait blocks until then. In the
// Language.ini texts, %1 takes the parameter number with its P and %2 the returned code.
TEST_P(FactoryDefaultsFailure, EveryStepIsSentThenTheFailuresAreTold) {
  TempDir texts;
  texts.enter();
  texts.write("Language.ini",
              "[Start Page]\nCommunication error=No link.\nDefaults write item=writing %1 failed (rtn=%2)\n"
              "Defaults rest stored=Rest stored.\n"
              "Defaults store failed=Store failed (rtn=%1).\n");
  FakeController controller;
  FakeClock clock;
  controller.fail = GetParam().fail;
  FactoryDefaults defaults(controller, clock);
  std::optional<DefaultsOutcome> finished;
  defaults.start({}, [&](const DefaultsOutcome& outcome) { finished = outcome; });
  defaults.wait();
  ASSERT_TRUE(finished);
  EXPECT_FALSE(finished->ok());
  EXPECT_EQ(finished->failed_writes, GetParam().failed_writes);
  EXPECT_EQ(finished->save.store_result, GetParam().store_result);
  const auto writes = controller.calls_with(77);
  ASSERT_EQ(writes.size(), 6u) << "the four writes and the date stamp";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(writes[i].param(), i == 0 ? 98 : 100 * i + 16);
  EXPECT_EQ(controller.calls_with(91).size(), 1u) << "stored whatever the writes did";
  EXPECT_EQ(defaults_notice(*finished, "Title"),
            (Notice{join("No link.\r\n", GetParam().text), "Title", NoticeIcon::error}));
}

// Returns 31 for a call with the given code whose parameter matches, or with any parameter when
// param is negative, and 0 otherwise. Adding two calls lets one lambda fail two steps.
int fails(const testing::Call& call, int code, int param) {
  return call.code == code && (param < 0 || call.param() == param) ? 31 : 0;
}

// A failed write adds its own line, and if the store succeeded a rest-stored line follows. A
// failing command 101 shows up in neither failed_writes nor store_result, yet it still yields the
// store-failed line with 31.
INSTANTIATE_TEST_SUITE_P(
    Steps, FactoryDefaultsFailure,
    ::testing::Values(
        FailureCase{"Request",
                    [](const testing::Call& c) { return fails(c, 77, 98); },
                    {{98, 31}},
                    0,
                    "writing P98 failed (rtn=31)\r\nRest stored."},
        FailureCase{"TwoWrites",
                    [](const testing::Call& c) { return fails(c, 77, 216) + fails(c, 77, 316); },
                    {{216, 31}, {316, 31}},
                    0,
                    "writing P216 failed (rtn=31)\r\nwriting P316 failed (rtn=31)\r\nRest stored."},
        FailureCase{"LongOperationTime",
                    [](const testing::Call& c) { return fails(c, 101, -1); },
                    {},
                    0,
                    "Store failed (rtn=31)."},
        FailureCase{"Store", [](const testing::Call& c) { return fails(c, 91, -1); }, {}, 31, "Store failed (rtn=31)."},
        FailureCase{"WriteAndStore",
                    [](const testing::Call& c) { return fails(c, 77, 116) + fails(c, 91, -1); },
                    {{116, 31}},
                    31,
                    "writing P116 failed (rtn=31)\r\nStore failed (rtn=31)."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Failing either date-stamp write leaves the outcome ok with result 0, and the store is still sent
// exactly once.
TEST(FactoryDefaults, AFailedDateStampIsNoFailedStore) {
  for (const int stamp : {25, 26}) {
    FakeController controller;
    FakeClock clock;
    controller.fail = [stamp](const testing::Call& call) { return call.code == 77 && call.param() == stamp ? 31 : 0; };
    const DefaultsOutcome outcome = FactoryDefaults(controller, clock).run();
    EXPECT_TRUE(outcome.ok()) << "P" << stamp;
    EXPECT_EQ(outcome.result(), 0);
    EXPECT_EQ(controller.calls_with(91).size(), 1u);
  }
}

}  // namespace
}  // namespace tunewright
