// The ramp test of the PID page: CMD_TEST_TRAJECTORY's table, the plan it
// describes, and the capture of two channels while it runs.
//
// Time points count ticks (kRampTick): the axis dwells until time point 0,
// accelerates until 1, runs until 2, decelerates until 3 and settles until 4
// (5 to 8 repeat 4). Every (decimation + 1) ticks from the start the capture
// takes one sample of each channel; decimation = ceil(time point 4 /
// kRampMaxSamples) - 1, so at most kRampMaxSamples samples. A channel code is
// a quantity of protocol/ramp_test.h plus the axis: the scale count, the
// following error in um, the planned speed in um/s, the scale's counts per
// 10 ms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "movaris/protocol/ramp_test.h"
#include "movaris/sim/clock.h"
#include "movaris/sim/profile.h"

namespace movaris::sim {

inline constexpr SimTime kRampTick = std::chrono::microseconds(protocol::kRampTickMicroseconds);
using protocol::kRampMaxSamples;
using protocol::kRampTestType;

struct RampTable {
  std::uint8_t type = 0;
  std::uint8_t axis = 0;
  float target = 0.0f;  // mm
  std::array<std::int32_t, protocol::kRampTimePoints> time_points{};
  std::array<std::uint8_t, 2> channels{};
  float speed = 0.0f;

  // From the 60-byte payload (little-endian fields).
  static RampTable parse(std::span<const std::uint8_t> payload);
  bool time_points_ascend() const;
  int decimation() const;
  int sample_count() const;
  // The plan from `from` to the target along the time points; empty when the
  // time points leave no time to travel a distance.
  std::optional<Profile> plan(SimTime t, Profile::State from) const;
};

struct RampCapture {
  int axis = 0;
  std::array<std::uint8_t, 2> channels{};
  int count = 0;  // samples the test takes
  SimTime start{0};
  SimTime period{0};
  SimTime end{0};  // time point 4
  std::array<std::vector<std::int32_t>, 2> samples;

  int taken() const { return static_cast<int>(samples[0].size()); }
  bool complete() const { return taken() >= count; }
  SimTime next_sample() const { return start + period * taken(); }
  // Sample `index` of channel 0 or 1; 0 where none was taken.
  std::int32_t sample(int channel, std::int64_t index) const;
};

}  // namespace movaris::sim
