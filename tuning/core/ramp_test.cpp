/*
 * Stateless helpers behind the ramp test. ramp_time_points turns speed, acceleration and travel
 * into tick time points, and ramp_payload packs them with the axis, channels, target and speed for
 * ramp_start. ramp_progress then polls the captured count, and read_capture fetches a channel
 * block by block. convert_capture and the sample timing turn raw samples into curve values and X
 * values. The PID helpers read acceleration, Kp and Kvff per axis, and write the two gains behind
 * the login password.
 */
#include "tunewright/tuning/ramp_test.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/frame.h"
#include "tunewright/login.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr const char* kSection = "Setting guide step2";
// The first time point is this fixed tick count, while kDwellMs shifts every later point.
constexpr std::int32_t kDwellTicks = 1000;
constexpr float kDwellMs = 50.0f;
constexpr float kSettleMs = 300.0f;
// The smallest float that no longer fits int32.
constexpr float kInt32Limit = 2147483648.0f;

// Commands go through the pass-through code of the command catalogue.
int code_of(proto::Command command) { return proto::pass_through_code(command); }

// The tick count of t ms, or nothing when it does not fit int32.
std::optional<std::int32_t> ticks(float ms) {
  const float count = ms / kRampTickMs;
  if (!(count > -kInt32Limit && count < kInt32Limit)) return std::nullopt;
  return static_cast<std::int32_t>(count);
}

}  // namespace

// An int with no matching case, such as 7, falls past the switch and gets the scale count channel.
std::uint8_t capture_channel(int quantity, int axis) {
  switch (static_cast<RampQuantity>(quantity)) {
    case RampQuantity::planning_speed:
      return proto::capture_channel_code(proto::capture_channel::kPlannedSpeed, axis);
    case RampQuantity::actual_speed:
      return proto::capture_channel_code(proto::capture_channel::kActualSpeed, axis);
    case RampQuantity::follow_error:
      return proto::capture_channel_code(proto::capture_channel::kFollowingError, axis);
  }
  return proto::capture_channel_code(proto::capture_channel::kScaleCount, axis);
}

// Example: v 10, acc 100, x 5 gives tacc 100 and ends at 150, 550, 650 and 950 ms before
// conversion to ticks. A speed or acceleration of 0 makes a time infinite or NaN and gets the
// too-long refusal.
RampPlan ramp_time_points(float speed, float acceleration, float target, const std::string& caption) {
  const float tacc = std::fabs(speed / acceleration) * 1000.0f;
  const float t1 = tacc + kDwellMs;
  const float t2 = t1 + (std::fabs(target / speed) * 1000.0f - tacc);
  const float t3 = t2 + tacc;
  const float t4 = t3 + kSettleMs;
  RampTimes times{};
  times[0] = kDwellTicks;
  const float ends[] = {t1, t2, t3, t4};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::optional<std::int32_t> tick = ticks(ends[k]);
    if (!tick) return {std::nullopt, {lookup_text(kSection, "Move too long"), caption, NoticeIcon::exclamation}};
    times[k + 1] = *tick;
  }
  // Example: v 10, acc 100, x 0.5: the run time 50 ms is less than tacc 100 ms, so t2 is 100 ms,
  // before t1 at 150 ms. The refusal then names 1.000 mm as the shortest move.
  if (times[2] < times[1]) {
    const double shortest = static_cast<double>(speed) * speed / std::fabs(static_cast<double>(acceleration));
    const std::string text =
        fill_in(lookup_text(kSection, "Move too short"),
                {format_general(speed, 6), format_general(acceleration, 6), format_fixed(shortest, 3)});
    return {std::nullopt, {text, caption, NoticeIcon::exclamation}};
  }
  // Every entry after the fifth repeats the last time point.
  std::fill(times.begin() + 5, times.end(), times[4]);
  return {times, {}};
}

// Little-endian layout: type, axis, target f32 at byte 2, then each time point as u32 from byte 6.
// The observed channels sit at bytes 43 and 44, and the speed f32 at byte 50; the other bytes keep
// fixed values.
std::array<std::uint8_t, kRampTableSize> ramp_payload(const RampRequest& request) {
  std::array<std::uint8_t, kRampTableSize> p{};
  p[0] = proto::kRampTestType;
  p[1] = static_cast<std::uint8_t>(request.axis);
  proto::put_f32_le(request.target, &p[2]);
  for (std::size_t k = 0; k < request.times.size(); ++k)
    proto::put_u32_le(static_cast<std::uint32_t>(request.times[k]), &p[6 + 4 * k]);
  p[42] = 0;
  p[43] = request.blue_channel;
  p[44] = request.red_channel;
  p[45] = 0;
  proto::put_u16_le(0, &p[46]);
  p[48] = 1;
  p[49] = 1;
  proto::put_f32_le(request.speed, &p[50]);
  return p;
}

// An 8-byte reply is expected: decimation first, then sample count. A count read as -1 is clamped
// to 0, and one above kRampMaxSamples to that limit.
RampStart ramp_start(Controller& controller, const RampRequest& request) {
  const auto payload = ramp_payload(request);
  std::array<std::uint8_t, proto::kMaxReplyPayload> reply{};
  RampStart start;
  start.result =
      controller.super_command(code_of(proto::CMD_TEST_TRAJECTORY), kRampTableSize, 8, payload.data(), reply.data());
  if (start.result != 0) return start;
  start.decimation = static_cast<std::int32_t>(proto::get_u32_le(&reply[0]));
  start.sample_count = std::clamp(static_cast<std::int32_t>(proto::get_u32_le(&reply[4])), 0, kRampMaxSamples);
  return start;
}

