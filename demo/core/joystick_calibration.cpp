/*
 * Calibrates the joystick in three steps. start claims the stick axes and sets every range to one
 * starting value. widen, called while running, stretches each axis's minimum and maximum with raw
 * readings. finish averages kCentreReads ADC readings into the centres, rejects axes with too
 * little room on either side, then writes maximum, minimum, centre and an optional dead band to
 * each axis's parameters and saves to flash. abort drops it. The claim is held from start until
 * the calibration ends, and only a failed store keeps it running.
 */
#include "tunewright/demo/joystick_calibration.h"

#include <utility>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// The calibration asks for 12 reply bytes; X, Y, Z are the first six.
constexpr int kCentreReplySize = 12;

// The sums are 64-bit so that many 16-bit readings add up without overflow.
struct CentreReads {
  int result = 0;  // the first failing read's, else 0
  std::array<std::int64_t, kStickAxes> sums{};
};

// Each read sends an empty four-byte request for a 12-byte reply, with the axis values as
// big-endian 16-bit words at bytes 0, 2 and 4. The first failing read ends the loop, and its sums
// are then not used.
CentreReads read_centres(Controller& controller) {
  CentreReads reads;
  for (int n = 0; n < kCentreReads; ++n) {
    std::array<std::uint8_t, 4> request{};
    std::array<std::uint8_t, kCentreReplySize> reply{};
    const int result = controller.super_command(proto::pass_through_code(proto::CMD_READ_JOYSTICK_ADC), 0,
                                                kCentreReplySize, request.data(), reply.data());
    if (result != 0) {
      reads.result = result;
      return reads;
    }
    for (std::size_t axis = 0; axis < kStickAxes; ++axis) reads.sums[axis] += proto::get_u16_be(&reply[2 * axis]);
  }
  return reads;
}

}  // namespace

// An axis counts when its maximum or its minimum lies closer to the centre than
// kCalibrationMargin.
int count_narrow_axes(const CalibrationValues& values) {
  int narrow = 0;
  for (const AxisRange& range : values)
    if (range.maximum - range.centre < kCalibrationMargin || range.centre - range.minimum < kCalibrationMargin)
      ++narrow;
  return narrow;
}

// The text is "result:<n>", then one line per axis holding "index:value" for maximum, minimum and
// centre. The indexes run on across axes, so the second line starts "3:".
std::string calibration_failure_text(int narrow_axes, const CalibrationValues& values) {
  std::string text = join("result:", format_int(narrow_axes));
  int index = 0;
  for (const AxisRange& range : values) {
    text += "\r\n";
    for (const std::int32_t value : {range.maximum, range.minimum, range.centre}) {
      if (index % 3 != 0) text += ",";
      text += join(format_int(index), ":", format_int(value));
      ++index;
    }
  }
  return text;
}

// Any earlier claim is released first, so a restart holds only one. With three stick axes the mask
// is 0b111.
std::optional<ClaimRefusal> JoystickCalibration::start() {
  claim_.release();
  ClaimOutcome claimed = axis_claims().claim(MotionJob::joystick_calibration, (1u << kStickAxes) - 1);
  if (!claimed.granted()) return claimed.refused;
  claim_ = std::move(claimed.claim);
  running_ = true;
  // Every field starts equal, so the first readings in widen move the maximum and minimum apart.
  values_.fill(AxisRange{kCalibrationStart, kCalibrationStart, kCalibrationStart});
  return std::nullopt;
}

void JoystickCalibration::widen(const std::array<int, kStickAxes>& raw) {
  if (!running_) return;
  for (std::size_t axis = 0; axis < kStickAxes; ++axis) {
    AxisRange& range = values_[axis];
    if (raw[axis] > range.maximum) range.maximum = raw[axis];
    if (raw[axis] < range.minimum) range.minimum = raw[axis];
  }
}

bool JoystickCalibration::abort() {
  if (!running_) return false;
  running_ = false;
  claim_.release();
  values_.fill(kCalibrationReset);
  return true;
}

CalibrationOutcome JoystickCalibration::finish(Controller& controller, Clock& clock,
                                               std::optional<std::int32_t> dead_band) {
  // Running stops before any read, so widen ignores readings while finish works or after it fails.
  running_ = false;
  CalibrationOutcome outcome;
  // A failed read would make a centre of whatever the reply buffer held.
  const CentreReads reads = read_centres(controller);
  if (reads.result != 0) {
    outcome.result = CalibrationOutcome::Result::read_failed;
    outcome.read_result = reads.result;
    // The caller still gets the ranges as widened, before the reset below.
    outcome.measured = values_;
    values_.fill(kCalibrationReset);
    claim_.release();
    return outcome;
  }
  for (std::size_t axis = 0; axis < kStickAxes; ++axis)
    values_[axis].centre = static_cast<std::int32_t>(reads.sums[axis] / kCentreReads);
  outcome.measured = values_;

  outcome.narrow_axes = count_narrow_axes(values_);
  if (outcome.narrow_axes > 0) {
    outcome.result = CalibrationOutcome::Result::too_narrow;
    values_.fill(kCalibrationReset);
    claim_.release();
    return outcome;
  }

  // Each axis gets up to four writes. The dead band is skipped when none was given, and when given
  // it goes to every axis.
  for (int axis = 0; axis < kStickAxes; ++axis) {
    const AxisRange& range = values_[static_cast<std::size_t>(axis)];
    for (const auto& [offset, value] : {std::pair{proto::axis_offset::kJoystickMax, std::optional{range.maximum}},
                                        std::pair{proto::axis_offset::kJoystickMin, std::optional{range.minimum}},
                                        std::pair{proto::axis_offset::kJoystickCentre, std::optional{range.centre}},
                                        std::pair{proto::axis_offset::kJoystickDeadBand, dead_band}}) {
      if (!value) continue;
      const int number = proto::axis_param(axis, offset);
      outcome.writes.param_write(number, write_param_i32(controller, number, *value));
    }
  }
  // The flash save runs whatever the parameter writes returned; ok() then judges them together.
  outcome.writes.flash_save(flash_save_thread(controller, clock));
  outcome.result = outcome.writes.ok() ? CalibrationOutcome::Result::stored : CalibrationOutcome::Result::not_stored;
  // Not stored, the calibration goes on with its ranges, so that ending it
  // again writes and stores once more.
  running_ = outcome.result == CalibrationOutcome::Result::not_stored;
  if (!running_) claim_.release();
  return outcome;
}

}  // namespace tunewright
