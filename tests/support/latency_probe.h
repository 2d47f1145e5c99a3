// How long the user-interface thread was away: the longest gap between the
// ticks of a 50 ms timer that runs from construction on. A window that
// waits for the controller on its own thread shows as a long gap.
//
//   LatencyProbe latency;
//   ... drive the window, processing events (TunewrightTest::wait_until) ...
//   EXPECT_LT(latency.worst(), std::chrono::milliseconds(500));
#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace tunewright::testing {

class LatencyProbe {
 public:
  LatencyProbe() {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const auto now = std::chrono::steady_clock::now();
      worst_ = std::max(worst_, std::chrono::duration_cast<std::chrono::milliseconds>(now - last_));
      last_ = now;
    });
    last_ = std::chrono::steady_clock::now();
    timer_.start();
  }
  // Also counts the gap still open: a thread held right now shows too.
  std::chrono::milliseconds worst() const {
    return std::max(worst_,
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_));
  }

 private:
  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::milliseconds worst_{0};
};

}  // namespace tunewright::testing
