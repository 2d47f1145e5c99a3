/*
 * Runs the ramp test for the PID page. start, on the page's thread, checks the profile, claims the
 * axis, sends the test, then arms the long-job watch under the mutex. The worker loop in monitor
 * and run_cycle polls a running test every kRampCycle: status, following error, watch, then
 * progress. When the capture is full it reads both channels, plots them and moves the axis back to
 * the start text's position. test_number_ lets a late cycle tell that its test was stopped or
 * replaced. reading_ keeps busy() true through the read, the move back and an early end, and the
 * claim is released only once neither flag is set.
 */
#include "tunewright/tuning/ramp_monitor.h"

#include <array>
#include <utility>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// Pause after a cycle that did something, before the loop checks running() again.
constexpr std::chrono::milliseconds kAfterCycle{50};
constexpr const char* kAxisLetters = "XYZU";

constexpr const char* kStartedLine = "启动ramp测试成功……\r\n";
constexpr const char* kReadingLine = "正在读取测试数据，请稍候……\r\n";
constexpr const char* kBlueLine = "开始读取蓝线观测对象的采集数据……";
constexpr const char* kRedLine = "开始读取红线观测对象的采集数据……";
constexpr const char* kReadLine = "\r\n采集数据读取成功……\r\n";
constexpr const char* kFollowErrorText =
    "跟随误差超差,请检查:\r\n1.电机是否上电/报警?\r\n2.光学尺计数方向/电机运动方向是否已正确设置?\r\n3."
    "跟随误差设置是否过小?";

// axis & 3 keeps the index within the four letters, so axis 5 is announced as Y.
std::string running_line(int axis) { return join(std::string(1, kAxisLetters[axis & 3]), "轴正在进行ramp测试……\r\n"); }

}  // namespace

RampMonitor::RampMonitor(Controller& controller, Clock& clock, RampView& view, std::string caption)
    : controller_(controller), clock_(clock), view_(view), caption_(std::move(caption)) {}

RampMonitor::~RampMonitor() { shutdown(); }

// Called on the page's thread; does nothing after shutdown, so a worker is never started on a
// monitor that is going.
void RampMonitor::start_monitor() {
  if (monitor_started_ || shut_down_) return;
  monitor_started_ = true;
  worker_.start([this](std::stop_token stop) { monitor(stop); });
}

// running_ is cleared before the join so the worker ends no test on its own after this point.
// reading_ stays set until after the join because the worker may still be in the middle of a read.
void RampMonitor::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  bool testing = false;
  int axis = 0;
  {
    const std::lock_guard lock(mutex_);
    // Snapshot taken under the lock, because the worker may change both flags until it has been
    // joined.
    testing = running_ || reading_;
    axis = test_axis_;
    running_ = false;
  }
  worker_.request_stop();
  worker_.join();
  // Nothing would stop the axis once the page has gone.
  if (testing) stop_axis(axis);
  // Once the worker has been joined nothing else touches the state, so the claim can be settled
  // here.
  const std::lock_guard lock(mutex_);
  reading_ = false;
  settle_claim();
}

void RampMonitor::set_selection(const RampSelection& selection) {
  const std::lock_guard lock(mutex_);
  selection_ = selection;
}

RampSelection RampMonitor::selection() const {
  const std::lock_guard lock(mutex_);
  return selection_;
}

bool RampMonitor::running() const {
  const std::lock_guard lock(mutex_);
  return running_;
}

bool RampMonitor::busy() const {
  const std::lock_guard lock(mutex_);
  return running_ || reading_;
}

int RampMonitor::decimation() const {
  const std::lock_guard lock(mutex_);
  return decimation_;
}

int RampMonitor::sample_count() const {
  const std::lock_guard lock(mutex_);
  return sample_count_;
}

std::string RampMonitor::test_log() const {
  const std::lock_guard lock(mutex_);
  return test_log_;
}

