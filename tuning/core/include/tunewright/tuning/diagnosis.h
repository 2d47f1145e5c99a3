// The axis set-up page's auto-diagnosis, without its window.
//
// DiagnosisSession is what the page drives: the start (Apply run, checks,
// questions, opened soft limits, trial jog), the stop and the result written
// after a successful run of X, Y or Z. It owns the DiagnosisRun, what both
// state machines share: the run's values and state word, the log, and the
// steps they have in common (reads that end the run when they fail, polls,
// the stop, the store to flash). XyzDiagnosis and UDiagnosis are the two
// state machines, each a table of blocks by state bit; the page's diagnosis
// timer calls step() of the one for the current axis every 100 ms and
// count_tick() after it.
//
// Every wait of a run, across ticks or inside a step, is watched
// (diagnosis_watch.h): it ends when its state comes, or with the reason it
// will not (a following error, a limit that does not fit the direction of
// travel, an axis standing still short of its goal, no progress within a
// bound taken from the machine's travel, a failed read); every axis then
// stops, the log says why and the run ends through the page's stop.
//
// The session talks to the world only through its ports: the controller, the
// prompt, the clock (every wait and every bound of a poll), the beeper and the
// window (DiagnosisWindow: the page's controls, its Apply and its reload, the
// log display). It writes no program state: a step says what it changed
// beyond the page. The page owns the session and both machines; tests drive
// them against the simulator with a window stand-in. User-interface thread
// only. A poll inside a step lets the window's events run (keep_alive): when
// the page must go meanwhile, it abandons the run (every axis stopped at once)
// and goes only after the step has returned, which it does without another
// call to the controller or the window.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tunewright/beeper.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/login.h"
#include "tunewright/notice.h"
#include "tunewright/prompt_port.h"
#include "tunewright/tuning/axis_setup.h"
#include "tunewright/tuning/diagnosis_watch.h"

namespace tunewright {

// States of the X, Y, Z machine (one bit at a time).
enum XyzDiagnosisState : std::int32_t {
  DIAG_TRY_MOVE = 0x001,
  DIAG_TRY_DONE = 0x002,
  DIAG_FIRST_LIMIT = 0x004,
  DIAG_SECOND_LIMIT = 0x008,
  DIAG_HOME_LIMIT = 0x010,
  DIAG_REFERENCE = 0x020,
  DIAG_SOFT_NEG_APPROACH = 0x040,
  DIAG_SOFT_NEG_RELEASE = 0x080,
  DIAG_SOFT_POS_APPROACH = 0x100,
  DIAG_SOFT_POS_RELEASE = 0x200,
  DIAG_FINISH = 0x400,
};

// States of the U machine. The start leaves 0x003: the trial's bit 0x001
// stays beside U_TRY_DONE and is ignored.
enum UDiagnosisState : std::int32_t {
  U_TRIAL = 0x001,
  U_TRY_DONE = 0x002,
  U_FIRST_LIMIT = 0x004,
  U_SECOND_LIMIT = 0x008,
  U_HOME = 0x010,
  U_STORE = 0x020,
};

// The page's controls the diagnosis reads and writes (control numbers of
// the axis set-up page).
inline constexpr int kMappingEdit = 2025;
inline constexpr int kPositiveSoftLimitEdit = 2027;
inline constexpr int kNegativeSoftLimitEdit = 2028;

// What the diagnosis asks of the page.
class DiagnosisWindow {
 public:
  virtual ~DiagnosisWindow() = default;
  // The page's Apply; whatever it reports, the start goes on.
  virtual void apply_params() = 0;
  // The page's values as they stand (after the Apply run).
  virtual AxisSetup values() = 0;
  // Takes the values from the controls with the page's checks; nothing when
  // one failed (the page has shown why).
  virtual std::optional<AxisSetup> take_values() = 0;
  // The values into the page and its controls.
  virtual void show_values(const AxisSetup& values) = 0;
  virtual void set_edit_text(int id, const std::string& text) = 0;
  virtual std::string edit_text(int id) = 0;
  virtual void enable_edit(int id, bool enabled) = 0;
  // Apply, the axis list, the start button, the slider and the loop-mode
  // radios: off while a run goes on.
  virtual void enable_run_controls(bool enabled) = 0;
  // The log's display (edit 1347).
  virtual void show_log(const std::string& log) = 0;
  // Reads the current axis from the controller again (load_axis_params).
  virtual void reload() = 0;
  // Check box 1528: each measured soft limit 0.5 mm further out.
  virtual bool soft_limit_extension() = 0;
  // Between the reads of a long poll: lets the window repaint.
  virtual void keep_alive() {}
};

struct DiagnosisPorts {
  Controller& controller;
  PromptPort& prompt;
  Clock& clock;
  Beeper& beeper;
  DiagnosisWindow& window;
};

// What a run needs beyond the page's values.
struct DiagnosisContext {
  std::int32_t login_password = 0;
  AccessCode access_code{};
  std::int32_t firmware_version = 0;  // g_firmware_version
  std::string program_name;           // caption of the limit-failure boxes
};

// The U axis is homed by the controller itself when the firmware version
// divided by 100 (in integers) is at least this.
inline constexpr std::int32_t kHardwareHomingFirmwareDate = 20140725;
bool homes_in_controller(std::int32_t firmware_version);

// Pause between two reads of a poll the controller is not asked to hurry.
inline constexpr std::chrono::milliseconds kPollPause{10};

// What a step changed outside the page.
struct DiagnosisStep {
  // The run's result went into the controller's resolution and soft limits:
  // the demo window must read its settings again.
  bool settings_changed = false;
};

// The state of a run that both machines share, and the steps they have in
// common. The session owns it; the machines work on it through this face.
class DiagnosisRun {
 public:
  enum class Poll { met, ended };

