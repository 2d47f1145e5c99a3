// The joystick-box window: CJoystickDialog (template 108), in which the
// service engineer sets up the joystick box attached to the controller (the
// box model or solution, sleep time, dead band, stick directions, power
// scheme) and calibrates the stick, and watches what the box reports: the
// deflections as moving markers, four keys as lamps, the raw converter values
// and the box's supply level.
//
// Ownership: the main window creates it with itself as parent; the window
// registers itself in theApp.m_pJoystickDlg and deletes itself when it is
// closed (WA_DeleteOnClose). It keeps nothing between openings: everything
// it changes lives in controller parameters (joystick_settings.h). Closing or
// destroying it (the firmware update does) stops its 100 ms display timer.
// A failed display read stops the timer (and ends a calibration under way);
// it runs again once the main window has the controller back.
//
// Values as read from the controller go back as read and never block a
// handler; only typed values are checked. A value the controller did not give
// is shown empty (a direction box half-ticked, no radio ticked), the window
// names it and offers to read again, and Apply writes nothing while such a
// value is neither read nor given. A write or store that failed is told once
// at the end of the handler.
//
// Threads: everything runs on the user-interface thread; the flash saves of
// Apply, a direction box and the solution switch run on the save worker
// while the modal wait dialog is shown (the display keeps ticking meanwhile).
// Library calls go through theApp.controller; the raw values come from
// g_joystick_raw, which the main window's poll reads.
#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "tunewright/demo/joystick_calibration.h"
#include "tunewright/demo/joystick_display.h"
#include "tunewright/demo/joystick_settings.h"
#include "tunewright/widgets/lamp.h"
#include "tunewright/widgets/tool_window.h"
#include "tunewright/write_outcome.h"

namespace Ui {
class CJoystickDialog;
}

namespace tunewright {

// Control numbers of template 108 that the window's code addresses.
namespace joystick_id {
inline constexpr int kSleepEdit = 1493;
inline constexpr int kDeadBandEdit = 1024;
inline constexpr int kNonLinearityEdit = 1025;
inline constexpr int kXyText = 1318;
inline constexpr int kZText = 1320;
inline constexpr int kXyArea = 1538;
inline constexpr int kZArea = 1086;
inline constexpr int kXyMarker = 1022;
inline constexpr int kZMarker = 1023;
inline constexpr int kKeyGroup = 1319;
inline constexpr int kDirectionGroup = 1516;
inline constexpr int kCalibrate = 1032;
inline constexpr int kShowCalibration = 1035;
inline constexpr int kApply = 1331;
inline constexpr int kMessages = 1008;
// Solution radios, index 0..3 (P64 6..9).
inline constexpr std::array<int, 4> kSolutions{1037, 1038, 1039, 1040};
// Power scheme radios 0..2.
inline constexpr std::array<int, 3> kPowerSchemes{1036, 1006, 1007};
// Reversed direction of X, Y, Z.
inline constexpr std::array<int, 3> kReversed{997, 998, 999};
// Lamps of bits 0..3 of the key word, and of the second key word.
inline constexpr std::array<int, 4> kKeyLamps{1018, 1019, 1020, 1021};
inline constexpr std::array<int, 4> kSecondKeyLamps{1014, 1015, 1016, 1017};
}  // namespace joystick_id

class CJoystickDialog : public ToolWindow {
  Q_OBJECT
 public:
  // Creates, initialises and shows the window and registers it in theApp.
  explicit CJoystickDialog(QWidget* parent);
  ~CJoystickDialog() override;

  // One tick of the 100 ms display.
  void OnTimer();
  // The close box and every other close: stops the display.
  void reject() override;

  const JoystickSettings& settings() const { return settings_; }
  const JoystickCalibration& calibration() const { return calibration_; }
  bool display_running() const { return timer_.isActive(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnInitDialog();
  void load_texts();
  void connect_handlers();

  // The data exchange: false (message shown, focus on the edit) when a
  // visible field does not pass; nothing is taken then.
  bool take_fields();
  void show_fields();
  // Reads the settings (again), shows them, and while some could not be read
  // names them and offers to read again.
  void load_settings();
  void take_loaded(const LoadedJoystick& loaded);
  // The loaded values Apply would need that were neither read nor given.
  UnreadParams unwritten_values() const;
  // The engineer gave this parameter's value (a click that wrote it).
  void given(int number);
  // Apply writes P55: the solution is known and has a power scheme.
  bool power_written() const;
  std::vector<ParamWrite> writes_of_apply() const;

  // Handlers.
  void apply_settings();
  void toggle_direction(int axis);
  void switch_solution();
  void calibrate();
  void show_calibration_data();

  // The failures of a write sequence, in one box.
  void tell_failures(const WriteOutcome& outcome);
  void show_message(const std::string& text);
  void show_readings(const JoystickReadings& readings);
  void move_indicators(const std::array<int, 3>& deflection);
  // Stops the display and leaves the registry.
  void close_display();

  template <std::size_t N>
  std::array<QAbstractButton*, N> radios(const std::array<int, N>& ids) const;

  std::unique_ptr<Ui::CJoystickDialog> ui_;
  Lamp key_lamp_;
  Lamp second_key_lamp_;

  JoystickTexts texts_;
  JoystickSettings settings_;
  std::optional<std::int32_t> loaded_sleep_ms_;  // P46 as read at the start
  UnreadParams unread_;                          // of the last load, less what was given since
  JoystickCalibration calibration_;
  std::array<int, 3> deflection_{};
  QTimer timer_;
  bool closed_ = false;
};

}  // namespace tunewright