// Steps in order: busy check, profile plan, axis claim, status clear, send. A refusal at the plan
// or the claim returns before anything is sent to the controller.
RampStartOutcome RampMonitor::start(const RampInput& input) {
  RampSelection chosen;
  {
    const std::lock_guard lock(mutex_);
    // A new test waits until the last capture has been read.
    if (running_ || reading_) return {RampStartEnd::busy, std::nullopt};
    // A copy is taken, so later selection changes do not affect this test's channels or axis.
    chosen = selection_;
  }
  const RampPlan plan = ramp_time_points(input.speed, input.acceleration, input.target, caption_);
  if (!plan.times) return {RampStartEnd::refused, plan.refusal};
  const int a = chosen.axis;
  // The claim covers only this axis's bit; another job holding it gives the notice naming that
  // job.
  ClaimOutcome claimed = axis_claims().claim(MotionJob::ramp_test, axis_bit(a));
  if (!claimed.granted())
    return {RampStartEnd::refused, Notice{claim_refusal_text(*claimed.refused), caption_, NoticeIcon::error}};
  controller_.clear_status(a);
  // The capture channels follow the quantities chosen at start time.
  const RampRequest request{a,
                            capture_channel(chosen.blue_quantity, a),
                            capture_channel(chosen.red_quantity, a),
                            input.speed,
                            input.target,
                            *plan.times};
  const RampStart reply = ramp_start(controller_, request);
  if (reply.result != 0)
    return {RampStartEnd::failed,
            Notice{join("测试命令发送失败，错误码为", format_int(reply.result), "！"), caption_, NoticeIcon::error}};
  std::string log;
  {
    const std::lock_guard lock(mutex_);
    decimation_ = reply.decimation;
    sample_count_ = reply.sample_count;
    test_axis_ = a;
    test_speed_ = input.speed;
    stopped_by_user_ = false;
    // A new number makes cycles and end_test calls that belong to an older test see a mismatch and
    // leave this one alone.
    ++test_number_;
    running_ = true;
    claim_ = std::move(claimed.claim);
    // The test moves |x| from the start position 0 at v.
    watch_.release_all();
    // The watch bound comes from the target and speed and starts counting at this tick; the
    // direction runs from 0 toward the target.
    watch_.watch(a, travel_direction(0.0, input.target), job_bound(input.target, input.speed), clock_.tick_count());
    // -1 ensures that the first progress reading is not taken as a stall.
    last_captured_ = -1;
    // The log starts afresh for each test.
    test_log_ = kStartedLine;
    log = test_log_;
  }
  // The view is called outside the lock, like every show_log here.
  view_.show_log(log);
  return {RampStartEnd::started, std::nullopt};
}

// Also works while idle. stopped_by_user_ makes a read already under way skip the move back, and
// the claim is kept while reading_ is still set.
void RampMonitor::stop() {
  int axis = 0;
  {
    const std::lock_guard lock(mutex_);
    running_ = false;
    stopped_by_user_ = true;
    watch_.release_all();
    settle_claim();
    axis = selection_.axis;
  }
  stop_axis(axis);
}

// Decelerating stop, a fixed 100 ms pause that the worker's stop token cannot cut short, then an
// immediate stop.
void RampMonitor::stop_axis(int axis) {
  controller_.stop(axis, proto::stop_mode::kDecelerate);
  clock_.sleep_for(kRampStopPause);
  controller_.stop(axis, proto::stop_mode::kImmediately);
}

// Callers hold mutex_; the claim ends only when neither a test nor a read is under way.
void RampMonitor::settle_claim() {
  if (!running_ && !reading_) claim_.release();
}

// The log is copied under the lock and shown outside it, so the view never runs while mutex_ is
// held.
void RampMonitor::append_log(const std::string& text) {
  std::string log;
  {
    const std::lock_guard lock(mutex_);
    test_log_ += text;
    log = test_log_;
  }
  view_.show_log(log);
}

// The suffix is shown but never stored, so each new progress percent replaces the last instead of
// piling up in the log.
void RampMonitor::show_log_with(const std::string& suffix) { view_.show_log(test_log() + suffix); }

// While idle it polls every kRampIdlePoll; it returns when a stop is requested during a wait or
// when a cycle asks to end.
void RampMonitor::monitor(std::stop_token stop) {
  while (!stop.stop_requested()) {
    if (!running()) {
      if (!sleep_until_stopped(clock_, stop, kRampIdlePoll)) return;
      continue;
    }
    if (!run_cycle(stop)) return;
  }
}