  DiagnosisRun(DiagnosisPorts ports, DiagnosisContext context);

  DiagnosisPorts& ports() { return ports_; }
  const DiagnosisContext& context() const { return context_; }
  void set_context(DiagnosisContext context) { context_ = std::move(context); }

  // The page's values, then what the run measured.
  AxisSetup values;
  // The state word of the current machine; 0 while no run goes on.
  std::int32_t state = 0;
  // Ticks since the start.
  int ticks = 0;
  // Runs started so far: a machine keeps state of its own per run.
  int starts = 0;
  // The limit found first: 1 the positive, -1 the negative one.
  int first_limit = 0;
  // Scale and command counter at the start.
  std::array<double, 3> start_positions{};
  std::array<int, 4> start_pulses{};
  // A step is running: a tick that arrives while a poll lets the window
  // repaint does nothing.
  bool busy = false;
  // The machine's travel in mm, from the soft limits as the start found them
  // (before it opened them): what the bounds of the waits are made of.
  double travel = kUnknownMachineTravel;
  // The result went into the controller since the page last asked.
  bool settings_changed = false;
  bool take_settings_changed() { return std::exchange(settings_changed, false); }

  const std::string& log() const { return log_; }
  std::string text(std::string_view key) const;
  // The log starts anew with a key's text.
  void start_log(std::string_view key) { log_ = text(key); }
  void append(std::string_view key);
  void append_line(const std::string& text);
  // A text that carries its own line breaks.
  void append_text(const std::string& text) { log_ += text; }
  // Puts the log into edit 1347 when it changed since it was last shown.
  void refresh_log();
  PromptAnswer box(const Notice& notice, PromptButtons buttons = PromptButtons::ok);

  // Reads that end the run with "Communication error" when they fail.
  bool read_status(int& status);
  bool read_scale(std::array<double, 3>& position);
  bool read_pulses(std::array<int, 4>& pulses);
  void communication_failed();
  // The search for the second limit ended elsewhere: a box, the log, stop.
  void second_limit_missing(bool negative_expected);
  // Reads the status until done(status) holds, pausing between reads and
  // letting the window's events run; ended: the run was stopped (a failed
  // read, the watch of the wait) or abandoned meanwhile.
  Poll poll_until(const std::function<bool(int)>& done, const DiagnosisWait& wait, std::chrono::milliseconds pause);
  // The wait of the state just entered begins now.
  void await(const DiagnosisWait& wait);
  // The awaited state has not come with this status: false (the run ended)
  // when the wait's watch says it will not.
  bool keep_waiting(int status);
  // Ends the run for a reason: every axis stopped, the reason in the log, the
  // page's stop.
  void end_run(DiagnosisEnd end);
  // Twice the machine's travel at speed, plus the margin.
  std::chrono::milliseconds travel_bound(double speed) const { return job_bound(travel, speed); }
  // The page goes (its sheet closes) while a run goes on, or while a step
  // waits in a poll: every axis stops now, the run is over, and a waiting
  // step returns without another call to the controller or the window.
  void abandon();
  bool abandoned() const { return abandoned_; }
  // CMD_STORE_FLASH's result.
  int store_to_flash();
  void stop_all_axes();
  void write_int(int offset, std::int32_t value);
  void write_float(int offset, float value);
  // Mapping scale = pulses / counts: edit 2025 and k3; false (run ended)
  // when the scale did not count.
  bool set_mapping_scale(std::int64_t pulses, std::int64_t counts);

