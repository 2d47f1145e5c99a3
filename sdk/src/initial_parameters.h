// The controller parameters movaris_initial reads into the cache, ascending:
// P33, P50..P52, P94 (trace switch), P95; in each block P100..P1099 the
// offsets 0 resolution, 4 acceleration, 6 maximum speed, 16 short-move floor,
// 23 in-position window, 36 / 37 soft limits; P1900..P1919 (function config).
#pragma once

#include <array>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"

namespace movaris::sdk {

inline constexpr int kInitialParameterCount = 96;

constexpr std::array<int, kInitialParameterCount> make_initial_parameters() {
  std::array<int, kInitialParameterCount> list{};
  std::size_t n = 0;
  for (int p : {33, 50, 51, 52, protocol::param::kTraceSwitch, 95}) list[n++] = p;
  for (int block = 100; block < 1100; block += 100)
    for (int k :
         {protocol::axis_offset::kResolution, protocol::axis_offset::kAcceleration, protocol::axis_offset::kMaxSpeed,
          protocol::axis_offset::kShortMoveFloor, protocol::axis_offset::kInposWindow,
          protocol::axis_offset::kSoftLimitPositive, protocol::axis_offset::kSoftLimitNegative})
      list[n++] = block + k;
  for (int i = 0; i < protocol::kFunctionConfigCount; ++i) list[n++] = protocol::kFunctionConfigFirst + i;
  return list;
}

inline constexpr std::array<int, kInitialParameterCount> kInitialParameters = make_initial_parameters();

}  // namespace movaris::sdk
