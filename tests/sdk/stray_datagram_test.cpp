// Replies the library did not ask for, through a relay that tampers with the
// simulator's replies: copies, replies that come after the library gave up on
// them (during later requests), datagrams longer or shorter than a frame, and
// a "no reply yet" frame ahead of the real one, shortly or long before it. Over thousands of calls back
// to back, from one thread and from eight, no call accepts a value that
// belongs to another request, and every failure comes back as a failure.
#include <atomic>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "call_mix.h"
#include "fault_proxy.h"
#include "library_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

constexpr int kCallsPerThread = 2000;
// Replies held back this long come after the library gave up on them: its
// time-outs are 50 ms where a case says so.
constexpr std::chrono::milliseconds kLateBy{80};
constexpr double kShortTimeOuts = 0.25;

struct StrayCase {
  ReplyFault fault;
  double probability;
  int threads;
  double time_scale = 1.0;  // of the library's time-outs, after movaris_initial
};

std::string case_name(const ::testing::TestParamInfo<StrayCase>& info) {
  return std::string(fault_name(info.param.fault)) + "_" + std::to_string(info.param.threads) + "_threads";
}

class StrayDatagramTest : public LibraryTest, public ::testing::WithParamInterface<StrayCase> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    proxy_ = std::make_unique<FaultProxy>(FaultProxyOptions{sim().port(), ReplyFault::none, 0.0, 20230906, kLateBy});
    ::setenv("MOVARIS_NET_PORT", std::to_string(proxy_->port()).c_str(), 1);
  }
  void TearDown() override {
    proxy_.reset();
    LibraryTest::TearDown();
  }

  std::unique_ptr<FaultProxy> proxy_;
};

TEST_P(StrayDatagramTest, NoCallAcceptsAnotherRequestsReply) {
  ASSERT_EQ(movaris_initial(), 0);
  const CallMix mix(sim());
  sdk::state().time_scale = GetParam().time_scale;
  proxy_->arm(GetParam().fault, -1, GetParam().probability);
  const int threads = GetParam().threads;
  std::atomic<int> good{0};
  std::atomic<int> wrong{0};
  std::atomic<int> unexpected{0};
  std::shared_mutex running;  // a reconnection runs while no call does
  std::vector<std::string> first_problem(static_cast<std::size_t>(threads));
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        std::string& problem = first_problem[static_cast<std::size_t>(t)];
        for (int n = 0; n < kCallsPerThread; ++n) {
          CallOutcome outcome;
          {
            const std::shared_lock call(running);
            outcome = mix.run(t, n);
          }
          if (outcome.wrong_data) {
            ++wrong;
            if (problem.empty()) problem = "wrong data: " + outcome.what + " call " + std::to_string(n);
          }
          if (outcome.result == 0) {
            ++good;
          } else if (outcome.result == MOVARIS_RC_LINK_LOST) {
            const std::unique_lock alone(running);
            if (sdk::state().connected.load() == 0) movaris_initial();
          } else if (outcome.result != MOVARIS_RC_EXCHANGE_FAILED) {
            ++unexpected;
            if (problem.empty()) problem = outcome.what + " result " + std::to_string(outcome.result);
          }
        }
      });
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(unexpected.load(), 0);
  for (const std::string& problem : first_problem) EXPECT_EQ(problem, "");
  const int calls = threads * kCallsPerThread;
  EXPECT_GT(good.load(), calls * 9 / 10);
  // The faults really happened, at about their rate.
  EXPECT_GT(proxy_->tampered(), static_cast<int>(calls * GetParam().probability / 2))
      << proxy_->requests() << " requests";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StrayDatagramTest,
    ::testing::Values(StrayCase{ReplyFault::duplicate, 0.05, 1}, StrayCase{ReplyFault::duplicate, 0.05, 8},
                      StrayCase{ReplyFault::late, 0.05, 1, kShortTimeOuts},
                      StrayCase{ReplyFault::late, 0.01, 8, kShortTimeOuts},
                      StrayCase{ReplyFault::pending_late, 0.05, 1}, StrayCase{ReplyFault::pending_late, 0.05, 8},
                      StrayCase{ReplyFault::oversize, 0.05, 1}, StrayCase{ReplyFault::oversize, 0.05, 8},
                      StrayCase{ReplyFault::short_frame, 0.05, 1}, StrayCase{ReplyFault::short_frame, 0.05, 8},
                      StrayCase{ReplyFault::pending_first, 0.05, 1}, StrayCase{ReplyFault::pending_first, 0.05, 8}),
    case_name);

}  // namespace
}  // namespace movaris::testing
