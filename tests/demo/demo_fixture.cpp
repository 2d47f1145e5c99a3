/*
 * Test fixtures for the function demo. RecordingController appends each motion command to `calls`
 * before anything else; entries in `fail` return their stored result instead of forwarding. `busy`
 * bits hide motion-complete from status reads. DemoTest installs the recorder as
 * `theApp.controller` and reopens "data.txt" as `g_demo_log_stream` on every SetUp, and resets the
 * connection globals in TearDown. DemoEngineTest builds the poll, log and runner over the recorder
 * and steps them on the simulator's clock with `tick()`. DemoWindowTest opens Cdemo windows and
 * saves screenshots of them.
 */
#include "demo_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include "movaris/sim/parameters.h"
#include "tunewright/demo/burn_in.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {

// Keeps the recorded order, so `named(x)[0]` is the first such call and `[1]` the second.
std::vector<MotionCall> RecordingController::named(const std::string& name) const {
  std::vector<MotionCall> found;
  for (const MotionCall& call : calls)
    if (call.name == name) found.push_back(call);
  return found;
}

// The key is (export name, axis). Motion calls use their axis; reads and the XY/XYZ moves use -1.
std::optional<int> RecordingController::failure(const std::string& name, int axis) const {
  const auto found = fail.find({name, axis});
  if (found == fail.end()) return std::nullopt;
  return found->second;
}

int RecordingController::go_home(int axis, double speed) {
  calls.push_back({"go_home", axis, speed, {}});
  return ForwardingController::go_home(axis, speed);
}

// The call is recorded before the failure check, so a refused move still appears in `calls` even
// though it never reaches the library.
int RecordingController::single_move_to(int axis, double speed, double target) {
  calls.push_back({"single_move_to", axis, speed, {target}});
  if (const auto result = failure("single_move_to", axis)) return *result;
  return ForwardingController::single_move_to(axis, speed, target);
}

// A coordinated move has no single axis, so -1 is stored and both targets are kept in order.
int RecordingController::XY_move_to(double speed, const double target[2]) {
  calls.push_back({"XY_move_to", -1, speed, {target[0], target[1]}});
  return ForwardingController::XY_move_to(speed, target);
}

int RecordingController::XYZ_move_to(double speed, const double target[3]) {
  calls.push_back({"XYZ_move_to", -1, speed, {target[0], target[1], target[2]}});
  return ForwardingController::XYZ_move_to(speed, target);
}

int RecordingController::jog_start(int axis, double max_speed) {
  calls.push_back({"jog_start", axis, max_speed, {}});
  return ForwardingController::jog_start(axis, max_speed);
}

int RecordingController::change_speed(int axis, double speed) {
  calls.push_back({"change_speed", axis, speed, {}});
  return ForwardingController::change_speed(axis, speed);
}

// The stop mode goes in the speed slot as a double, which is why tests read `stops[i].speed` as
// the mode.
int RecordingController::stop(int axis, int mode) {
  calls.push_back({"stop", axis, static_cast<double>(mode), {}});
  if (const auto result = failure("stop", axis)) return *result;
  return ForwardingController::stop(axis, mode);
}

// The library is read first and then the motion-complete bit is cleared for each axis whose bit is
// set in `busy`. For example, busy = 0b0101 leaves axes 0 and 2 never complete. A failure returns
// before the read, so `status` is left as the caller passed it.
int RecordingController::get_axis_status(int status[4]) {
  if (const auto result = failure("movaris_get_axis_status", -1)) return *result;
  const int result = ForwardingController::get_axis_status(status);
  for (int axis = 0; axis < 4; ++axis)
    if ((busy & (1u << axis)) != 0) status[axis] &= ~movaris::sim::axis_status::kMotionComplete;
  return result;
}

int RecordingController::get_scale(double* x, double* y, double* z) {
  if (const auto result = failure("movaris_get_scale", -1)) {
    // As the library leaves them after a failed read.
    *x = *y = *z = 0.0;
    return *result;
  }
  return ForwardingController::get_scale(x, y, z);
}

int RecordingController::get_all_scale(double position[4]) {
  if (const auto result = failure("movaris_get_all_scale", -1)) return *result;
  return ForwardingController::get_all_scale(position);
}

int RecordingController::get_pulse_count(int count[4]) {
  if (const auto result = failure("movaris_get_pulse_count", -1)) return *result;
  return ForwardingController::get_pulse_count(count);
}

int RecordingController::get_motion_status(int* flags) {
  if (const auto result = failure("movaris_get_motion_status", -1)) return *result;
  return ForwardingController::get_motion_status(flags);
}

// The base SetUp runs first, then the controller is swapped. The log is opened truncated and
// binary, so `data_lines` sees the "\r\n" ends exactly as written.
void DemoTest::SetUp() {
  TunewrightTest::SetUp();
  theApp.controller = &recorder;
  g_demo_log_stream.open(dir / "data.txt", std::ios::out | std::ios::trunc | std::ios::binary);
  texts = DemoTexts::load();
}