RampProgress ramp_progress(Controller& controller) {
  std::array<std::uint8_t, proto::kMaxReplyPayload> reply{};
  RampProgress progress;
  // No request payload. The 5-byte reply carries the captured count at bytes 1 to 4.
  progress.result = controller.super_command(code_of(proto::CMD_TEST_PROGRESS), 0, 5, nullptr, reply.data());
  if (progress.result == 0) progress.captured = static_cast<std::int32_t>(proto::get_u32_le(&reply[1]));
  return progress;
}

// Integer division plus one, so n = 2 * kCaptureReadSamples takes 3 blocks, the last one yielding
// no samples.
int capture_blocks(int n) { return n / kCaptureReadSamples + 1; }

// Truncated, and the last block shows less than 100: block 2 of 3 gives 66%.
std::string capture_percent(int b, int blocks) {
  return format_int(static_cast<int>(static_cast<float>(b) / static_cast<float>(blocks) * 100.0f)) + "%";
}

int read_capture(Controller& controller, int channel, int n, std::vector<std::int32_t>& samples,
                 const std::function<void(int block, int blocks)>& progress) {
  // The clamp keeps samples within kRampMaxSamples, and gives an empty vector for a negative n.
  n = std::clamp(n, 0, kRampMaxSamples);
  samples.assign(static_cast<std::size_t>(n), 0);
  const int blocks = capture_blocks(n);
  for (int b = 0; b < blocks; ++b) {
    // Request: byte 0 stays 0, byte 1 is the channel, then the first index and a full block's
    // count, each as u32. A full block is asked for even near the end.
    std::array<std::uint8_t, 10> request{};
    request[1] = static_cast<std::uint8_t>(channel);
    proto::put_u32_le(static_cast<std::uint32_t>(b * kCaptureReadSamples), &request[2]);
    proto::put_u32_le(kCaptureReadSamples, &request[6]);
    std::array<std::uint8_t, proto::kMaxReplyPayload> reply{};
    const int result = controller.super_command(code_of(proto::CMD_READ_CAPTURE), static_cast<int>(request.size()),
                                                static_cast<int>(reply.size()), request.data(), reply.data());
    if (result != 0) return result;
    for (int i = 0; i < kCaptureReadSamples; ++i) {
      const int at = b * kCaptureReadSamples + i;
      // Samples past n from the last block are dropped.
      if (at >= n) break;
      samples[static_cast<std::size_t>(at)] = static_cast<std::int32_t>(proto::get_u32_le(&reply[4 * i]));
    }
    if (progress) progress(b, blocks);
  }
  return 0;
}

// Example: a planned speed or following error of 12345 gives 12.345. An actual speed of 50 with
// resolution 0.001 gives 5000 counts, so 5. A quantity outside the three passes through raw.
std::vector<double> convert_capture(int quantity, std::span<const std::int32_t> raw, float resolution) {
  std::vector<double> curve;
  curve.reserve(raw.size());
  for (const std::int32_t r : raw) {
    switch (static_cast<RampQuantity>(quantity)) {
      case RampQuantity::planning_speed:
      case RampQuantity::follow_error:
        curve.push_back(r / 1000.0);
        break;
      case RampQuantity::actual_speed: {
        // The controller's int32 product, wrapping as it does.
        const auto counts = static_cast<std::int32_t>(static_cast<std::int64_t>(r) * 100);
        curve.push_back(static_cast<double>(static_cast<float>(counts) * resolution));
        break;
      }
      default:
        curve.push_back(r);
    }
  }
  return curve;
}

// Decimation 0 gives one tick per sample, and decimation 3 gives four.
float sample_period_ms(int decimation) { return static_cast<float>(decimation + 1) * kRampTickMs; }

std::vector<double> sample_times(int n, float dt) {
  std::vector<double> x(static_cast<std::size_t>(std::max(n, 0)));
  // Computed in float and then widened, so the X values match single-precision arithmetic.
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(static_cast<float>(i) * dt);
  return x;
}

PidValues read_pid_values(Controller& controller, int axis) {
  PidValues values;
  // Each read's parameter is noted in failed when it fails, and its value is then empty.
  const auto read = [&](int offset) {
    const int number = proto::axis_param(axis, offset);
    return values.failed.note(number, read_param_f32(controller, number)).value;
  };
  values.acceleration = read(proto::axis_offset::kAcceleration);
  values.kp = read(proto::axis_offset::kKp);
  values.kvff = read(proto::axis_offset::kKvff);
  return values;
}

// Both writes go through write_guarded with the password; Kp is listed before Kvff.
WriteOutcome write_pid_gains(Controller& controller, int axis, float kp, float kvff, std::int32_t password) {
  return write_guarded(controller, password,
                       {float_param_write(proto::axis_param(axis, proto::axis_offset::kKp), kp),
                        float_param_write(proto::axis_param(axis, proto::axis_offset::kKvff), kvff)});
}

}  // namespace tunewright
