// Fixtures of the function demo's tests: the program's test fixture with the
// library connected to this test's simulator, "data.txt" in the working
// directory as g_demo_log_stream, and a controller that records the motion
// calls and can fail chosen ones. DemoEngineTest runs the window-less
// engines in the simulator's virtual time; DemoWindowTest opens Cdemo.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tunewright/demo/demo_texts.h"
#include "tunewright/demo/demo_window.h"
#include "tunewright/demo/status_poll.h"
#include "tunewright_fixture.h"

namespace tunewright::testing {

struct MotionCall {
  std::string name;
  int axis = -1;
  double speed = 0.0;
  std::vector<double> targets;
};

// The library, with the motion calls recorded; a call listed in fail returns
// that result instead of reaching the library. The axes in busy (bit a) never
// report motion complete, as a drive that does not get there.
class RecordingController : public ForwardingController {
 public:
  using ForwardingController::ForwardingController;
  std::vector<MotionCall> calls;
  std::map<std::pair<std::string, int>, int> fail;
  unsigned busy = 0;

  std::vector<MotionCall> named(const std::string& name) const;

  int go_home(int axis, double speed) override;
  int single_move_to(int axis, double speed, double target) override;
  int XY_move_to(double speed, const double target[2]) override;
  int XYZ_move_to(double speed, const double target[3]) override;
  int jog_start(int axis, double max_speed) override;
  int change_speed(int axis, double speed) override;
  int stop(int axis, int mode) override;
  // Reads fail under their export's name with axis -1.
  int get_axis_status(int status[4]) override;
  int get_scale(double* x, double* y, double* z) override;
  int get_all_scale(double position[4]) override;
  int get_pulse_count(int count[4]) override;
  int get_motion_status(int* flags) override;

 private:
  std::optional<int> failure(const std::string& name, int axis) const;
};

class DemoTest : public TunewrightTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // movaris_initial against this test's simulator; g_connected and the
  // function configuration as the main window leaves them.
  void connect();
  // Simulator parameters (before connect for the ones the library caches).
  void set_param(int number, float value);
  void set_param_int(int number, std::int32_t value);
  // X, Y and Z report motion completed.
  bool xyz_at_rest();
  // Axis a is jogging.
  bool jogging(int axis);
  // Moves axis a physically by mm from where it is, at rest.
  void shift(int axis, double mm);
  // "data.txt" as lines (without their "\r\n"); the text after the last line
  // end, if any, is the last element.
  std::vector<std::string> data_lines() const;
  std::string data_text() const;

  RecordingController recorder{library_controller()};
  DemoTexts texts;
};

// The poll with the probe log and burn-in runner it feeds, as a window owns
// them, writing to g_demo_log_stream.
struct DemoEngines {
  DemoEngines(Controller& controller, Clock& clock, Beeper& beeper, const DemoTexts& texts);
  ProbeLog log;
  BurnInRunner runner;
  StatusPoll poll;
};

// The engines over the recording controller, connected, in virtual time.
class DemoEngineTest : public DemoTest {
 protected:
  void SetUp() override;
  Clock& test_clock() override;
  // One poll period of controller time.
  void advance_tick();
  // Advances one period, then one poll tick.
  DemoView tick();
  // Engines as a newly opened window has them, and an empty "data.txt".
  void fresh_engines();

  std::optional<SimulatorClock> sim_clock;
  std::unique_ptr<DemoEngines> engines;
  PollInputs inputs;
};

class DemoWindowTest : public DemoTest {
 protected:
  // A new demo window (it deletes itself when closed).
  Cdemo* open_demo();
  // Saves what the window shows as <file> in the screenshot folder.
  void render(QWidget* window, const char* file);
};

}  // namespace tunewright::testing
