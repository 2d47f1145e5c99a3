// The record of every frame the simulator received, decoded, with what went
// back. Kept in memory for tests and written one line per frame to a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "movaris/protocol/frame.h"
#include "movaris/sim/clock.h"

namespace movaris::sim {

struct JournalEntry {
  SimTime time{0};        // controller time when the frame arrived
  std::size_t size = 0;   // datagram size in bytes
  bool decoded = false;   // 64 bytes, checksum and length bytes valid
  std::uint8_t type = 0;  // request bytes 0 and 3 as received
  std::uint8_t command = 0;
  std::string name;  // catalogue name, empty when no row fits
  int out_len = 0;   // declared payload lengths (wire bytes minus bias)
  int back_len = 0;
  std::vector<std::uint8_t> payload;     // declared request payload as received
  std::optional<protocol::Frame> reply;  // what was (or, when delayed, will be) sent
  std::string note;                      // why the reply is missing or unusual, else empty
};

// "t=1.234567 type=2 cmd=78 name=CMD_READ_PARAM out=2 back=4 payload=0010
//  reply=<128 hex digits> note=..." on one line; "-" for an empty field.
std::string format_journal_line(const JournalEntry& entry);

}  // namespace movaris::sim
