// The tuning guide's axis set-up page (template 107): the set-up parameters of
// one axis at a time (X, Y, Z with their scale, or U by its unit) and the
// controller's global options, a 100 ms status poll of the selected axis
// (axis_poll.h), and Apply, which runs the write sequence of apply_params.h.
//
// The page owns its values (AxisSetup) and its last load; the sheet owns the
// page. Timer 1 polls the status, timer 2 steps the auto-diagnosis (both run
// from a successful start until the page dies, also while another tab is
// shown). Apply stays off while the last load could not read everything, so
// nothing is written that was not read. User-interface thread only, but for
// the status poll's reads, which run on a PollWorker; the controller is
// theApp's.
#pragma once

#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "tunewright/tuning/axis_poll.h"
#include "tunewright/tuning/axis_setup.h"
#include "tunewright/tuning/diagnosis.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/widgets/poll_worker.h"
#include "tunewright/widgets/prompt.h"

namespace Ui {
class CParamPage;
}

class QKeyEvent;
class QLineEdit;

namespace tunewright {

class CParamPage : public CGuidePage {
  Q_OBJECT
 public:
  static constexpr int IDT_POLL = 1;
  static constexpr int IDT_DIAGNOSIS = 2;

  explicit CParamPage(QWidget* parent = nullptr);
  // Stops every axis first when a diagnosis is running.
  ~CParamPage() override;

  // Refused while a diagnosis step waits in its poll: the run is abandoned
  // (every axis stopped) and the sheet closes when the step has returned.
  bool ready_to_close() override;
  // Both timers stop, and a running diagnosis is abandoned.
  void sheet_closing() override;

  // Reads the current axis and the global options into the page and its
  // controls; clears the modified flag.
  void load_axis_params();
  // Shows the controls of the current axis.
  void layout_for_axis(int loop_mode);
  // Button 1345 (and the start of the diagnosis): the Apply sequence.
  void apply_params();
  // Takes the values from the controls; false (with the message shown and
  // the focus on the control) when one failed.
  bool take_values();
  void OnTimer(int id);

  // Handlers.
  void select_axis();
  void select_u_unit_pulses();
  void select_u_unit_steps();
  void toggle_limit_mask();
  void set_u_motor_direction();
  void capture_light_solution();
  // Buttons 1033 and 1034.
  void on_start_diagnosis();
  void on_stop_diagnosis();

  const AxisSetup& values() const { return values_; }
  bool modified() const { return modified_; }
  int diagnosis_ticks() const { return diagnosis_.ticks(); }
  const DiagnosisSession& diagnosis() const { return diagnosis_; }
  bool timer_running(int id) const;
  // A status poll's reads are out on the poll worker.
  bool poll_busy() const { return poll_worker_.busy(); }

 protected:
  void OnInitDialog() override;
  // Escape and Enter neither close the sheet nor press a button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class ApplyWindow;
  class DiagnosisPageWindow;

  void set_page_texts();
  void fill_page_lists();
  void hide_axis_controls();
  // The data exchange, from the values into the controls.
  void show_values();
  // The soft limits, the home offset and preset as counts of the resolution.
  bool take_count_values();
  void show_short_move_caption(int value);
  // The U unit radios: P49 at once, then a reload in that unit.
  void select_u_unit(std::int32_t unit);
  void set_modified() { modified_ = true; }
  // A radio of a two-button choice was clicked: modified when it changes
  // the value last taken.
  void choice_clicked(std::int32_t stored, int index);
  void loop_mode_clicked(int index);
  void update_apply_button();
  void show_poll(const AxisPollView& view);

  // One step of the auto-diagnosis of the current axis (none runs while the
  // diagnosis state is 0).
  DiagnosisStep diagnosis_step_xyz();
  DiagnosisStep diagnosis_step_u();

  QLineEdit* edit(int id) const;

  std::unique_ptr<Ui::CParamPage> ui_;
  AxisSetup values_;
  AxisSetupLoad loaded_;
  bool loaded_complete_ = false;
  bool loaded_once_ = false;
  bool modified_ = false;

  // The status words of the last poll, for the limit mask.
  std::array<int, 4> axis_status_{};
  std::unique_ptr<DiagnosisPageWindow> diagnosis_window_;
  WindowPrompt diagnosis_prompt_;
  DiagnosisSession diagnosis_;
  XyzDiagnosis xyz_diagnosis_{diagnosis_};
  UDiagnosis u_diagnosis_{diagnosis_};

  QTimer poll_timer_;
  QTimer diagnosis_timer_;
  // The sheet was asked to close while a step waited: it closes after the step.
  bool close_after_step_ = false;
  // The status poll stopped at a lost link; it starts again when the
  // controller is back.
  bool poll_lost_link_ = false;
  // Last: joined before the page's members go.
  PollWorker poll_worker_;
};

}  // namespace tunewright