// Windows are closed and their deferred deletes delivered before the stream closes and the globals
// reset. Without this, a window destroyed later could still write to the log or read
// `g_connected`.
void DemoTest::TearDown() {
  theApp.close_tool_windows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  g_demo_log_stream.close();
  g_connected = 0;
  g_function_describe = {};
  TunewrightTest::TearDown();
}

// `g_connected` is set only after the library connects, and the function configuration is then
// read through the library controller, bypassing the recorder.
void DemoTest::connect() {
  connect_library();
  g_connected = 1;
  library_controller().get_function_describe(g_function_describe.data());
}

// The float's bit pattern is stored raw in the working parameters. The int variant casts instead,
// so -1 becomes 0xFFFFFFFF.
void DemoTest::set_param(int number, float value) {
  sim().with_model([&](movaris::sim::Model& m) { m.parameters.working()[number] = movaris::sim::float_bits(value); });
}

void DemoTest::set_param_int(int number, std::int32_t value) {
  sim().with_model([&](movaris::sim::Model& m) { m.parameters.working()[number] = static_cast<std::uint32_t>(value); });
}

// True only when all three of axes 0–2 report motion complete. Axis 3 is not checked.
bool DemoTest::xyz_at_rest() {
  return sim().with_model([](movaris::sim::Model& m) {
    for (int axis = 0; axis < 3; ++axis)
      if ((m.axis_status(axis) & movaris::sim::axis_status::kMotionComplete) == 0) return false;
    return true;
  });
}

bool DemoTest::jogging(int axis) {
  return sim().with_model(
      [axis](movaris::sim::Model& m) { return m.axes[axis].activity() == movaris::sim::Activity::jog; });
}

// The axis is placed at its true position plus mm, so repeated calls add up.
void DemoTest::shift(int axis, double mm) {
  sim().with_model([&](movaris::sim::Model& m) { m.place(axis, m.true_position(axis) + mm); });
}

// The flush is needed so buffered log writes reach the file before it is read back.
std::string DemoTest::data_text() const {
  g_demo_log_stream.flush();
  return read_bytes(dir / "data.txt");
}

// Splits on "\r\n" only, so a lone "\n" stays inside a line. "a\r\nb" gives {"a","b"}; "a\r\n"
// gives {"a"}, because `from` reaches the size and the loop ends; empty text gives {}.
std::vector<std::string> DemoTest::data_lines() const {
  const std::string text = data_text();
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

// The simulator clock is created on the first call, and every later call returns that same
// instance.
Clock& DemoEngineTest::test_clock() {
  if (!sim_clock) sim_clock.emplace(sim().clock());
  return *sim_clock;
}

// The members are built in declaration order (log, runner, poll). Since poll takes both log and
// runner, that order in the header must stay.
DemoEngines::DemoEngines(Controller& controller, Clock& clock, Beeper& beeper, const DemoTexts& texts)
    : log(g_demo_log_stream),
      runner(controller, clock, g_demo_log_stream, texts),
      poll(controller, clock, beeper, texts, log, runner) {}

// The library is connected before the engines are built, because `u_units` and `max_speeds` are
// read through the recorder from the connected library.
void DemoEngineTest::SetUp() {
  DemoTest::SetUp();
  connect();
  engines = std::make_unique<DemoEngines>(recorder, *theApp.clock, beeper, texts);
  inputs.connected = true;
  inputs.u_units = read_u_units(recorder);
  inputs.max_speeds = read_max_speeds(recorder);
  inputs.speed_ratio = 0.5;
}

// New engines come first; then the same stream object is closed and reopened truncated, so
// "data.txt" holds only what the new engines write.
void DemoEngineTest::fresh_engines() {
  engines = std::make_unique<DemoEngines>(recorder, *theApp.clock, beeper, texts);
  g_demo_log_stream.close();
  g_demo_log_stream.open(dir / "data.txt", std::ios::out | std::ios::trunc | std::ios::binary);
}

// The clock advances one poll period before the poll runs, so each tick sees exactly kDemoPollMs
// elapsed.
DemoView DemoEngineTest::tick() {
  advance_tick();
  return engines->poll.tick(inputs);
}

void DemoEngineTest::advance_tick() { sim().clock().advance(std::chrono::milliseconds(kDemoPollMs)); }

Cdemo* DemoWindowTest::open_demo() { return new Cdemo(nullptr); }

// Pending events are processed so the window lays out and paints before the grab. The saved file
// is reloaded and its width checked, so an empty or unreadable image fails.
void DemoWindowTest::render(QWidget* window, const char* file) {
  QCoreApplication::processEvents();
  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  const QString path = QStringLiteral(MOVARIS_SCREENSHOT_DIR "/") + file;
  ASSERT_TRUE(window->grab().save(path));
  EXPECT_GT(QImage(path).width(), 800);
}

}  // namespace tunewright::testing
