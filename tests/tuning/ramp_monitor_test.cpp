// The ramp test's run without a window, against the simulator in virtual
// time: the sample-count clamp and the block reads it gives, a stop during
// the read (no new start until it ends, no move back), a stop during the
// capture, the shutdown that ends the waits early and stops the axis, the
// refused start, and the test's wait under the long-job rule: a dead link,
// the limit ahead, a capture that stopped counting (with and without an
// error code), each ending the test with every axis stopped and the reason
// in the log, and the same test running again once the controller is back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/status_bits.h"
#include "movaris/sim/clock.h"
#include "movaris/sim/fault.h"
#include "movaris/sim/model.h"
#include "ramp_fixture.h"
#include "tunewright/error_poll.h"
#include "tunewright/job_watch.h"
#include "tunewright/link_recovery.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;
using movaris::sim::Model;
namespace proto = movaris::protocol;
using movaris::testing::Outage;
using namespace std::chrono_literals;

// Codes as they arrive at super_command; the watched controller matches on them to intercept the
// start, progress and capture-read replies.
constexpr int kStartCode = proto::pass_through_code(proto::CMD_TEST_TRAJECTORY);
constexpr int kProgressCode = proto::pass_through_code(proto::CMD_TEST_PROGRESS);
constexpr int kReadCaptureCode = proto::pass_through_code(proto::CMD_READ_CAPTURE);

// The library, with the calls the tests look at recorded, a gate that can
// hold the first capture read, and a start reply that can be rewritten.
class WatchedController : public ForwardingController {
 public:
  using ForwardingController::ForwardingController;
  // Forwards each call, then may rewrite the reply. With claimed_count set, a successful start
  // reply gets claimed_decimation and claimed_count as little-endian u32 at bytes 0 and 4, so the
  // monitor sees the count the test chose.
  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    // A capture read is held here while the gate is closed, before the library call goes out.
    if (code == kReadCaptureCode) hold_read();
    const int result = ForwardingController::super_command(code, in_len, out_len, in, out);
    if (result == 0 && code == kStartCode && claimed_count) {
      proto::put_u32_le(static_cast<std::uint32_t>(claimed_decimation), out);
      proto::put_u32_le(static_cast<std::uint32_t>(claimed_count), out + 4);
    }
    // The capture reports complete with as many samples as the start claimed.
    if (result == 0 && code == kProgressCode && claimed_count && out[0] == 0)
      proto::put_u32_le(static_cast<std::uint32_t>(claimed_count), out + 1);
    // Every progress read is counted. With stuck_count at 0 or more, byte 0 becomes 1 and the
    // count is frozen, overriding the completion written just above.
    if (code == kProgressCode) {
      progress_reads.fetch_add(1);
      // A capture that stopped counting.
      if (result == 0 && stuck_count >= 0) {
        out[0] = 1;
        proto::put_u32_le(static_cast<std::uint32_t>(stuck_count.load()), out + 1);
      }
    }
    return result;
  }
  // Counts the single moves, which the tests read as the move back after a test.
  int single_move_to(int axis, double speed, double target) override {
    moves_back.fetch_add(1);
    return ForwardingController::single_move_to(axis, speed, target);
  }
  // Records each stop under the mutex. The first one also stamps the controller clock's time, when
  // a clock was given, so a test can measure how long the monitor took to stop.
  int stop(int axis, int mode) override {
    {
      const std::lock_guard lock(mutex_);
      if (stops.empty() && clock != nullptr) first_stop_at_ = clock->now();
      stops.emplace_back(axis, mode);
    }
    return ForwardingController::stop(axis, mode);
  }

  void close_gate() { gate_closed_ = true; }
  // The flag is cleared under the mutex before notify_all, so a reader in hold_read cannot miss
  // the change between its check and its wait.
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
  // When the first stop went out, in controller time. Read after the test
  // ended, the clock would also count the idle monitor's polls since.
  movaris::sim::SimTime first_stop_at() {
    const std::lock_guard lock(mutex_);
    return first_stop_at_;
  }

  const movaris::sim::SimClock* clock = nullptr;
  int claimed_decimation = 0;
  int claimed_count = 0;
  std::atomic<int> stuck_count{-1};
  std::atomic<int> progress_reads{0};
  std::atomic<int> moves_back{0};

 private:
  void hold_read() {
    std::unique_lock lock(mutex_);
    // Set only when the gate is closed on entry, which tells the test that a read is parked here.
    read_waiting_ = gate_closed_.load();
    gate_.wait(lock, [this] { return !gate_closed_; });
    read_waiting_ = false;
  }

  std::mutex mutex_;
  std::condition_variable gate_;
  std::atomic<bool> gate_closed_{false};
  std::atomic<bool> read_waiting_{false};
  std::vector<std::pair<int, int>> stops;
  // -1 until the first stop is seen.
  movaris::sim::SimTime first_stop_at_{-1};
};

