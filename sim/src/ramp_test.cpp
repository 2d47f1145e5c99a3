/*
 * RampTable decodes a ramp request payload into a type, axis, target, cumulative tick time points,
 * two channels and a speed. It checks that the time points ascend, derives how many ticks to skip
 * between samples and how many samples to keep, and plans the motion as a Profile of dwell, ramp
 * up, cruise, ramp down and settle. RampCapture hands back recorded samples per channel, with 0
 * for any index outside the recording.
 */
#include "movaris/sim/ramp_test.h"

#include <algorithm>

#include "movaris/protocol/byte_order.h"

namespace movaris::sim {

// Target and speed are little-endian floats at offsets 2 and 50; the time points are little-endian
// words from offset 6, four bytes each.
RampTable RampTable::parse(std::span<const std::uint8_t> payload) {
  RampTable t;
  t.type = payload[0];
  t.axis = payload[1];
  t.target = protocol::get_f32_le(payload.data() + 2);
  for (std::size_t k = 0; k < t.time_points.size(); ++k)
    t.time_points[k] = static_cast<std::int32_t>(protocol::get_u32_le(payload.data() + 6 + 4 * k));
  t.channels = {payload[43], payload[44]};
  t.speed = protocol::get_f32_le(payload.data() + 50);
  return t;
}

bool RampTable::time_points_ascend() const {
  if (time_points[0] < 0) return false;
  for (std::size_t k = 1; k < time_points.size(); ++k)
    if (time_points[k] < time_points[k - 1]) return false;
  return true;
}

// Rounds ticks up to whole multiples of the sample limit and subtracts one. If time_points[4] is
// 2.5 times kRampMaxSamples, the result is 3 − 1 = 2, so every third tick is kept; short ramps
// give 0.
int RampTable::decimation() const {
  const std::int64_t ticks = time_points[4];
  return std::max(0, static_cast<int>((ticks + kRampMaxSamples - 1) / kRampMaxSamples) - 1);
}

// The ticks divided by the sampling step, capped at the sample limit.
int RampTable::sample_count() const {
  return static_cast<int>(std::min<std::int64_t>(kRampMaxSamples, time_points[4] / std::max(1, decimation() + 1)));
}

std::optional<Profile> RampTable::plan(SimTime t, Profile::State from) const {
  // Time points are cumulative, so each phase lasts the difference between neighbouring points.
  const auto span = [this](int a, int b) { return seconds(kRampTick * (time_points[b] - time_points[a])); };
  const double dwell = seconds(kRampTick * time_points[0]);
  const double up = span(0, 1), cruise = span(1, 2), down = span(2, 3), settle = span(3, 4);
  const double distance = target - from.position;
  // The distance is the area of the speed trapezoid. With up 1 s, cruise 2 s and down 1 s, reach
  // is 3, so a 30 mm move needs a peak of 10 mm/s.
  const double reach = up / 2 + cruise + down / 2;  // distance per mm/s of peak speed
  // The plan changes speed only along ramps: a distance needs both.
  if (distance != 0.0 && (up <= 0.0 || down <= 0.0)) return std::nullopt;
  const double peak = distance != 0.0 ? distance / reach : 0.0;
  // The plan always starts from rest at the current position and ignores from.velocity.
  Profile plan = Profile::pieces(t, {from.position, 0.0});
  plan.append(dwell, 0.0);
  plan.append(up, up > 0.0 ? peak / up : 0.0);
  plan.append(cruise, 0.0);
  plan.append(down, down > 0.0 ? -peak / down : 0.0);
  plan.append(settle, 0.0);
  return plan;
}

std::int32_t RampCapture::sample(int channel, std::int64_t index) const {
  const auto& values = samples[static_cast<std::size_t>(channel)];
  return index >= 0 && index < static_cast<std::int64_t>(values.size()) ? values[static_cast<std::size_t>(index)] : 0;
}

}  // namespace movaris::sim
