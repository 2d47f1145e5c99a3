// The ramp test's run without a window, against the simulator in virtual
// time: the sample-count clamp and the block reads it gives, a stop during
// the read (no new start until it ends, no move back), a stop during the
// capture, the shutdown that ends the waits early and stops the axis, and
// the refused start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/fault.h"
#include "ramp_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;
namespace proto = movaris::protocol;

constexpr int kStartCode = proto::pass_through_code(proto::CMD_TEST_TRAJECTORY);
constexpr int kProgressCode = proto::pass_through_code(proto::CMD_TEST_PROGRESS);
constexpr int kReadCaptureCode = proto::pass_through_code(proto::CMD_READ_CAPTURE);

// The library, with the calls the tests look at recorded, a gate that can
// hold the first capture read, and a start reply that can be rewritten.
class WatchedController : public ForwardingController {
 public:
  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    if (code == kReadCaptureCode) hold_read();
    const int result = ForwardingController::super_command(code, in_len, out_len, in, out);
    if (result == 0 && code == kStartCode && claimed_count) {
      proto::put_u32_le(static_cast<std::uint32_t>(claimed_decimation), out);
      proto::put_u32_le(static_cast<std::uint32_t>(claimed_count), out + 4);
    }
    // The capture reports complete with as many samples as the start claimed.
    if (result == 0 && code == kProgressCode && claimed_count && out[0] == 0)
      proto::put_u32_le(static_cast<std::uint32_t>(claimed_count), out + 1);
    return result;
  }
  int single_move_to(int axis, double speed, double target) override {
    moves_back.fetch_add(1);
    return ForwardingController::single_move_to(axis, speed, target);
  }
  int stop(int axis, int mode) override {
    {
      const std::lock_guard lock(mutex_);
      stops.emplace_back(axis, mode);
    }
    return ForwardingController::stop(axis, mode);
  }

  void close_gate() { gate_closed_ = true; }
  void open_gate() {
    {
      const std::lock_guard lock(mutex_);
      gate_closed_ = false;
    }
    gate_.notify_all();
  }
  bool read_waiting() const { return read_waiting_; }
  std::vector<std::pair<int, int>> stop_calls() {
    const std::lock_guard lock(mutex_);
    return stops;
  }

  int claimed_decimation = 0;
  int claimed_count = 0;
  std::atomic<int> moves_back{0};

 private:
  void hold_read() {
    std::unique_lock lock(mutex_);
    read_waiting_ = gate_closed_.load();
    gate_.wait(lock, [this] { return !gate_closed_; });
    read_waiting_ = false;
  }

  std::mutex mutex_;
  std::condition_variable gate_;
  std::atomic<bool> gate_closed_{false};
  std::atomic<bool> read_waiting_{false};
  std::vector<std::pair<int, int>> stops;
};

class RampRun : public RampTest {
 protected:
  void TearDown() override {
    watched.open_gate();
    monitor.reset();
    RampTest::TearDown();
  }
  RampMonitor& make_monitor(Clock& clock) {
    monitor = std::make_unique<RampMonitor>(watched, clock, view, "PID");
    monitor->set_selection({0, 0, 1, "10", "0"});
    monitor->start_monitor();
    return *monitor;
  }
  RampMonitor& make_monitor() { return make_monitor(test_clock()); }
  static RampInput ramp_input() { return {10.0f, 5.0f, 30.0f}; }

  WatchedController watched;
  RecordingView view;
  std::unique_ptr<RampMonitor> monitor;
};

