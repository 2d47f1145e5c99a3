// The function demo: Cdemo, the window (template 137) in which the service
// engineer homes, moves, jogs and stops the axes, zeroes coordinates and
// counters, sets the outputs and the joystick speeds, watches the live status
// and monitor words, logs probe captures, runs burn-in cycles and drives the
// lights, the light lift and the external zoom.
//
// Ownership: the main window creates a Cdemo with itself as parent; the
// window registers itself in theApp.m_pDemoDlg and deletes itself when it is
// closed (WA_DeleteOnClose). It owns its engines, which keep no state beyond
// the window's life: the 80 ms StatusPoll, the BurnInRunner and the ProbeLog
// (both writing "data.txt" through g_demo_log_stream), the LightGroup and
// the LightLevelSave, and its twenty CMyButton jog buttons. Closing or
// destroying it stops the four axes, switches the joystick off and kills the
// poll.
//
// Threads: everything runs on the user-interface thread except the light
// level store, whose worker posts its end back, and the flash saves, during
// which the modal wait dialog blocks the window. Library calls go through
// theApp.controller.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tunewright/demo/burn_in.h"
#include "tunewright/demo/demo_texts.h"
#include "tunewright/demo/demo_view.h"
#include "tunewright/demo/jog_button.h"
#include "tunewright/demo/joystick_enable.h"
#include "tunewright/demo/light_group.h"
#include "tunewright/demo/light_level_save.h"
#include "tunewright/demo/motion_actions.h"
#include "tunewright/demo/probe_log.h"
#include "tunewright/demo/status_poll.h"
#include "tunewright/value_range.h"
#include "tunewright/widgets/lamp.h"
#include "tunewright/widgets/tool_window.h"

namespace Ui {
class Cdemo;
}

namespace tunewright {

// The window's fields (their defaults are the template's).
struct DemoFields {
  std::array<float, 4> homing_speed{15.0f, 15.0f, 15.0f, 5000.0f};
  AxisValues target{10.0, 10.0, 10.0, 10.0};
  AxisValues jog_speed{80.0, 80.0, 50.0, 35.0};
  AxisValues start{0.0, 0.0, 0.0, 0.0};
  AxisValues end{200.0, 200.0, 200.0, 200.0};
  std::int32_t set_count = 10;
  std::int32_t dwell_ms = 500;
  std::int32_t light_channel = 0;
  std::int32_t brightness = 10;
  std::int32_t ring_level = 2;
  std::int32_t bottom_level = 2;
  std::int32_t coaxial_level = 2;
  std::int32_t monitor_group = 0;
  std::int32_t lift_speed = 25600;
  std::int32_t lift_target = -3200;
  std::int32_t zoom_target = 0;
};

class Cdemo : public ToolWindow {
  Q_OBJECT
 public:
  // Creates, initialises and shows the window and registers it in theApp.
  explicit Cdemo(QWidget* parent);
  ~Cdemo() override;

  // One tick of the 80 ms poll.
  void OnTimer();
  // The close box and every other close: stops the axes and the poll.
  void reject() override;

  const DemoFields& fields() const { return fields_; }
  double speed_ratio() const { return ratio_; }
  const AxisValues& max_speeds() const { return max_speeds_; }
  int output_word() const { return output_word_; }
  const StatusPoll& poll() const { return poll_; }
  const BurnInRunner& burn_in() const { return burn_in_; }
  const ProbeLog& probe_log() const { return probe_log_; }
  const LightGroup& lights() const { return lights_; }
  bool poll_timer_running() const { return timer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void load_texts();
  void init_sliders_and_jog_buttons();
  void set_up_input_list();
  void lock_out();
  void connect_handlers();
  void refresh_from_controller();
  // The refresh's parameter reads; the ones that failed come back.
  UnreadParams read_params_into_fields();
  void show_joystick_speeds();

  // The data exchange: false (message shown, focus on the edit) when a
  // visible field does not pass. Values as read from the controller pass
  // unchecked; the monitor group is taken only when it is a group.
  bool read_fields();
  // The monitor group field alone, checked against range when given;
  // nothing (the message shown) when it does not pass.
  std::optional<std::int32_t> monitor_group_field(std::optional<IntRange> range);
  void show_fields();
  template <class Visit>
  void for_each_field(Visit&& visit);

  // Handlers.
  void home_axis(int axis);
  void move_axis_to_target(int axis);
  void linear_move_to(bool to_end);
  void stop_all(int mode);
  void clear_axis_status();
  void zero_coordinates();
  void zero_command_counts();
  void copy_position_to(const std::array<int, 3>& fields);
  void set_output(int output);
  void apply_jog_speeds();
  void OnHScroll(int position);
  void toggle_joystick(bool ticked);
  void start_burn_in();
  void complete_burn_in();
  void clear_probe_log();
  void apply_monitor_group();
  void show_group_help();
  void apply_light_sliders();
  void set_light_channel();
  void step_light_test();
  void start_save_light_levels();
  void lift_home();
  void lift_move();
  void lift_stop();
  void lift_sleep(bool on);
  void zoom_home();
  void zoom_move();

  // Lights, lift and zoom (demo_window_lights.cpp).
  void connect_light_handlers();
  // Light steps of the refresh: model and caption, stored levels, lift panel.
  void refresh_lights();
  void light_levels_saved(int result);

  void refresh_max_speeds();
  // A box naming the job that holds an axis asked for.
  void tell_refusal(const ClaimRefusal& refusal);
  void show_status(const std::string& text);
  void show_probe_log();
  void apply(const DemoView& view);
  void close_sequence();

  std::unique_ptr<Ui::Cdemo> ui_;
  std::vector<CMyButton*> jog_buttons_;
  Lamp lamp_;

  DemoTexts texts_;
  DemoFields fields_;
  double ratio_ = 0.5;
  AxisValues max_speeds_{};
  int output_word_ = 0xFFFF;
  UUnits u_units_;
  // The joystick speeds as read by the last refresh.
  StoredJoystickSpeeds joystick_speeds_;
  // Fields whose value the last refresh could not read: shown empty.
  std::set<int> unread_fields_;
  bool u_axis_fitted_ = true;
  LightGroup lights_;

  ProbeLog probe_log_;
  BurnInRunner burn_in_;
  StatusPoll poll_;
  QTimer timer_;
  bool applying_jog_speeds_ = false;
  bool closed_ = false;
  // A tick's reads are out, waiting off the window's thread.
  bool ticking_ = false;
  // The controller came back while they were out.
  bool resume_after_tick_ = false;
  // From a press of Save Level until its result is known.
  bool saving_light_levels_ = false;
  // Last: its worker is joined before anything else goes.
  LightLevelSave light_save_;
};

}  // namespace tunewright
