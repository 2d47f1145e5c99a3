/*
 * Holds the simulator settings and journal helpers of ConnectedExportTest, plus free functions
 * that decode payload fields and trace lines. server_options starts from LibraryTest's options and
 * stops the virtual clock, so axes stay where place_axis puts them. The journal helpers read
 * sim()'s journal through frames_of and the protocol catalogue. The payload readers return -12345
 * when four bytes don't fit at the offset, so a short payload fails the test's comparison instead
 * of being read past its end.
 */
#include "exports_fixture.h"

#include "movaris.h"
#include "movaris/protocol/byte_order.h"

namespace movaris::testing {

sim::ServerOptions ConnectedExportTest::server_options() const {
  sim::ServerOptions options = LibraryTest::server_options();
  options.virtual_time = true;
  // An empty frame cost means exchanges don't advance virtual time.
  options.frame_cost = {};  // the clock stands still: nothing moves unless a test places it
  // The library reads counts of all four axes: give U a scale as well.
  options.machine.axes[3].scale = sim::ScaleKind::fitted;
  return options;
}

// Transport none makes every later exchange return 31 without any I/O.
void ConnectedExportTest::break_link() { set_info_register(MOVARIS_DLL_REG_TRANSPORT, sdk::TRANSPORT_NONE); }

void ConnectedExportTest::place_axis(int axis, std::int32_t counts) {
  sim().with_model([&](sim::Model& m) { m.set_scale_count(axis, counts); });
}

std::vector<std::vector<std::uint8_t>> ConnectedExportTest::payloads_of(protocol::Command id) {
  std::vector<std::vector<std::uint8_t>> payloads;
  for (const sim::JournalEntry& entry : frames_of(id)) payloads.push_back(entry.payload);
  return payloads;
}

std::vector<protocol::Command> ConnectedExportTest::commands_sent() {
  std::vector<protocol::Command> rows;
  for (const sim::JournalEntry& entry : sim().journal()) {
    // A row is found by type, command and payload length. An unknown frame is reported as a test
    // failure and left out of the list, and the rest is still collected.
    const protocol::CommandInfo* row = protocol::find_command(entry.type, entry.command, entry.out_len);
    EXPECT_NE(row, nullptr) << entry.name;
    if (row != nullptr) rows.push_back(row->id);
  }
  return rows;
}

float f32_at(const std::vector<std::uint8_t>& payload, std::size_t at) {
  // For a 5-byte payload, offset 1 works (1 + 4 <= 5), but offset 2 gives the sentinel.
  return at + 4 <= payload.size() ? protocol::get_f32_le(payload.data() + at) : -12345.0f;
}

std::int32_t i32_le_at(const std::vector<std::uint8_t>& payload, std::size_t at) {
  return at + 4 <= payload.size() ? static_cast<std::int32_t>(protocol::get_u32_le(payload.data() + at)) : -12345;
}

std::int32_t i32_be_at(const std::vector<std::uint8_t>& payload, std::size_t at) {
  return at + 4 <= payload.size() ? static_cast<std::int32_t>(protocol::get_u32_be(payload.data() + at)) : -12345;
}

std::vector<std::string> trace_entries(const ScopedWorkingDirectory& directory) {
  const auto files = directory.files();
  // Zero files or more than one give an empty list.
  if (files.size() != 1) return {};
  std::vector<std::string> entries;
  for (const std::string& line : read_lines(files[0])) {
    // Entry lines: time, tab, "NO.<n>", tab, then the entry.
    const auto first_tab = line.find('\t');
    // The line "t\tNO.3\t0=ok;" yields "0=ok;". Lines without "NO." after the first tab are
    // headers or other text and are skipped.
    if (first_tab == std::string::npos || line.compare(first_tab + 1, 3, "NO.") != 0) continue;
    const auto second_tab = line.find('\t', first_tab + 1);
    if (second_tab != std::string::npos) entries.push_back(line.substr(second_tab + 1));
  }
  return entries;
}

}  // namespace movaris::testing