bool RampMonitor::run_cycle(std::stop_token stop) {
  // The wait comes first, so the first check of a test happens one kRampCycle after start.
  if (!sleep_until_stopped(clock_, stop, kRampCycle)) return false;
  std::uint64_t test = 0;
  int a = 0;
  bool announce = false;
  {
    const std::lock_guard lock(mutex_);
    // A stop during the wait ends the test here.
    if (!running_) return true;
    test = test_number_;
    a = test_axis_;
  }
  // One status word per axis, indexed by the test's axis.
  std::array<int, 4> status{};
  if (const int result = controller_.get_axis_status(status.data()); result != 0) {
    // Nothing reaches the controller: the test cannot end by itself. A
    // passing fault tells nothing this cycle; the bound ends a lasting one.
    const JobEnd end = failed_read(controller_, result, "movaris_get_axis_status");
    if (end.reason == JobEndReason::link_failed) return end_test(stop, test, a, end);
    return end_if_out_of_time(stop, test, a);
  }
  // A following error replaces the whole log text with the warning and stops only the test's axis.
  // Its pauses end early on a stop request, and the final wait's result decides whether the worker
  // goes on.
  if ((status[static_cast<std::size_t>(a)] & proto::axis_status::kFollowingError) != 0) {
    // The warning stands in the log edit until the next log line.
    view_.show_log(kFollowErrorText);
    {
      const std::lock_guard lock(mutex_);
      // Cleared only if no newer test has started since this cycle took its number.
      if (test_number_ == test) running_ = false;
      settle_claim();
    }
    controller_.stop(a, proto::stop_mode::kDecelerate);
    sleep_until_stopped(clock_, stop, kRampStopPause);
    controller_.stop(a, proto::stop_mode::kImmediately);
    return sleep_until_stopped(clock_, stop, kAfterCycle);
  }
  // With the status words, the watch checks the limit toward the target and the time bound.
  if (const auto end = watch_check(status, std::nullopt)) return end_test(stop, test, a, *end);
  {
    const std::lock_guard lock(mutex_);
    // The running line is added on the first healthy cycle of each test and never again for that
    // test.
    announce = announced_test_ != test;
    announced_test_ = test;
  }
  if (announce) append_log(running_line(a));

  const RampProgress progress = ramp_progress(controller_);
  // A progress failure that keeps the link leaves captured empty, so the cycle just waits for the
  // next one.
  if (progress.result != 0) {
    if (const JobEnd end = failed_read(controller_, progress.result, "CMD_TEST_PROGRESS");
        end.reason == JobEndReason::link_failed)
      return end_test(stop, test, a, end);
  }
  // The test is done only when the count reaches the start reply's sample count; for example, 2500
  // captured of 4000 waits another cycle.
  if (!progress.captured || *progress.captured < sample_count()) {
    // A capture that stopped counting: the controller may say why (only
    // then is its status read, so a healthy test costs no frame more).
    if (progress.captured && stalled(*progress.captured)) {
      if (const auto code = pending_error()) {
        if (const auto end = watch_check(status, code)) return end_test(stop, test, a, *end);
      }
    }
    return sleep_until_stopped(clock_, stop, kAfterCycle);
  }

  {
    // Rechecks for a stop during the progress poll. Setting reading_ keeps start refused until the
    // read and the move back are over.
    const std::lock_guard lock(mutex_);
    if (!running_ || test_number_ != test) return true;
    reading_ = true;
  }
  append_log(kReadingLine);
  const auto started = clock_.tick_count();
  const int result = read_and_plot(a);
  // Covers the reading, conversion and plotting; the elapsed count is printed as ms.
  const auto took = clock_.tick_count() - started;
  // A failed read is logged, and the finish line still follows it.
  if (result != 0) append_log(join("读采集数据失败了，错误码为", format_int(result), "！！！\r\n"));
  append_log(join("测试完毕，数据采集显示总时长为", format_int(took.count()), "ms.\r\n"));

  bool move_back = false;
  RampSelection now;
  float test_speed = 0.0f;
  {
    const std::lock_guard lock(mutex_);
    // After the engineer's Stop or when the page goes, the axis stays where it stopped.
    move_back = !stopped_by_user_ && !stop.stop_requested();
    if (test_number_ == test) {
      running_ = false;
      watch_.release_all();
    }
    now = selection_;
    test_speed = test_speed_;
  }
  if (move_back) {
    // A speed text changed into no number meanwhile: back at the test's speed, never at 0.
    const double speed = parse_double(now.speed_text).value_or(test_speed);
    controller_.single_move_to(a, speed, leading_double(now.start_text));
  }
  {
    // Cleared only after the move back has been sent, so busy() covers it.
    const std::lock_guard lock(mutex_);
    reading_ = false;
    settle_claim();
  }
  return sleep_until_stopped(clock_, stop, kAfterCycle);
}