TEST_F(RampRun, ACountAbove2750ReadsAndPlots2750SamplesIn184BlocksPerChannel) {
  watched.claimed_decimation = 4;
  watched.claimed_count = 3000;
  RampMonitor& ramp = make_monitor();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  EXPECT_EQ(ramp.sample_count(), 2750);
  EXPECT_EQ(ramp.decimation(), 4);
  ASSERT_TRUE(wait_until([&] { return view.plots().size() == 1 && !ramp.busy(); }));

  const RampCurves curves = view.plots()[0];
  EXPECT_EQ(curves.count(), 2750);
  EXPECT_EQ(curves.red.size(), 2750u);
  EXPECT_FLOAT_EQ(curves.dt_ms, 0.25f);
  EXPECT_EQ(sample_times(curves.count(), curves.dt_ms).back(), 687.25);
  const auto reads = frames("CMD_READ_CAPTURE");
  ASSERT_EQ(reads.size(), 2u * 184);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].payload[1], i < 184 ? 0 : 1) << i;
    EXPECT_EQ(proto::get_u32_le(&reads[i].payload[2]), 15 * (i % 184)) << i;
  }
  const std::string log = ramp.test_log();
  EXPECT_EQ(log.rfind(completed_log_head(), 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 5), "ms.\r\n");
  EXPECT_EQ(watched.moves_back.load(), 1);
}

TEST_F(RampRun, AStopDuringTheReadHoldsANewStartAndSkipsTheMoveBack) {
  RampMonitor& ramp = make_monitor();
  watched.close_gate();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  ASSERT_TRUE(wait_until([&] { return watched.read_waiting(); }));

  ramp.stop();
  EXPECT_FALSE(ramp.running());
  EXPECT_TRUE(ramp.busy()) << "the old capture is still being read";
  EXPECT_EQ(ramp.start(ramp_input()).end, RampStartEnd::busy);
  EXPECT_EQ(frames("CMD_TEST_TRAJECTORY").size(), 1u) << "no second test while the first is read";

  watched.open_gate();
  ASSERT_TRUE(wait_until([&] { return !ramp.busy(); }));
  EXPECT_EQ(view.plots().size(), 1u) << "a read that began still ends in a plot";
  EXPECT_EQ(watched.moves_back.load(), 0) << "the engineer stopped the test: the axis stays";
  EXPECT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
}

TEST_F(RampRun, AStopDuringTheCaptureEndsTheTestUnread) {
  RampMonitor& ramp = make_monitor();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  ramp.stop();
  EXPECT_EQ(watched.stop_calls(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
  // Well past the test's 5.35 s and two of the monitor's cycles.
  const auto until = sim().clock().now() + std::chrono::seconds(10);
  ASSERT_TRUE(wait_until([&] { return sim().clock().now() > until; }));
  EXPECT_TRUE(frames("CMD_READ_CAPTURE").empty());
  EXPECT_EQ(watched.moves_back.load(), 0);
  EXPECT_EQ(ramp.test_log(), "启动ramp测试成功……\r\n");
}

TEST_F(RampRun, ShutdownEndsTheWaitsAtOnceAndStopsARunningTestsAxis) {
  // Real time: the monitor sits in its two-second wait.
  RampMonitor& ramp = make_monitor(system_clock());
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto before = std::chrono::steady_clock::now();
  ramp.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  EXPECT_EQ(watched.stop_calls(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
  EXPECT_FALSE(ramp.running());
}

TEST_F(RampRun, ShutdownWhileIdleLeavesTheAxesAlone) {
  make_monitor().shutdown();
  EXPECT_TRUE(watched.stop_calls().empty());
}

TEST_F(RampRun, AStartTheControllerRefusesShowsItsCode) {
  RampMonitor& ramp = make_monitor();
  sim().inject(Fault::result_byte(proto::CMD_TEST_TRAJECTORY, 5).once());
  const RampStartOutcome outcome = ramp.start(ramp_input());
  EXPECT_EQ(outcome.end, RampStartEnd::failed);
  ASSERT_TRUE(outcome.notice);
  EXPECT_EQ(*outcome.notice, (Notice{"测试命令发送失败，错误码为5！", "PID", NoticeIcon::error}));
  EXPECT_FALSE(ramp.running());
  EXPECT_TRUE(view.shown().empty());
}

TEST_F(RampRun, AShortMoveIsRefusedBeforeAnythingIsSent) {
  RampMonitor& ramp = make_monitor();
  sim().clear_journal();
  const RampStartOutcome outcome = ramp.start({5.0f, 5.0f, 1.0f});
  EXPECT_EQ(outcome.end, RampStartEnd::refused);
  ASSERT_TRUE(outcome.notice);
  EXPECT_NE(outcome.notice->text.find("5.000"), std::string::npos) << outcome.notice->text;
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace tunewright::testing
