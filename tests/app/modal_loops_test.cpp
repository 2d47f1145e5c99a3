// The windows' counted loops: a call waited for off the window's thread
// returns its result while the window's timers go on, every box, dialog and
// wait counts while it runs, and the word that all have returned comes only
// after the outermost one has.
#include "tunewright/widgets/modal_loops.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>

namespace tunewright {
namespace {

using namespace std::chrono_literals;

TEST(ModalLoops, AWaitReturnsTheCallsResultWhileTheTimersGoOn) {
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  QThread* ran_on = nullptr;
  int counted = 0;
  const std::string result = wait_off_thread([&] {
    ran_on = QThread::currentThread();
    std::this_thread::sleep_for(300ms);
    counted = modal_loops().running();
    return std::string("done");
  });
  EXPECT_EQ(result, "done");
  EXPECT_NE(ran_on, QThread::currentThread()) << "off the window's thread";
  EXPECT_GE(ticks, 3) << "the window's timers ran meanwhile";
  EXPECT_EQ(counted, 1) << "counted while it waits";
  EXPECT_EQ(modal_loops().running(), 0);
}

TEST(ModalLoops, AllReturnedComesOnceTheOutermostLoopHasReturned) {
  int returned = 0;
  const QMetaObject::Connection watch =
      QObject::connect(&modal_loops(), &ModalLoops::all_returned, [&] { ++returned; });
  int inner_seen = 0;
  QTimer inner;
  inner.setSingleShot(true);
  inner.setInterval(0);
  QObject::connect(&inner, &QTimer::timeout, [&] {
    // A box opened inside the wait: both count, and the inner one's end
    // (its events run in the outer wait) says nothing yet.
    const ModalLoop box;
    inner_seen = modal_loops().running();
  });
  inner.start();
  wait_off_thread([] { std::this_thread::sleep_for(200ms); });
  EXPECT_EQ(inner_seen, 2);
  EXPECT_EQ(returned, 0) << "posted, not said inside the step that ran the loop";
  QCoreApplication::processEvents();
  EXPECT_EQ(returned, 1);
  QObject::disconnect(watch);
}

TEST(ModalLoops, OffTheWindowsThreadTheCallSimplyRuns) {
  std::thread::id ran_on;
  int counted = -1;
  std::thread other([&] {
    wait_off_thread([&] {
      ran_on = std::this_thread::get_id();
      counted = modal_loops().running();
    });
  });
  const std::thread::id other_id = other.get_id();
  other.join();
  EXPECT_EQ(ran_on, other_id) << "on the caller's own thread";
  EXPECT_EQ(counted, 0) << "nothing counted: no window waits";
  // Asked for first on that thread, the count still signals on the windows'
  // thread: a close that waits for all_returned goes on.
  EXPECT_EQ(modal_loops().thread(), QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace tunewright