// The watch is only used under the lock, because start and stop reset it from the page's thread.
std::optional<JobEnd> RampMonitor::watch_check(const std::array<int, 4>& status, std::optional<int> error_code) {
  const std::lock_guard lock(mutex_);
  return watch_.check(status, error_code, clock_.tick_count());
}

bool RampMonitor::end_if_out_of_time(std::stop_token stop, std::uint64_t test, int a) {
  // Only the bound counts: the status words of a failed read say nothing.
  if (const auto end = watch_check({}, std::nullopt)) return end_test(stop, test, a, *end);
  return sleep_until_stopped(clock_, stop, kAfterCycle);
}

// Records the count each call; true when it equals the previous cycle's count, so 1200 then 1200
// is a stall.
bool RampMonitor::stalled(std::int32_t captured) {
  const std::lock_guard lock(mutex_);
  const bool same = captured == last_captured_;
  last_captured_ = captured;
  return same;
}

// Any failed query, or a clear error flag, gives nothing, so a fault in this check can never end
// the test.
std::optional<int> RampMonitor::pending_error() {
  int flags = 0;
  if (controller_.get_motion_status(&flags) != 0 ||
      (static_cast<std::uint32_t>(flags) & proto::motion_flags::kErrorPending) == 0)
    return std::nullopt;
  int code = 0;
  if (controller_.get_last_err(&code) != 0) return std::nullopt;
  return code;
}

// reading_ is set so busy() stays true until every axis is stopped and the reason is logged.
// stop_job_axes reports whether each stop was answered, and job_end_text uses that for the log
// line.
bool RampMonitor::end_test(std::stop_token stop, std::uint64_t test, int a, const JobEnd& end) {
  {
    const std::lock_guard lock(mutex_);
    // The engineer's Stop (or a later test) came first.
    if (!running_ || test_number_ != test) return true;
    running_ = false;
    // Busy until the axes are stopped and the log says why.
    reading_ = true;
    watch_.release_all();
  }
  // The test's own stop after every axis's: decelerate, then at once.
  const bool stopped = stop_job_axes(controller_);
  sleep_until_stopped(clock_, stop, kRampStopPause);
  controller_.stop(a, proto::stop_mode::kImmediately);
  append_log(job_end_text(end, stopped) + "\r\n");
  {
    const std::lock_guard lock(mutex_);
    reading_ = false;
    settle_claim();
  }
  return sleep_until_stopped(clock_, stop, kAfterCycle);
}

// Blue is channel 0 and red is channel 1, read in that order; the first failing read returns its
// result and nothing is plotted. During each read the block progress shows after the log without
// being stored in it.
int RampMonitor::read_and_plot(int a) {
  const int n = sample_count();
  std::vector<std::int32_t> blue_raw, red_raw;
  const auto progress = [this](int block, int blocks) { show_log_with(capture_percent(block, blocks)); };
  append_log(kBlueLine);
  if (const int result = read_capture(controller_, 0, n, blue_raw, progress); result != 0) return result;
  append_log(kReadLine);
  append_log(kRedLine);
  if (const int result = read_capture(controller_, 1, n, red_raw, progress); result != 0) return result;
  append_log(kReadLine);

  // The quantities chosen now, the resolution read once per conversion.
  const RampSelection now = selection();
  const int resolution_param = proto::axis_param(a, proto::axis_offset::kResolution);
  RampCurves curves;
  // A resolution not read would draw the actual speed as a flat zero.
  const Read<float> blue_resolution = read_param_f32(controller_, resolution_param);
  if (!blue_resolution) return blue_resolution.result;
  curves.blue = convert_capture(now.blue_quantity, blue_raw, *blue_resolution);
  const Read<float> red_resolution = read_param_f32(controller_, resolution_param);
  if (!red_resolution) return red_resolution.result;
  curves.red = convert_capture(now.red_quantity, red_raw, *red_resolution);
  // The sample period comes from the decimation in the start reply.
  curves.dt_ms = sample_period_ms(decimation());
  view_.plot(std::move(curves));
  return 0;
}

}  // namespace tunewright
