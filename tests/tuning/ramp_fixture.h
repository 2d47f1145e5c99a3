// Fixture of the ramp test's tests: the scripted machine with X ready for a
// ramp, the program's waits in the simulator's virtual time, and a view that
// records what the monitor shows.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_clocks.h"
#include "tunewright/tuning/ramp_monitor.h"
#include "tuning_fixture.h"

namespace tunewright::testing {

// Virtual time that also lets a little real time pass with each wait, so a
// worker polling in a loop leaves the processor to the others. A test that
// must act while an axis is on its way slows the pace (real microseconds per
// virtual millisecond; 1000 is real time), so that a busy machine cannot let
// the move end before the test has acted.
class PacedSimulatorClock : public SimulatorClock {
 public:
  using SimulatorClock::SimulatorClock;
  void sleep_for(std::chrono::milliseconds duration) override {
    SimulatorClock::sleep_for(duration);
    std::this_thread::sleep_for(std::chrono::microseconds(duration.count() * pace.load()));
  }
  static constexpr int kFastPace = 20;
  static constexpr int kRealTime = 1000;
  std::atomic<int> pace{kFastPace};
};

class RecordingView : public RampView {
 public:
  void show_log(const std::string& text) override {
    const std::lock_guard lock(mutex_);
    shown_.push_back(text);
  }
  void plot(RampCurves curves) override {
    const std::lock_guard lock(mutex_);
    plots_.push_back(std::move(curves));
  }
  std::vector<std::string> shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<RampCurves> plots() const {
    const std::lock_guard lock(mutex_);
    return plots_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> shown_;
  std::vector<RampCurves> plots_;
};

// A fixture whose program waits run in the simulator's virtual time.
template <class Base>
class InVirtualTime : public Base {
 protected:
  Clock& test_clock() override {
    if (!virtual_clock) virtual_clock.emplace(this->sim().clock());
    return *virtual_clock;
  }

  std::optional<PacedSimulatorClock> virtual_clock;
};

// The simulator's own machine: X in closed loop at 0.5 um per count, ready
// to move 30 mm either way.
using RampTest = InVirtualTime<TuningTest>;

// The X scale position in mm, through the library.
double x_position();
// X reports motion complete.
bool x_at_rest();

// The log lines of a test that ran to its end, up to the timing line's number.
std::string completed_log_head();
inline constexpr const char* kTimingLineStart = "测试完毕，数据采集显示总时长为";

}  // namespace tunewright::testing
