// Fixture of the auto-diagnosis tests: the simulator in virtual time with a
// short hidden machine behind X (60 mm between its switches) and U, the
// controller parameters the page would have loaded for it, and the session
// with both machines over a window stand-in that keeps the page's values,
// edits and log. tick() is one tick of the page's diagnosis timer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "movaris/sim/machine.h"
#include "movaris/sim/model.h"
#include "tunewright/tuning/diagnosis.h"
#include "tuning_fixture.h"

namespace tunewright::testing {

// The page without its window.
class HeadlessPage : public DiagnosisWindow {
 public:
  explicit HeadlessPage(Controller& controller) : controller_(controller) {}

  void apply_params() override { ++applies; }
  AxisSetup values() override { return page_values; }
  std::optional<AxisSetup> take_values() override {
    if (!values_valid) return std::nullopt;
    return page_values;
  }
  void show_values(const AxisSetup& values) override { page_values = values; }
  void set_edit_text(int id, const std::string& text) override { edits[id] = text; }
  std::string edit_text(int id) override { return edits[id]; }
  void enable_edit(int id, bool enabled) override { edit_enabled[id] = enabled; }
  void enable_run_controls(bool enabled) override { controls_enabled = enabled; }
  void show_log(const std::string& text) override { log = text; }
  void reload() override {
    page_values = load_axis_setup(controller_, page_values).values;
    ++reloads;
  }
  bool soft_limit_extension() override { return extension; }

  AxisSetup page_values;
  std::map<int, std::string> edits;
  std::map<int, bool> edit_enabled;
  std::string log;
  int applies = 0;
  int reloads = 0;
  bool controls_enabled = true;
  bool extension = true;
  bool values_valid = true;

 private:
  Controller& controller_;
};

// The log of a successful run of the test machine's X, by key.
inline constexpr const char* kXSuccessLog[] = {"Auto diagnosis running",
                                               "Try to move",
                                               "Try to move success",
                                               "Searching limiter",
                                               "Positive limiter finded",
                                               "Negative limiter searching",
                                               "Negative limiter finded",
                                               "Mapping finished",
                                               "Homing starting",
                                               "Arrived pre-set limiter",
                                               "Searching Refference Index towards positive",
                                               "RI finded",
                                               "Setting the soft limit",
                                               "Negative software position seted",
                                               "Positive limiter searching",
                                               "Positive software position seted",
                                               "Diagnosis successful",
                                               "Diagnosis finished_OK"};

// X: 60 mm of travel between a normally closed switch at -1 mm and one at
// 61 mm, the reference mark at 50 mm, start at 30 mm; 800 pulses per mm
// while the controller believes 1000. U: 12 units between its switches,
// 1000 pulses per unit, start at 2.
movaris::sim::AxisMachine test_x_machine();
movaris::sim::AxisMachine test_u_machine();

class DiagnosisTest : public TuningTest {
 public:
  static std::string text(std::string_view key);
  // The lines of a key's text, as the log holds them.
  static std::vector<std::string> lines_of(std::string_view key);
  // The job rule's no-progress text for axis, up to its seconds.
  static std::string no_progress_start(int axis);

 protected:
  void SetUp() override;
  Clock& test_clock() override;

  // The hidden machine of an axis (placed at its start).
  void set_machine(int axis, const movaris::sim::AxisMachine& machine);
  // The controller's X and U as the tests expect them before a run.
  void script_axes();
  // The page's values of an axis, loaded from the controller.
  void select(int axis);
  void start() { session->on_start_diagnosis(); }
  // One tick of timer 2, then 100 ms of controller time.
  void tick();
  // Ticks until the run ends; false when it is still running after max_ticks.
  bool run(int max_ticks = 3000);
  // Ticks until the state word is `state`; false when the run ended first.
  bool run_until(std::int32_t state, int max_ticks = 3000);
  std::vector<std::string> log_lines() const;
  // The log's last line before the lines that close an end (the stops, the
  // soft limits left open); empty when it has none.
  std::string last_log_line() const;
  // CMD_STOP frames sent since the journal was last cleared: (axis, mode).
  std::vector<std::pair<int, int>> stops();
  int writes_of(int number);
  // Controller time since the fixture started.
  double elapsed_seconds();
  // Makes a fresh session (and machines) over the fixture's ports, or over
  // another controller.
  void new_session(Controller* other = nullptr);

  std::optional<SimulatorClock> sim_clock;
  // The session's boxes go to the scripted prompt.
  WindowPrompt boxes{prompt, nullptr};
  // Steps that said they changed the controller's settings.
  int settings_changes = 0;
  HeadlessPage page{controller};
  DiagnosisContext context{0, {}, 20230906, "Tunewright"};
  std::optional<DiagnosisSession> session;
  std::optional<XyzDiagnosis> xyz;
  std::optional<UDiagnosis> u;
};

}  // namespace tunewright::testing
