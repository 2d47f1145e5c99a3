// The poll worker: reads off the window's thread, one at a time, their result
// applied on the window's thread, nothing applied once dropped.
#include "tunewright/widgets/poll_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tunewright {
namespace {

using namespace std::chrono_literals;

// Pumps the event loop in slices of 10 ms until done is true. After ten seconds it returns false,
// so a hung worker fails the assertion instead of stalling the whole run.
bool process_until(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(PollWorker, ReadsOffTheWindowsThreadAndAppliesOnIt) {
  PollWorker poll;
  std::atomic<bool> release{false};
  QThread* read_on = nullptr;
  QThread* applied_on = nullptr;
  int applied = 0;
  // The read spins until release is set, which keeps the worker busy while the test checks
  // skipping. Its result is the closure to run on the window's thread.
  ASSERT_TRUE(poll.run([&] {
    read_on = QThread::currentThread();
    while (!release) std::this_thread::sleep_for(1ms);
    return PollWorker::Apply([&] {
      applied_on = QThread::currentThread();
      ++applied;
    });
  }));
  EXPECT_TRUE(poll.busy());
  // While a read is still out, run refuses the new one and returns false.
  EXPECT_FALSE(poll.run([] { return PollWorker::Apply(); })) << "a tick while one is out is skipped";
  // Events are pumped while the read is still blocked, to show that nothing is applied early.
  QCoreApplication::processEvents();
  EXPECT_EQ(applied, 0) << "the window goes on meanwhile";

  release = true;
  ASSERT_TRUE(process_until([&] { return !poll.busy(); }));
  // Checked right after busy clears, so the apply is expected to have run by then.
  EXPECT_EQ(applied, 1);
  EXPECT_NE(read_on, QThread::currentThread());
  EXPECT_EQ(applied_on, QThread::currentThread());
  EXPECT_TRUE(poll.run([] { return PollWorker::Apply(); })) << "the next one starts";
  ASSERT_TRUE(process_until([&] { return !poll.busy(); }));
}

TEST(PollWorker, AResultDroppedOrLeftBehindIsNeverApplied) {
  int applied = 0;
  {
    PollWorker poll;
    poll.run([&] { return PollWorker::Apply([&] { ++applied; }); });
    // drop is called right after run, while the read may or may not have finished, and busy must
    // still read false at once.
    poll.drop();
    EXPECT_FALSE(poll.busy());
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 0);

    // Gone before its result is processed: the posted call goes with it.
    poll.run([&] { return PollWorker::Apply([&] { ++applied; }); });
  }
  // The worker is already destroyed here, so processing its posted apply must not run the closure.
  QCoreApplication::processEvents();
  EXPECT_EQ(applied, 0);
}

}  // namespace
}  // namespace tunewright