class RampRun : public RampTest {
 protected:
  // The gate is opened before the monitor is destroyed, so a worker held in hold_read can finish
  // instead of holding up the monitor's teardown.
  void TearDown() override {
    watched.open_gate();
    monitor.reset();
    RampTest::TearDown();
  }
  RampMonitor& make_monitor(Clock& clock) {
    // The clock is set before the monitor exists, so first_stop_at has a time source from the very
    // first stop.
    watched.clock = &sim().clock();
    monitor = std::make_unique<RampMonitor>(watched, clock, view, "PID");
    monitor->set_selection({0, 0, 1, "10", "0"});
    monitor->start_monitor();
    return *monitor;
  }
  RampMonitor& make_monitor() { return make_monitor(test_clock()); }
  static RampInput ramp_input() { return {10.0f, 5.0f, 30.0f}; }
  // Every axis stopped decelerating, then the test's axis at once.
  static std::vector<std::pair<int, int>> stops_of_an_ended_test() { return {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}}; }
  // The last line of the log.
  std::string last_log_line() {
    // Drops one trailing CRLF, then returns what follows the last CRLF; a one-line log is returned
    // whole.
    std::string log = monitor->test_log();
    if (log.ends_with("\r\n")) log.resize(log.size() - 2);
    const auto from = log.rfind("\r\n");
    return from == std::string::npos ? log : log.substr(from + 2);
  }

  WatchedController watched{library_controller()};
  RecordingView view;
  std::unique_ptr<RampMonitor> monitor;
};

// A claimed count of 3000 is clamped to 2750. At decimation 4 the step is 0.25 ms, so the last
// sample lies at 2749 × 0.25 = 687.25 ms.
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
  // Two channels of 184 blocks each. Payload byte 1 is the channel (0 for the first 184 reads, 1
  // after), and bytes 2 to 5 hold the start offset in steps of 15. So block 183 starts at 2745,
  // and 184 × 15 = 2760 covers 2750.
  const auto reads = frames("CMD_READ_CAPTURE");
  ASSERT_EQ(reads.size(), 2u * 184);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].payload[1], i < 184 ? 0 : 1) << i;
    EXPECT_EQ(proto::get_u32_le(&reads[i].payload[2]), 15 * (i % 184)) << i;
  }
  const std::string log = ramp.test_log();
  EXPECT_EQ(log.rfind(completed_log_head(), 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 5), "ms.\r\n");
  // A test that ran to its end moves X back once.
  EXPECT_EQ(watched.moves_back.load(), 1);
}

// The closed gate holds the first capture read, so the stop lands while the monitor is reading.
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

  // Once released, the read completes and plots. The move back is skipped, and a new start is
  // accepted.
  watched.open_gate();
  ASSERT_TRUE(wait_until([&] { return !ramp.busy(); }));
  EXPECT_EQ(view.plots().size(), 1u) << "a read that began still ends in a plot";
  EXPECT_EQ(watched.moves_back.load(), 0) << "the engineer stopped the test: the axis stays";
  EXPECT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
}

