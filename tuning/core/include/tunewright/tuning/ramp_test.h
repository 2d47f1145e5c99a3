// The PID page's ramp test without a window: the trapezoidal profile's time
// points and CMD_TEST_TRAJECTORY's payload, the progress poll, the block-wise
// capture read, the conversion of raw samples into curves, and the Kp/Kvff
// load and write of an axis.
//
// Nothing here keeps state; every function talks to the controller it is
// given and may run on any thread (the library serialises exchanges).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "movaris/protocol/ramp_test.h"
#include "tunewright/controller.h"
#include "tunewright/notice.h"
#include "tunewright/param_access.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

// The page reads, converts and plots at most kRampMaxSamples per channel,
// kCaptureReadSamples per CMD_READ_CAPTURE.
using movaris::protocol::kCaptureReadSamples;
using movaris::protocol::kRampMaxSamples;
using movaris::protocol::kRampTableSize;
using movaris::protocol::kRampTimePoints;
// The time points' tick in ms.
inline constexpr float kRampTickMs = movaris::protocol::kRampTickMicroseconds / 1000.0f;

// The quantities of the blue and red lists, by entry.
enum class RampQuantity { planning_speed = 0, actual_speed = 1, follow_error = 2 };

// The capture channel of list entry `quantity` for axis a (a itself for an
// entry outside the three).
std::uint8_t capture_channel(int quantity, int axis);

using RampTimes = std::array<std::int32_t, kRampTimePoints>;

// Time points of a ramp at speed v (mm/s) and acceleration acc (mm/s^2) over
// |x| mm from the start position 0, or the reason it cannot run.
struct RampPlan {
  std::optional<RampTimes> times;
  Notice refusal;  // when there are no times
};
// Single-precision arithmetic, each tick count truncated toward zero: dwell
// 50 ms, accelerate |v/acc|, run at v, decelerate, settle 300 ms. A move
// shorter than v^2/acc never reaches v (its time points would run backwards)
// and a profile whose ticks do not fit int32 cannot be sent: both are refused
// with a message naming the limit. caption: the message box's caption.
RampPlan ramp_time_points(float speed, float acceleration, float target, const std::string& caption);

// What CMD_TEST_TRAJECTORY carries.
struct RampRequest {
  int axis = 0;
  std::uint8_t blue_channel = 0;
  std::uint8_t red_channel = 0;
  float speed = 0.0f;   // mm/s
  float target = 0.0f;  // mm
  RampTimes times{};
};
std::array<std::uint8_t, kRampTableSize> ramp_payload(const RampRequest& request);

struct RampStart {
  int result = 0;
  int decimation = 0;
  int sample_count = 0;  // 0..kRampMaxSamples
};
// Sends the test; on result 0 the reply's decimation and sample count (a
// count above kRampMaxSamples taken as that, a negative one as 0).
RampStart ramp_start(Controller& controller, const RampRequest& request);

// CMD_TEST_PROGRESS: the samples captured so far; nothing when the exchange
// failed (result: its result).
struct RampProgress {
  int result = 0;
  std::optional<std::int32_t> captured;
};
RampProgress ramp_progress(Controller& controller);

// Blocks of kCaptureReadSamples that a read of n samples takes (one even for
// n = 0).
int capture_blocks(int n);
// Progress text of a read after block b (counted from 0) of `blocks`.
std::string capture_percent(int b, int blocks);

// Reads n samples (at most kRampMaxSamples) of channel 0 (blue) or 1 (red)
// into samples, block by block; after each block progress(b, blocks) runs.
// 0, or the first failing block's result (samples then hold what came).
int read_capture(Controller& controller, int channel, int n, std::vector<std::int32_t>& samples,
                 const std::function<void(int block, int blocks)>& progress = {});

// Raw samples of a quantity as the curve shows them; resolution: k0 of the
// axis (mm per count), used by the actual speed.
std::vector<double> convert_capture(int quantity, std::span<const std::int32_t> raw, float resolution);

// Milliseconds between samples for the start reply's decimation.
float sample_period_ms(int decimation);
// X values of n samples: (float)(i * dt).
std::vector<double> sample_times(int n, float dt);

// The PID page's values of an axis: k4 acceleration, k10 Kp, k13 Kvff.
// Nothing for a value whose read failed (listed in failed).
struct PidValues {
  std::optional<float> acceleration;
  std::optional<float> kp;
  std::optional<float> kvff;
  UnreadParams failed;
};
PidValues read_pid_values(Controller& controller, int axis);
// Authentication with the login password, then k10 := kp and k13 := kvff,
// both sent whatever the first returned; the failed writes are noted (the
// caller stores to flash next and tells what failed).
WriteOutcome write_pid_gains(Controller& controller, int axis, float kp, float kvff, std::int32_t password);

// Ranges of the two gains.
inline constexpr double kKpMin = 0.00001;
inline constexpr double kKpMax = 100;
inline constexpr double kKvffMin = 0.1;
inline constexpr double kKvffMax = 2;

}  // namespace tunewright
