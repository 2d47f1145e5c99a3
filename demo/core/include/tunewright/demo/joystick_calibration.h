// Calibrating the joystick box's stick, without the window.
//
// Started, the ranges of X, Y and Z all sit at 530; every display tick then
// widens them with the raw converter values the main window's poll read
// (g_joystick_raw) while the engineer moves the stick to its ends and lets it
// go. Finished, it reads the resting converter values five times for the
// centres and checks that every axis reaches at least 300 counts beyond its
// centre either way. Only then are the ranges and the dead band written and
// stored; a failed write or store is noted for the window to tell and leaves
// the calibration running with its ranges, so that it can be ended again. A
// failed read writes nothing. While it runs the stick may move X, Y and Z: it
// claims them (axis_claims.h) from start to its end or abort, and does not
// start while another job holds one of them. The window owns one and calls
// it on the user-interface thread; the store runs inline there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tunewright/axis_claims.h"
#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/demo/joystick_settings.h"
#include "tunewright/flash_save.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

// Where every value starts when a calibration begins.
inline constexpr std::int32_t kCalibrationStart = 530;
// What the window shows after a calibration that failed.
inline constexpr AxisRange kCalibrationReset{1023, 0, 512};
// Counts the stick must reach beyond its centre in both directions.
inline constexpr std::int32_t kCalibrationMargin = 300;
// Reads of the resting stick averaged into the centres.
inline constexpr int kCentreReads = 5;

struct CalibrationOutcome {
  enum class Result {
    read_failed,  // a centre read failed: nothing written
    too_narrow,   // an axis fell short of the margin: nothing written
    not_stored,   // a write or the store failed (writes holds which)
    stored,
  };
  Result result = Result::read_failed;
  int read_result = 0;  // the failing read's result
  int narrow_axes = 0;
  // The ranges as measured, before the window's values were reset.
  CalibrationValues measured{};
  WriteOutcome writes;
};

// How many axes fall short of the margin on either side of their centre.
int count_narrow_axes(const CalibrationValues& values);
// The failure box: "result:<count>" and the nine values, maximum, minimum
// and centre of X, then of Y, then of Z, three to a line.
std::string calibration_failure_text(int narrow_axes, const CalibrationValues& values);

class JoystickCalibration {
 public:
  explicit JoystickCalibration(const CalibrationValues& values = {}) : values_(values) {}

  bool running() const { return running_; }
  const CalibrationValues& values() const { return values_; }

  // Refused (nothing changes) while another job holds X, Y or Z.
  std::optional<ClaimRefusal> start();
  // Widens each axis's range with its raw value; nothing unless running.
  void widen(const std::array<int, kStickAxes>& raw);
  // Ends a running calibration that cannot go on (the link failed): nothing
  // is written, the window's values go to kCalibrationReset as after a
  // failure. False when none was running.
  bool abort();
  // Ends the calibration: the centre reads, the check, and on success the
  // writes of k24, k25, k26 and k28 (the dead band) per axis and the store;
  // the three dead bands only when there is one (read or typed).
  // A failed read or check leaves the window's values at kCalibrationReset;
  // a failed write or store keeps them and the calibration running.
  CalibrationOutcome finish(Controller& controller, Clock& clock, std::optional<std::int32_t> dead_band);

 private:
  CalibrationValues values_;
  bool running_ = false;
  MotionClaim claim_;
};

}  // namespace tunewright