  // Every end of a run: all axes stopped, the page enabled and reloaded.
  void stop();
  // After a successful final store of X, Y or Z: resolution and soft limits
  // written again with authentication, and stored. False when the page's
  // values did not pass (nothing written).
  bool apply_result();

 private:
  DiagnosisPorts ports_;
  DiagnosisContext context_;
  std::array<int, 4> travel_pulses_{};
  std::array<int, 4> travel_counts_{};
  std::array<int, 4> axis_status_{};
  std::string log_;
  std::string shown_log_;
  // The wait of the current state.
  DiagnosisWatch watch_;
  bool abandoned_ = false;
};

class DiagnosisSession {
 public:
  DiagnosisSession(DiagnosisPorts ports, DiagnosisContext context = {});

  // Button 1033: Apply, checks, confirmation and the start.
  void on_start_diagnosis();
  // Button 1034 and every end of a run: all axes stopped, the page enabled
  // and reloaded.
  void on_stop_diagnosis() { run_.stop(); }
  // After a successful final store of X, Y or Z: resolution and soft limits
  // written again with authentication, and stored. False when the page's
  // values did not pass (nothing written).
  bool apply_diagnosis_result() { return run_.apply_result(); }

  void set_context(DiagnosisContext context) { run_.set_context(std::move(context)); }
  // The page's status poll lost the link: no further step (nothing is
  // stopped).
  void halt() { run_.state = 0; }
  // The page goes: see DiagnosisRun::abandon.
  void abandon() { run_.abandon(); }
  // A step is on the stack (waiting in a poll, or in a box).
  bool stepping() const { return run_.busy; }
  // Called by the timer after every diagnosis tick.
  void count_tick() { ++run_.ticks; }
  // Whether the steps since the last call changed the controller's settings.
  bool take_settings_changed() { return run_.take_settings_changed(); }

  std::int32_t state() const { return run_.state; }
  bool running() const { return run_.state != 0; }
  int ticks() const { return run_.ticks; }
  int axis() const { return run_.values.axis; }
  const std::string& log() const { return run_.log(); }
  const AxisSetup& values() const { return run_.values; }

  // What the machines work on.
  DiagnosisRun& run() { return run_; }

 private:
  void start_diagnosis();
  // Checks before anything moves: no run with a speed or resolution that
  // cannot work.
  bool refuse_unusable_values();
  bool ask_about_active_limit(int bit, std::string_view note_key, bool update_copy);

  DiagnosisRun run_;
};

// The machine for X, Y and Z.
class XyzDiagnosis {
 public:
  explicit XyzDiagnosis(DiagnosisSession& session) : r_(session.run()) {}
  DiagnosisStep step();

 private:
  // The blocks of the table, by state bit; each returns false when it ended
  // the run.
  bool try_move();
  bool try_done();
  bool first_limit();
  bool second_limit();
  bool home_limit();
  bool reference();
  bool soft_negative_approach();
  bool soft_negative_release();
  bool soft_positive_approach();
  bool soft_positive_release();
  bool finish();
  // Reads the axis's position into the soft limit of that side.
  bool capture_soft_limit(bool negative);
  // Waits on a limit with motion complete, then creeps off it.
  bool soft_approach(int limit, double creep_speed, std::int32_t next);
  // Once the limit lets go: its soft limit, then the search of the other one
  // (negative side) or the move back to 0 (positive side).
  bool soft_release(bool negative);
  // How long braking from a speed may take.
  std::chrono::milliseconds brake_bound(double speed) const;
  // How long creeping off a switch may take.
  std::chrono::milliseconds creep_bound() const;

  DiagnosisRun& r_;
};

// The machine for U.
class UDiagnosis {
 public:
  explicit UDiagnosis(DiagnosisSession& session) : r_(session.run()) {}
  DiagnosisStep step();

 private:
  // The blocks of the table, by state bit; each returns false when it ended
  // the run.
  bool try_done();
  bool first_limit();
  bool second_limit();
  bool home();
  bool store();
  // Creeps off the limit the axis stands on; false when the run ended.
  bool creep_off(float speed);
  bool zero_counter();
  std::chrono::milliseconds creep_bound() const;
  // How long a search for a limit may take: the machine's travel twice over.
  std::chrono::milliseconds search_bound() const;

  DiagnosisRun& r_;
  // The run whose state below this is.
  int seen_start_ = 0;
  // The trial already turned the motor direction round.
  bool motor_inverted_ = false;
  // How long the search across the whole travel took.
  std::chrono::milliseconds search_time_{0};
  std::chrono::milliseconds search_started_{0};
};

}  // namespace tunewright
