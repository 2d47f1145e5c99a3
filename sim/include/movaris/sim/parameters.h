// Parameters P0..P1999 of the simulated controller: the working copy that
// commands read and write, the flash copy that survives a restart, and
// parameter area 1 (which holds P16, the administrator password). Values are
// raw 32-bit words: an int32 or the bits of a float. Numbers and magic values
// come from protocol/; only the factory values are the simulator's own.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <set>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"

namespace movaris::sim {

using ParameterWords = std::array<std::uint32_t, protocol::kParameterCount>;

using protocol::axis_param;
using protocol::kFactoryDefaultsRequest;
using protocol::kUpdateRequest;

// The parameter block of a sane four-axis machine (resolutions, speeds,
// limits, joystick set-up, every feature of the function configuration):
// every window of the program opens on it without a complaint, and it fits
// the default machine (machine.h), so every diagnosis passes.
ParameterWords default_parameters();

inline std::uint32_t float_bits(float value) { return std::bit_cast<std::uint32_t>(value); }
inline float as_float(std::uint32_t word) { return std::bit_cast<float>(word); }

class ParameterStore {
 public:
  explicit ParameterStore(std::uint32_t admin_password);

  static constexpr bool valid(int number) { return number >= 0 && number < protocol::kParameterCount; }

  // Through the selected area, as CMD_READ_PARAM and CMD_WRITE_PARAM do.
  std::uint32_t read(int number) const;
  void write(int number, std::uint32_t value);
  int selected_area() const { return area_; }
  void select_area(int area) { area_ = area; }

  ParameterWords& working() { return working_; }
  ParameterWords& flash() { return flash_; }
  ParameterWords& area1() { return area1_; }
  const ParameterWords& working() const { return working_; }
  const ParameterWords& flash() const { return flash_; }
  const ParameterWords& area1() const { return area1_; }

  float working_float(int number) const { return as_float(working_[number]); }
  std::int32_t working_int(int number) const { return static_cast<std::int32_t>(working_[number]); }

  // Numbers this controller's firmware does not know: CMD_READ_PARAM and
  // CMD_WRITE_PARAM refuse them with STATUS_BAD_ARGUMENT, as they refuse
  // numbers beyond the table.
  std::set<int> unknown;
  bool known(int number) const { return valid(number) && !unknown.contains(number); }
  // Numbers whose reads a half-working controller refuses with
  // STATUS_BAD_ARGUMENT while their writes still take.
  std::set<int> unreadable;
  bool readable(int number) const { return known(number) && !unreadable.contains(number); }

  void store_to_flash() { flash_ = working_; }
  // What a restart does with the parameters: area 0 selected, working copy
  // from flash, factory defaults applied when flash P98 asks for them.
  // Returns true when the defaults were loaded.
  bool reload_at_restart();

 private:
  ParameterWords working_;
  ParameterWords flash_;
  ParameterWords area1_{};
  int area_ = 0;
};

}  // namespace movaris::sim
