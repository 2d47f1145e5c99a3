// Eight threads calling the library at once: every reply belongs to its own
// request, nobody waits forever, and the sanitizers see nothing.
#include <atomic>
#include <thread>
#include <vector>

#include "call_mix.h"
#include "library_fixture.h"
#include "movaris.h"

namespace movaris::testing {
namespace {

class ConcurrencyTest : public LibraryTest {};

TEST_F(ConcurrencyTest, EightThreadsOfMixedCallsEachGetTheirOwnReplies) {
  ASSERT_EQ(movaris_initial(), 0);
  const CallMix mix(sim());
  constexpr int kThreads = 8;
  constexpr int kCalls = 2000;
  std::atomic<int> failed{0};
  std::atomic<int> wrong{0};
  // One slot per thread, and each thread writes only its own slot, so the strings need no lock.
  std::vector<std::string> first_problem(kThreads);
  {
    // The jthreads join when this block ends, so the checks below see every count.
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([&, t] {
        for (int n = 0; n < kCalls; ++n) {
          const CallOutcome outcome = mix.run(t, n);
          if (outcome.wrong_data) ++wrong;
          if (outcome.result != 0) ++failed;
          // Only the first problem of each thread is kept, to keep the message short.
          if ((outcome.wrong_data || outcome.result != 0) && first_problem[t].empty())
            first_problem[t] = outcome.what + " result " + std::to_string(outcome.result);
        }
      });
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_TRUE(first_problem[t].empty()) << "thread " << t << ": " << first_problem[t];
  // After 16000 calls the library must still count as connected.
  EXPECT_EQ(sdk::state().connected.load(), 1);
}

}  // namespace
}  // namespace movaris::testing
