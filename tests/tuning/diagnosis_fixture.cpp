/*
 * Sets up the auto-diagnosis tests: it places a short X machine and a U machine in the simulator,
 * writes the controller parameters the runs expect, and builds a session with its XYZ and U
 * steppers over the headless page. tick() drives the session in 100 ms steps of virtual time. The
 * other helpers read back the session log, the looked-up texts and the journal's stop and write
 * frames. SetUp clears the journal last, so each test sees only its own frames.
 */
#include "diagnosis_fixture.h"

#include "movaris/protocol/byte_order.h"
#include "tunewright/text_lookup.h"

namespace tunewright::testing {

using movaris::sim::AxisMachine;
using movaris::sim::Model;

// X copies the default machine's first axis with 800 pulses per mm, while script_axes writes 1000
// to parameter 103.
AxisMachine test_x_machine() {
  AxisMachine a = movaris::sim::default_machine().axes[0];
  a.hard_min = -6.0;
  a.hard_max = 66.0;
  a.negative.trigger = -1.0;
  a.positive.trigger = 61.0;
  a.reference_mark = 50.0;
  a.pulses_per_mm = 800.0;
  a.start = 30.0;
  return a;
}

AxisMachine test_u_machine() {
  AxisMachine a = movaris::sim::default_machine().axes[3];
  a.pulses_per_mm = 1000.0;
  a.start = 2.0;
  return a;
}

// The machines and parameters are in place before the session is built and X is loaded into the
// page, so the page values come from the scripted controller.
void DiagnosisTest::SetUp() {
  TuningTest::SetUp();
  script_machine();
  set_machine(0, test_x_machine());
  set_machine(3, test_u_machine());
  script_axes();
  new_session();
  select(kAxisX);
  sim().clear_journal();
}

Clock& DiagnosisTest::test_clock() {
  sim_clock.emplace(sim().clock());
  return *sim_clock;
}

// The steppers are rebuilt with the session because each is built over *session. sim_clock must
// already hold a value, which test_clock() sets.
void DiagnosisTest::new_session(Controller* other) {
  session.emplace(DiagnosisPorts{other != nullptr ? *other : controller, boxes, *sim_clock, beeper, page}, context);
  xyz.emplace(*session);
  u.emplace(*session);
}

void DiagnosisTest::set_machine(int axis, const AxisMachine& machine) {
  sim().with_model([&](Model& m) {
    // place() moves the axis to its start, so each run begins from machine.start, not from where
    // the axis stood before.
    m.machine.axes[static_cast<std::size_t>(axis)] = machine;
    m.place(axis, machine.start);
  });
}

void DiagnosisTest::script_axes() {
  // X: open loop, homing towards the negative limit first onto the mark.
  for (const auto& [number, value] : {std::pair{100, 0.0005f},
                                      {103, 1000.0f},
                                      {104, 500.0f},
                                      {106, 200.0f},
                                      {132, 20.0f},
                                      {141, 10.0f},
                                      {135, 1.0f},
                                      {118, 5.0f}})
    set_float(number, value);
  for (const auto& [number, value] : {std::pair{101, 1}, {102, 0}, {109, 1}, {117, 0}, {134, 3}, {170, 0}})
    set_int(number, value);
  // U in detent steps: 12 steps, 50 units/s.
  for (const auto& [number, value] : {std::pair{400, 0.001f}, {403, 1000.0f}, {404, 100.0f}, {406, 50.0f}, {432, 5.0f}})
    set_float(number, value);
  for (const auto& [number, value] : {std::pair{49, 1}, {48, 12}, {402, 0}, {409, 1}, {434, 3}}) set_int(number, value);
  // Parameters are written before initial(), so the controller starts with them; a nonzero return
  // fails the setup.
  ASSERT_EQ(library_controller().initial(), 0);
}

void DiagnosisTest::select(int axis) {
  page.page_values.axis = axis;
  page.reload();
}

// U ticks go to the U stepper and every other axis to the XYZ one. The tick is counted before the
// clock moves on.
void DiagnosisTest::tick() {
  const DiagnosisStep step = session->axis() == kAxisU ? u->step() : xyz->step();
  if (step.settings_changed) ++settings_changes;
  session->count_tick();
  sim_clock->sleep_for(std::chrono::milliseconds(100));
}

bool DiagnosisTest::run(int max_ticks) {
  for (int i = 0; i < max_ticks && session->running(); ++i) tick();
  return !session->running();
}

// The state is checked before each tick, so a run already in that state returns true without
// ticking.
bool DiagnosisTest::run_until(std::int32_t state, int max_ticks) {
  for (int i = 0; i < max_ticks && session->running(); ++i) {
    if (session->state() == state) return true;
    tick();
  }
  return session->state() == state;
}

namespace {
// Splits on CRLF and drops empty pieces, so "a\r\n\r\nb" gives {"a", "b"}.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}
}  // namespace

std::vector<std::string> DiagnosisTest::log_lines() const { return split_lines(session->log()); }

std::string DiagnosisTest::last_log_line() const {
  auto lines = log_lines();
  // What closes every end that is no success: how the stops went, the soft
  // limits left open.
  for (const char* closing : {"Diagnosis soft limits open", "Diagnosis axes stopped", "Diagnosis stops unsent"}) {
    // A closing key's last line is popped only while it is the log's current last line, so
    // closings come off the end in this loop's order.
    const auto closing_lines = lines_of(closing);
    if (!closing_lines.empty() && !lines.empty() && lines.back() == closing_lines.back()) lines.pop_back();
  }
  return lines.empty() ? std::string() : lines.back();
}

std::string DiagnosisTest::text(std::string_view key) { return lookup_text("Setting guide step1", key); }

std::vector<std::string> DiagnosisTest::lines_of(std::string_view key) { return split_lines(text(key)); }

std::string DiagnosisTest::no_progress_start(int axis) {
  std::string whole = lookup_text("Job end", "No progress");
  // The first %1 becomes the axis letter (3 gives 'U'). Text from %2 on is cut, and with no %2 the
  // whole text is kept.
  if (const auto place = whole.find("%1"); place != std::string::npos) whole.replace(place, 2, 1, "XYZU"[axis]);
  return whole.substr(0, whole.find("%2"));
}

std::vector<std::pair<int, int>> DiagnosisTest::stops() {
  std::vector<std::pair<int, int>> found;
  for (const auto& frame : frames("CMD_STOP"))
    if (frame.payload.size() >= 2) found.emplace_back(frame.payload[0], frame.payload[1]);
  return found;
}

int DiagnosisTest::writes_of(int number) {
  int count = 0;
  for (const auto& frame : frames("CMD_WRITE_PARAM"))
    if (frame.payload.size() >= 2 && movaris::protocol::get_u16_be(frame.payload.data()) == number) ++count;
  return count;
}

double DiagnosisTest::elapsed_seconds() { return movaris::sim::seconds(sim().clock().now()); }

}  // namespace tunewright::testing
