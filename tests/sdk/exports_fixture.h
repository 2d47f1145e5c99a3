// Fixture of the export tests: a connected library on a simulator whose
// clock stands still (nothing moves unless a test places it), with helpers to
// script axis positions, break the link and decode frame payloads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.h"

namespace movaris::testing {

class ConnectedExportTest : public ConnectedLibraryTest {
 protected:
  sim::ServerOptions server_options() const override;

  // Every later exchange fails at once with 31 (transport none), no I/O.
  void break_link();
  // Puts an axis of the simulator at a scale count.
  void place_axis(int axis, std::int32_t counts);
  // Journal payloads of one catalogue row, in order.
  std::vector<std::vector<std::uint8_t>> payloads_of(protocol::Command id);
  // Catalogue rows of the journal in order (by type, command and lengths).
  std::vector<protocol::Command> commands_sent();
};

float f32_at(const std::vector<std::uint8_t>& payload, std::size_t at);
std::int32_t i32_le_at(const std::vector<std::uint8_t>& payload, std::size_t at);
std::int32_t i32_be_at(const std::vector<std::uint8_t>& payload, std::size_t at);

// The "<result>=<message>;" part of every entry line of the one trace file in
// the directory (none when there is no file).
std::vector<std::string> trace_entries(const ScopedWorkingDirectory& directory);

}  // namespace movaris::testing
