/*
 * Test doubles and helpers for the joystick-box window's tests. JoystickTest routes
 * theApp.controller through a JoystickBoxController, so that the message read can be made to fail,
 * and reads the simulator's journal and parameter tables back for assertions. JoystickSweepTest
 * adds a ControllerSession on the connected controller and scripted stick movements. These run on
 * the simulator's clock, which is moved by hand one 100 ms poll tick at a time.
 */
#include "joystick_fixture.h"

#include <QLineEdit>
#include <algorithm>

#include "movaris/protocol/byte_order.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {

using movaris::sim::Model;
using movaris::sim::SimTime;

int JoystickBoxController::get_joystick_Msg(int message[kJoystickMessageSize]) {
  // When a failure is set, the library is never called: the whole message is zeroed and the set
  // value is returned.
  if (message_failure) {
    std::fill(message, message + kJoystickMessageSize, 0);
    return *message_failure;
  }
  return RecordingController::get_joystick_Msg(message);
}

void JoystickTest::SetUp() {
  DemoTest::SetUp();
  // Must follow the base SetUp; after it, every call through theApp.controller reaches box and its
  // override.
  theApp.controller = &box;
}

CJoystickDialog* JoystickTest::open_window() { return new CJoystickDialog(nullptr); }

std::vector<ParamWrite> JoystickTest::written() {
  std::vector<ParamWrite> writes;
  // Each write payload holds the parameter number as a big-endian 16-bit word, then the value as a
  // big-endian 32-bit word read as signed, so -1 comes back as -1.
  for (const auto& entry : frames("CMD_WRITE_PARAM"))
    writes.push_back({movaris::protocol::get_u16_be(entry.payload.data()),
                      static_cast<std::int32_t>(movaris::protocol::get_u32_be(entry.payload.data() + 2))});
  return writes;
}

std::vector<std::string> JoystickTest::frame_names() {
  std::vector<std::string> names;
  for (const auto& entry : sim().journal())
    if (entry.name != "CMD_READ_JOYSTICK" && entry.name != "CMD_READ_JOYBOX_STATUS" && entry.name != "CMD_READ_PARAM")
      names.push_back(entry.name);
  return names;
}

std::int32_t JoystickTest::working(int number) {
  return sim().with_model([&](Model& m) { return static_cast<std::int32_t>(m.parameters.working()[number]); });
}

std::int32_t JoystickTest::flash(int number) {
  return sim().with_model([&](Model& m) { return static_cast<std::int32_t>(m.parameters.flash()[number]); });
}

void JoystickTest::type(const QWidget* window, int id, const QString& text) {
  ctl<QLineEdit>(window, id)->setText(text);
}

void JoystickSweepTest::SetUp() {
  JoystickTest::SetUp();
  connect();
  // Needs the connection made above.
  session.emplace(*theApp.controller, *theApp.clock);
}

Clock& JoystickSweepTest::test_clock() {
  // Built on first use and kept, so each call returns the same clock.
  if (!sim_clock) sim_clock.emplace(sim().clock());
  return *sim_clock;
}

SimTime JoystickSweepTest::sweep(int axis, std::uint16_t from, std::uint16_t to, SimTime start) {
  using std::chrono::milliseconds;
  constexpr std::uint16_t kCentre = movaris::sim::kJoystickCentre;
  constexpr SimTime kMove = milliseconds(1000);
  constexpr SimTime kHold = milliseconds(400);
  // Five segments, each starting where the last ends: 1000 ms out, 400 held, 2000 across, 400 held
  // and 1000 back, 4800 ms in all. The result is start plus 4800 counted from now, so passing it
  // as the next start queues another axis after this one.
  return sim().with_model([&](Model& m) {
    SimTime t = m.clock().now() + start;
    m.joystick_script.sweep(t, kMove, axis, kCentre, from);
    t += kMove;
    m.joystick_script.sweep(t, kHold, axis, from, from);
    t += kHold;
    m.joystick_script.sweep(t, 2 * kMove, axis, from, to);
    t += 2 * kMove;
    m.joystick_script.sweep(t, kHold, axis, to, to);
    t += kHold;
    m.joystick_script.sweep(t, kMove, axis, to, kCentre);
    t += kMove;
    return t - m.clock().now();
  });
}

void JoystickSweepTest::main_poll_tick() {
  sim().clock().advance(std::chrono::milliseconds(100));
  g_joystick_raw = session->read_joystick();
}

}  // namespace tunewright::testing
