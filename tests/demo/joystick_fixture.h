// Fixtures of the joystick-box window's tests: the demo tests' fixture (the
// library connected to this test's simulator, its parameters at hand) with a
// joystick message read that fails on demand, the
// parameter writes and frames of the journal in order, the raw values read
// as the main window's poll reads them, and the simulator's virtual time for
// the calibration sweeps.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "movaris/sim/model.h"
#include "tunewright/controller_session.h"
#include "tunewright/demo/joystick_dialog.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {

// The library, with movaris_get_joystick_Msg failing on demand.
class JoystickBoxController : public RecordingController {
 public:
  using RecordingController::RecordingController;
  std::optional<int> message_failure;  // answered instead of the library's result
  int get_joystick_Msg(int message[kJoystickMessageSize]) override;
};

class JoystickTest : public DemoTest {
 protected:
  void SetUp() override;

  // A new joystick-box window (it deletes itself when closed).
  CJoystickDialog* open_window();

  // CMD_WRITE_PARAM frames of the journal, oldest first.
  std::vector<ParamWrite> written();
  // Names of the journal's frames, oldest first, without the display's and
  // the parameter reads.
  std::vector<std::string> frame_names();
  std::int32_t working(int number);
  std::int32_t flash(int number);

  // Whether a radio or box is ticked.
  static bool ticked(const QWidget* window, int id) { return ctl(window, id)->isChecked(); }
  static void type(const QWidget* window, int id, const QString& text);

  JoystickBoxController box{library_controller()};
};

// The same in the simulator's virtual time, with the main window's raw read.
class JoystickSweepTest : public JoystickTest {
 protected:
  void SetUp() override;
  Clock& test_clock() override;

  // Scripts the stick of one axis: from the centre to from, then to to, then
  // back to the centre, holding each end for a while; starts at the current
  // controller time plus the given delay and returns when it ends.
  movaris::sim::SimTime sweep(int axis, std::uint16_t from, std::uint16_t to, movaris::sim::SimTime start);
  // One 100 ms tick: the clock moves on, g_joystick_raw is read as the main
  // window's poll reads it.
  void main_poll_tick();

  std::optional<SimulatorClock> sim_clock;
  std::optional<ControllerSession> session;
};

}  // namespace tunewright::testing
