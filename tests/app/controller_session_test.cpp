/*
 * Checks ControllerSession's start-up, polling, closing and reconnection, and the link-recovery
 * helpers, against a fake controller and a fake clock. classify_initial_result is tested on its
 * own, with a probe that records whether it was asked. The Session fixture builds the session over
 * the fake and a key-shaped Language.ini, so status strings read as sequences of keys. The tests
 * assert which protocol codes and library exports are called and in what order: P1918 before the
 * report, and the FAE login and unlock only after it.
 */
#include "tunewright/controller_session.h"

#include <gtest/gtest.h>

#include "fake_controller.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "temp_dir.h"
#include "tunewright/link_recovery.h"

namespace tunewright {
namespace {

using testing::bytes;
using testing::FakeClock;
using testing::FakeController;
using testing::TempDir;

struct ClassifyCase {
  int result;
  bool reachable;
  ConnectResult expected;
  bool probed;  // whether the probe is asked
};

TEST(ClassifyInitialResult, OnlyAnExchangeFailureAsksWhetherTheControllerAnswers) {
  // 0 is connected, and 31 is no_link without probing. 32 and 64 are power_failure. 1 probes, then
  // becomes no_link when unreachable and other_error when reachable. Any other value, negatives
  // included, is other_error.
  for (const ClassifyCase c :
       {ClassifyCase{0, false, ConnectResult::connected, false}, ClassifyCase{31, true, ConnectResult::no_link, false},
        ClassifyCase{32, false, ConnectResult::power_failure, false},
        ClassifyCase{64, false, ConnectResult::power_failure, false},
        ClassifyCase{1, false, ConnectResult::no_link, true}, ClassifyCase{1, true, ConnectResult::other_error, true},
        ClassifyCase{4, false, ConnectResult::other_error, false},
        ClassifyCase{100, false, ConnectResult::other_error, false},
        ClassifyCase{-3, false, ConnectResult::other_error, false}}) {
    bool probed = false;
    // The probe records that it ran, so a case that should not probe fails even when the result
    // matches.
    const ConnectResult result = classify_initial_result(c.result, [&] {
      probed = true;
      return c.reachable;
    });
    EXPECT_EQ(result, c.expected) << c.result << (c.reachable ? " reachable" : " unreachable");
    EXPECT_EQ(probed, c.probed) << c.result;
  }
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.enter();
    // Every text is its key in angle brackets.
    dir.write("Language.ini",
              "[Start Page]\n"
              "Try to connect =<try>\n"
              "Initial success =<ok>\n"
              "Can not connect=<no link>\n"
              "Power failt=<power>\n"
              "Other Error=<other>\n"
              "Firmware: =<fw>\n"
              "Function discribe: =<fn>\n");
  }

  // The monitor block with serial words 2..5 and the model number.
  void answer(std::int32_t serial_word, std::uint16_t model) {
    // Code 39 fills words 2..5 with serial_word, +1, +2, +3, big-endian at byte offset 4*i. Code 8
    // puts the model in the top 16 bits of the first big-endian word, that is, in its first two
    // bytes.
    controller.reply = [=](const testing::Call& call, std::uint8_t* out) {
      if (call.code == 39)
        for (int i = 2; i <= 5; ++i)
          movaris::protocol::put_u32_be(static_cast<std::uint32_t>(serial_word + i - 2), out + 4 * i);
      if (call.code == 8) movaris::protocol::put_u32_be(static_cast<std::uint32_t>(model) << 16, out);
    };
  }

