// What the demo's engines want shown, as plain data: texts, lamps, enabled
// states and ticks by control number, in the order they were decided (a later
// entry for the same control wins), and the rows of the input list. The
// window applies a view to its controls; tests read it directly.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tunewright {

// Control numbers the engines address.
namespace demo_id {
inline constexpr int kStatusLine = 1216;
inline constexpr int kFlagsLine = 1001;
inline constexpr int kActualCount = 1185;
inline constexpr int kBurnInStart = 1275;
inline constexpr int kJoystickEnable = 1339;
inline constexpr int kLinearToStart = 1087;
inline constexpr int kLinearToEnd = 1088;
inline constexpr int kMonitorText = 1004;
inline constexpr int kLiftState = 1011;
inline constexpr int kLiftPosition = 1003;
inline constexpr int kUSpeed = 1496;
// Positions and command counts of X, Y, Z, U.
inline constexpr std::array<int, 4> kPositions{1057, 1058, 1059, 1064};
inline constexpr std::array<int, 4> kCommandCounts{1061, 1062, 1060, 1063};
// Speeds of X, Y, Z.
inline constexpr std::array<int, 3> kSpeeds{1418, 1419, 1420};
// Light sliders (surface, bottom, coaxial) and the fields showing their values.
inline constexpr std::array<int, 3> kLightSliders{1253, 1254, 1264};
inline constexpr std::array<int, 3> kLightSliderValues{1527, 1528, 1529};
// Homing and point-move buttons of X, Y, Z, U.
inline constexpr std::array<int, 4> kHomingButtons{1190, 1191, 1210, 1211};
inline constexpr std::array<int, 4> kPointMoveButtons{1212, 1213, 1214, 1215};
// Status lamps of axis a: positive limit, negative limit, motion completed,
// homed (2000 + 4a ..), and the following-error lamp.
inline constexpr std::array<int, 4> kFollowingErrorLamps{1201, 1221, 1236, 1249};
constexpr int lamp(int axis, int bit_index) { return 2000 + 4 * axis + bit_index; }
}  // namespace demo_id

// Rows of the input list 1008.
enum InputRow { kRowEmergencyStop, kRowTouchProbe, kRowInput1, kRowInput2, kRowInput3, kRowCollided, kInputRows };

struct DemoView {
  std::vector<std::pair<int, std::string>> texts;
  std::vector<std::pair<int, bool>> lamps;
  std::vector<std::pair<int, bool>> enabled;
  std::vector<std::pair<int, bool>> ticks;
  // Column 1 of the input list, by row.
  std::array<std::optional<std::string>, kInputRows> inputs;
  // The probe-capture log has new lines: show it and scroll to its end.
  bool probe_log_grew = false;
  // The controller's last error word, when the tick read one: the window
  // keeps it as the program's last error.
  std::optional<int> last_error;

  void text(int id, std::string value) { texts.emplace_back(id, std::move(value)); }
  void lamp(int id, bool lit) { lamps.emplace_back(id, lit); }
  void enable(int id, bool on) { enabled.emplace_back(id, on); }
  void tick(int id, bool on) { ticks.emplace_back(id, on); }
  // Appends another view after this one.
  void append(const DemoView& later);

  // The last decision about a control, if any.
  std::optional<std::string> text_of(int id) const;
  std::optional<bool> lamp_of(int id) const;
  std::optional<bool> enabled_of(int id) const;
  std::optional<bool> tick_of(int id) const;
};

}  // namespace tunewright