// Stopped right after the start, before any capture read: only X is stopped, first decelerating,
// then at once.
TEST_F(RampRun, AStopDuringTheCaptureEndsTheTestUnread) {
  RampMonitor& ramp = make_monitor();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  ramp.stop();
  EXPECT_EQ(watched.stop_calls(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
  // Well past the test's 5.35 s and two of the monitor's cycles.
  const auto until = sim().clock().now() + std::chrono::seconds(10);
  // Runs until the virtual clock passes the mark. By then no read or move back may have happened,
  // and the log keeps only its first line.
  ASSERT_TRUE(wait_until([&] { return sim().clock().now() > until; }));
  EXPECT_TRUE(frames("CMD_READ_CAPTURE").empty());
  EXPECT_EQ(watched.moves_back.load(), 0);
  EXPECT_EQ(ramp.test_log(), "启动ramp测试成功……\r\n");
}

// shutdown must return within 1 s, less than the monitor's two-second wait, and stop X the same
// way a stop does.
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

// Shutting down an idle monitor sends no stop.
TEST_F(RampRun, ShutdownWhileIdleLeavesTheAxesAlone) {
  make_monitor().shutdown();
  EXPECT_TRUE(watched.stop_calls().empty());
}

// The simulator fails the start once with result byte 5. The notice carries the code in its text,
// the caption given to the monitor and the error icon, and nothing reaches the log view.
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

// With 1.0 as the last value instead of 30, the start is refused before any frame goes out: the
// journal, cleared first, stays empty.
TEST_F(RampRun, AShortMoveIsRefusedBeforeAnythingIsSent) {
  RampMonitor& ramp = make_monitor();
  sim().clear_journal();
  const RampStartOutcome outcome = ramp.start({5.0f, 5.0f, 1.0f});
  EXPECT_EQ(outcome.end, RampStartEnd::refused);
  ASSERT_TRUE(outcome.notice);
  EXPECT_NE(outcome.notice->text.find("5.000"), std::string::npos) << outcome.notice->text;
  EXPECT_TRUE(sent().empty());
}

// The sentence of a job's end up to its first place.
std::string sentence(std::string_view key) {
  const std::string text = lookup_text("Job end", key);
  return text.substr(0, text.find('%'));
}

class RampOutage : public RampRun, public ::testing::WithParamInterface<Outage> {
 protected:
  void take_controller_away() { SimulatorTest::take_controller_away(GetParam()); }
  void bring_controller_back() {
    SimulatorTest::bring_controller_back(GetParam());
    // What the main window's recovery does.
    ASSERT_EQ(reinitialise(library_controller()), 0);
  }
};

// The link goes away only after a progress read has been seen, so the outage falls inside the
// capture.
TEST_P(RampOutage, ADeadLinkEndsTheTestAndTheSameTestRunsOnceTheControllerIsBack) {
  RampMonitor& ramp = make_monitor();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  ASSERT_TRUE(wait_until([&] { return watched.progress_reads.load() > 0; })) << "the capture runs";
  take_controller_away();

  // Once it ended the test, the monitor asks the dead link nothing more.
  ASSERT_TRUE(wait_until([&] { return !ramp.busy(); }, 20s)) << ramp.test_log();
  EXPECT_FALSE(ramp.running());
  const std::string line = last_log_line();
  EXPECT_EQ(line.rfind(sentence("Link lost unsent"), 0), 0u) << line;
  EXPECT_TRUE(view.plots().empty()) << "no curve of a capture that was not read";
  EXPECT_EQ(watched.stop_calls(), stops_of_an_ended_test());
  EXPECT_EQ(watched.moves_back.load(), 0);
  // The progress-read count is taken after the test ended; after 10 more virtual seconds it must
  // be unchanged.
  const int reads = watched.progress_reads.load();
  const auto later = sim().clock().now() + 10s;
  ASSERT_TRUE(wait_until([&] { return sim().clock().now() > later; }));
  EXPECT_EQ(watched.progress_reads.load(), reads) << "no endless retry of the progress read";

  // With the link back, the same start runs to a plot and one move back, as in a healthy run.
  bring_controller_back();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  ASSERT_TRUE(wait_until([&] { return view.plots().size() == 1 && !ramp.busy(); })) << ramp.test_log();
  EXPECT_EQ(ramp.test_log().rfind(completed_log_head(), 0), 0u) << ramp.test_log();
  EXPECT_EQ(watched.moves_back.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Outages, RampOutage, ::testing::Values(Outage::silence, Outage::kill),
                         [](const auto& param_info) {
                           return param_info.param == Outage::silence ? "Silence" : "Kill";
                         });

// A limit bit scripted on X, and whether it must end the test.
struct LimitCase {
  const char* name;
  std::uint16_t bits;  // on X during the test, which runs towards +30 mm
  bool ends;
};

class RampLimit : public RampRun, public ::testing::WithParamInterface<LimitCase> {};

// The bits are set after the start and cleared once the monitor is idle. The positive limit ends
// the test with no plot and the ended-test stops; the negative one lets the test plot with no
// stop.
TEST_P(RampLimit, OnlyTheLimitAheadEndsTheTest) {
  RampMonitor& ramp = make_monitor();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = GetParam().bits; });
  ASSERT_TRUE(wait_until([&] { return !ramp.busy(); })) << ramp.test_log();
  sim().with_model([](Model& m) { m.axes[0].scripted_bits = 0; });
  if (GetParam().ends) {
    EXPECT_EQ(last_log_line(), fill_in(lookup_text("Job end", "Unexpected limit"), {"X"}));
    EXPECT_TRUE(view.plots().empty());
    EXPECT_EQ(watched.stop_calls(), stops_of_an_ended_test());
  } else {
    EXPECT_EQ(view.plots().size(), 1u) << "the test ran to its end";
    EXPECT_TRUE(watched.stop_calls().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RampLimit,
                         ::testing::Values(LimitCase{"PositiveAhead", proto::axis_status::kPositiveLimit, true},
                                           LimitCase{"NegativeBehind", proto::axis_status::kNegativeLimit, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The capture is frozen at 100 samples. The first stop must come no earlier than job_bound(30, 10)
// = 11 s after the start, and less than 3 s past it.
TEST_F(RampRun, ACaptureThatStopsCountingEndsWithinTheTestsBound) {
  watched.stuck_count = 100;
  RampMonitor& ramp = make_monitor();
  const auto started = sim().clock().now();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  ASSERT_TRUE(wait_until([&] { return !ramp.busy(); })) << ramp.test_log();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(watched.first_stop_at() - started);
  // 30 mm at 10 mm/s: twice 3 s and the margin, seen at a two-second cycle.
  const auto bound = job_bound(30.0, 10.0);
  EXPECT_EQ(bound, 11s);
  EXPECT_GE(took, bound);
  EXPECT_LT(took, bound + 3s);
  EXPECT_EQ(last_log_line(), fill_in(lookup_text("Job end", "No progress"), {"X", "11"}));
  EXPECT_TRUE(frames("CMD_READ_CAPTURE").empty());
  EXPECT_EQ(watched.stop_calls(), stops_of_an_ended_test());
  EXPECT_FALSE(frames("CMD_READ_STATUS").empty()) << "a capture that stalls makes the monitor ask why";
}

// Raising error 21 after the start ends the stall well inside the 11 s bound: the first stop is
// out within 5 s, and the log quotes error_text(21).
TEST_F(RampRun, AnErrorCodeEndsAStalledCaptureAtOnce) {
  watched.stuck_count = 100;
  RampMonitor& ramp = make_monitor();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  sim().with_model([](Model& m) { m.raise_error(21); });
  const auto started = sim().clock().now();
  ASSERT_TRUE(wait_until([&] { return !ramp.busy(); })) << ramp.test_log();
  EXPECT_LT(watched.first_stop_at() - started, 5s) << "the second cycle sees the stall";
  EXPECT_EQ(last_log_line(), fill_in(lookup_text("Job end", "Controller error"), {error_text(21)}));
  EXPECT_EQ(watched.stop_calls(), stops_of_an_ended_test());
}

// A healthy run sends no status or last-error read and no stop, so the stall and error checks only
// run when a capture stops counting.
TEST_F(RampRun, AHealthyTestAsksForNoStatusBeyondItsOwn) {
  RampMonitor& ramp = make_monitor();
  ASSERT_EQ(ramp.start(ramp_input()).end, RampStartEnd::started);
  ASSERT_TRUE(wait_until([&] { return view.plots().size() == 1 && !ramp.busy(); }));
  EXPECT_TRUE(frames("CMD_READ_STATUS").empty());
  EXPECT_TRUE(frames("CMD_READ_LAST_ERROR").empty());
  EXPECT_TRUE(watched.stop_calls().empty());
}

}  // namespace
}  // namespace tunewright::testing