  FakeController controller;
  FakeClock clock;
  // controller and clock are declared above session, so they are built before it binds to them.
  ControllerSession session{controller, clock};
  TempDir dir;
};

TEST_F(Session, NoControllerSaysCanNotConnectAndReadsNothingMore) {
  controller.on_initial = [] { return 1; };  // no reply to the first read ...
  controller.count_status_result = 31;       // ... and the library dropped the link
  // start takes the earlier readings; {} means there are none to fall back on.
  const StartUpOutcome outcome = session.start({});
  EXPECT_EQ(outcome.result, ConnectResult::no_link);
  EXPECT_EQ(outcome.initial_result, 1);
  EXPECT_EQ(outcome.status, "<try><no link>");
  EXPECT_TRUE(controller.calls.empty()) << "no parameter, report or raw command";
}

TEST_F(Session, ARefusalOfAReachableControllerIsAnOtherError) {
  controller.on_initial = [] { return 1; };
  const StartUpOutcome outcome = session.start({});
  EXPECT_EQ(outcome.result, ConnectResult::other_error);
  // For other_error the status also names the failing call and its result.
  EXPECT_EQ(outcome.status, "<try><other> movaris_initial(),rtn=1");
}

TEST_F(Session, ConnectedReadsTheKindAndTheReport) {
  answer(1000, 12);
  // P1918 = 1 selects the older report type, which the Kestrin model word in the status confirms.
  controller.set_int(1918, 1);
  const StartUpOutcome outcome = session.start({});
  ASSERT_TRUE(outcome.connected());
  EXPECT_EQ(outcome.controller_kind, 1);
  ASSERT_FALSE(controller.calls.empty());
  EXPECT_EQ(controller.calls[0].param(), 1918) << "P1918 first";
  EXPECT_EQ(outcome.report.cpu_serial_word, 1000);
  EXPECT_EQ(outcome.report.model_number, 12);
  // The status begins with the try and ok texts and a line break, then the report text.
  EXPECT_EQ(outcome.status.rfind("<try><ok>\r\n<fw>", 0), 0u) << outcome.status;
  EXPECT_NE(outcome.status.find("<fn>Kestrin "), std::string::npos) << "P1918 = 1: the older report";
  EXPECT_TRUE(controller.exports.empty()) << "stops and lights come after the report is shown";
}

TEST_F(Session, FailedMonitorAndModelReadsKeepTheEarlierValues) {
  ReportReadings earlier;
  earlier.monitor.words = {0, 0, -7, 8, -9, 10};
  earlier.model_number = 77;
  controller.fail = [](const testing::Call& call) { return call.code == 39 || call.code == 8 ? 31 : 0; };
  const StartUpOutcome outcome = session.start(earlier);
  ASSERT_TRUE(outcome.connected());
  EXPECT_EQ(outcome.readings.monitor.words, earlier.monitor.words);
  // The serial text is rebuilt from the kept words -7, 8, -9, 10 as magnitudes.
  EXPECT_EQ(outcome.report.serial_text, "7,8,9,10\r\n\r\n");
  EXPECT_EQ(outcome.report.cpu_serial_word, -7);
  EXPECT_EQ(outcome.report.model_number, 77);
  EXPECT_NE(outcome.status.find("Zel77 "), std::string::npos) << outcome.status;
}

TEST_F(Session, StopsEveryAxisSwitchesTheLightsOffAndReportsTheEmergencyStop) {
  // With bit 0x400 set, stop_axes_and_lights returns true; 0x3FF lacks that bit and gives false.
  controller.motion_flags = 0x400 | 0x2;
  EXPECT_TRUE(session.stop_axes_and_lights());
  // The order is four axis stops with argument 0, then set_light with 165 zero levels, then the
  // motion-status read.
  EXPECT_EQ(controller.exports, (std::vector<std::string>{"stop(0,0)", "stop(1,0)", "stop(2,0)", "stop(3,0)",
                                                          "set_light", "get_motion_status"}));
  EXPECT_EQ(controller.light_levels, std::vector<int>(165, 0));
  controller.motion_flags = 0x3FF;
  EXPECT_FALSE(session.stop_axes_and_lights());
}

TEST_F(Session, PollReadsTheLastErrorAndTheRawJoystick) {
  controller.last_error = 12;
  EXPECT_EQ(session.last_error(), 12);
  controller.last_error_result = 100;
  EXPECT_EQ(session.last_error(), 0) << "a failed read counts as no error";

  // The joystick reply is three big-endian 16-bit values read unsigned: 00 01 → 1, 80 00 → 0x8000,
  // FF FF → 0xFFFF rather than -1.
  controller.reply = [](const testing::Call& call, std::uint8_t* out) {
    if (call.code == 2)
      for (const int b : {0x00, 0x01, 0x80, 0x00, 0xFF, 0xFF}) *out++ = static_cast<std::uint8_t>(b);
  };
  EXPECT_EQ(session.read_joystick(), (std::array<int, 3>{1, 0x8000, 0xFFFF}));
  ASSERT_EQ(controller.calls_with(2).size(), 1u);
  EXPECT_EQ(controller.calls_with(2)[0].in_len, 0);
  EXPECT_EQ(controller.calls_with(2)[0].out_len, 6);
  controller.fail = [](const testing::Call&) { return 31; };
  // A failed joystick read returns the last good reply instead of zeros.
  EXPECT_EQ(session.read_joystick(), (std::array<int, 3>{1, 0x8000, 0xFFFF})) << "the last reply again";
}

TEST_F(Session, CloseLocksClosesThenPauses) {
  session.close(std::chrono::milliseconds(200));
  ASSERT_EQ(controller.calls.size(), 1u);
  EXPECT_EQ(controller.calls[0].code, 32);
  // Code 32's 24 bytes are the big-endian word 101, four access-code words (zero here) and a final
  // zero word.
  EXPECT_EQ(controller.calls[0].in, bytes({0, 0, 0, 101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(controller.exports, std::vector<std::string>{"close"});
  // The pause after close goes through the clock, so the fake records it without sleeping.
  EXPECT_EQ(clock.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200)});
}

// ---- After an outage.

TEST(LinkRecovery, ReinitialiseSetsATransportLatchedToNoneBackToAutomaticFirst) {
  // reinitialise reads transport register 247 (four bytes). Only when it holds NONE does it write
  // four zero bytes back before movaris_initial. It returns movaris_initial's result.
  for (const std::uint8_t transport : {MOVARIS_TRANSPORT_NONE, MOVARIS_TRANSPORT_NETWORK, MOVARIS_TRANSPORT_USB}) {
    FakeController controller;
    std::vector<std::string> order;
    controller.reply = [&](const testing::Call& call, std::uint8_t* out) {
      order.push_back(std::to_string(call.code) + (call.in_len > 0 ? " write" : " read"));
      // Only reads get the transport byte; a write is recognised by in_len > 0.
      if (call.in_len == 0) std::copy_n(bytes({transport, 0, 0, 0}).begin(), 4, out);
    };
    controller.on_initial = [&] {
      order.push_back("initial");
      return 7;
    };
    EXPECT_EQ(reinitialise(controller), 7) << "movaris_initial's result";
    if (transport == MOVARIS_TRANSPORT_NONE) {
      EXPECT_EQ(order, (std::vector<std::string>{"247 read", "247 write", "initial"}));
      EXPECT_EQ(controller.calls[1].in, bytes({0, 0, 0, 0})) << "USB first, then the network: little-endian 0";
    } else {
      EXPECT_EQ(order, (std::vector<std::string>{"247 read", "initial"})) << "a working choice stays";
    }
    EXPECT_EQ(controller.calls[0].out_len, 4);
  }
}

TEST(LinkRecovery, OnlyAFailureThatLeftTheLibraryWithoutALinkIsALoss) {
  struct Case {
    int result;
    int cache_result;  // 31: the library marked the link lost
    bool lost;
  };
  // 31 and 131 count as lost by themselves. 1 and 100 count as lost only when the library's cached
  // state is 31. 0 is not lost even then. -3 and 0xE6 with cache 0 are not lost.
  for (const Case c : {Case{0, 31, false}, Case{31, 0, true}, Case{131, 0, true}, Case{1, 31, true},
                       Case{100, 31, true}, Case{1, 0, false}, Case{-3, 0, false}, Case{0xE6, 0, false}}) {
    FakeController controller;
    controller.cache_result = c.cache_result;
    EXPECT_EQ(link_lost(controller, c.result), c.lost) << c.result << " cache " << c.cache_result;
    // Only the library's cached state is consulted; no frame reaches the controller.
    EXPECT_TRUE(controller.calls.empty()) << "no frame";
  }
}

TEST_F(Session, APollThatFindsTheLinkLostReadsNothingMore) {
  controller.last_error = 5;
  controller.last_error_result = 1;
  controller.cache_result = 31;
  // The last-error read fails with 1 while the cache says 31. The poll reports the loss with code
  // 0, keeps the raw result, and stops before the joystick.
  const PollReading reading = session.poll(ErrorPoll{});
  EXPECT_TRUE(reading.link_lost);
  EXPECT_EQ(reading.code, 0);
  EXPECT_EQ(reading.result, 1);
  EXPECT_FALSE(reading.joystick);
  EXPECT_TRUE(controller.calls.empty()) << "no joystick read";
}

TEST_F(Session, APollFollowsTheErrorRulesItWasGiven) {
  controller.reply = [](const testing::Call& call, std::uint8_t* out) {
    if (call.code == 2)
      for (const int b : {0x00, 0x01, 0x00, 0x02, 0x00, 0x03}) *out++ = static_cast<std::uint8_t>(b);
  };
  controller.last_error = 5;
  // With an empty ErrorPoll, code 5 is new, so it is reported and the joystick is still read.
  PollReading reading = session.poll(ErrorPoll{});
  EXPECT_FALSE(reading.link_lost);
  EXPECT_EQ(reading.code, 5);
  EXPECT_EQ(reading.joystick, (std::array<int, 3>{1, 2, 3})) << "a new code: reported, then the joystick";

  ErrorPoll reported;
  // begin_report and end_report(5) mark code 5 as already reported, so a poll that sees it again
  // stops before the joystick.
  reported.begin_report();
  reported.end_report(5);
  reading = session.poll(reported);
  EXPECT_FALSE(reading.joystick) << "a code reported before ends the tick";
  EXPECT_EQ(reported.reported().size(), 1u) << "the window's rules are left alone";

  // -3 with the cache not at 31 is not a loss; the code reads as 0 and the joystick is read.
  controller.last_error_result = -3;  // the call lock was busy: no loss
  reading = session.poll(reported);
  EXPECT_FALSE(reading.link_lost);
  EXPECT_EQ(reading.code, 0);
  EXPECT_TRUE(reading.joystick) << "a failed read counts as no error";
}

TEST_F(Session, AReconnectionThatFailsIsQuiet) {
  controller.on_initial = [] { return 1; };
  // The optional pair is a parameter number and an access code for the FAE login renewed after a
  // successful reconnect.
  const StartUpOutcome outcome = session.reconnect({}, std::make_pair(8406, AccessCode{1, 2, 3, 4}));
  EXPECT_FALSE(outcome.connected());
  EXPECT_EQ(outcome.initial_result, 1);
  EXPECT_TRUE(outcome.status.empty());
  ASSERT_EQ(controller.calls.size(), 1u) << "the transport register only: no probe, no report, no login";
  EXPECT_EQ(controller.calls[0].code, MOVARIS_DLL_REG_TRANSPORT);
  // A failed reconnect never asks the library for its count status.
  EXPECT_EQ(controller.get_count_status_calls, 0);
}

// A successful reconnect reads register 247 first, then the report, then sends login code 19 and
// unlock code 32 as the last two calls.
TEST_F(Session, AReconnectionReadsTheReportAgainAndRenewsTheFaeLogin) {
  answer(1000, 12);
  const StartUpOutcome outcome = session.reconnect({}, std::make_pair(8406, AccessCode{1, 2, 3, 4}));
  ASSERT_TRUE(outcome.connected());
  EXPECT_EQ(outcome.status.rfind("<try><ok>\r\n<fw>", 0), 0u) << outcome.status;
  EXPECT_EQ(outcome.report.cpu_serial_word, 1000);
  std::vector<int> codes;
  for (const auto& call : controller.calls) codes.push_back(call.code);
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(codes.front(), 247);
  EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{19, 32})) << "after the report";
  // 0x20D6 = 8406: the parameter number, sent big-endian.
  EXPECT_EQ(controller.calls_with(19)[0].in, bytes({0, 0, 0x20, 0xD6}));
  // The unlock frame carries 101, then the access code 1, 2, 3, 4, then a zero word.
  EXPECT_EQ(controller.calls_with(32)[0].in,
            bytes({0, 0, 0, 101, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0}));
  EXPECT_TRUE(controller.exports.empty()) << "no stops, no lights: only the start-up sends them";

  controller.calls.clear();
  // If code 19 fails, the unlock frame is never sent, yet the reconnection still counts as
  // connected.
  controller.fail = [](const testing::Call& call) { return call.code == 19 ? 1 : 0; };
  EXPECT_TRUE(session.reconnect({}, std::make_pair(1, AccessCode{1, 2, 3, 4})).connected());
  EXPECT_TRUE(controller.calls_with(32).empty()) << "a password the controller refuses unlocks nothing";
  controller.calls.clear();
  EXPECT_TRUE(session.reconnect({}).connected());
  EXPECT_TRUE(controller.calls_with(19).empty()) << "no FAE login, nothing to renew";
}

}  // namespace
}  // namespace tunewright
