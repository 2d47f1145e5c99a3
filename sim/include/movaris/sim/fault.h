// Faults the simulator injects into its replies, per (frame type, command)
// or per catalogue row (which tells apart commands that share a number).
// The command is still executed; only what goes back on the wire changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "movaris/protocol/catalogue.h"

namespace movaris::sim {

enum class FaultKind {
  drop,          // no reply at all
  delay,         // the reply leaves late; later requests are answered meanwhile
  status,        // status byte replaced by value
  result,        // result byte replaced by value
  bad_checksum,  // checksum bytes do not match the frame
};

struct Fault {
  FaultKind kind = FaultKind::drop;
  std::uint8_t type = 0;
  std::uint8_t command = 0;
  std::optional<protocol::Command> row;
  std::uint8_t value = 0;
  std::chrono::milliseconds delay{0};
  // Matching requests that still trigger the fault; negative = no end.
  int count = 1;
  // Chance that a matching request triggers it (drawn from the seeded
  // generator, so a run repeats exactly).
  double probability = 1.0;

  // Targets: a catalogue row, or any request carrying this type and command.
  static Fault on(protocol::Command row, FaultKind kind);
  static Fault on_frame(std::uint8_t type, std::uint8_t command, FaultKind kind);

  static Fault drop(protocol::Command row) { return on(row, FaultKind::drop); }
  static Fault delayed(protocol::Command row, std::chrono::milliseconds by);
  static Fault status_byte(protocol::Command row, std::uint8_t status);
  static Fault result_byte(protocol::Command row, std::uint8_t result);
  static Fault bad_checksum(protocol::Command row) { return on(row, FaultKind::bad_checksum); }
  // One reply that arrives after the client has given up on it.
  static Fault late_reply(protocol::Command row, std::chrono::milliseconds by) { return delayed(row, by).once(); }

  Fault& once() { return times(1); }
  Fault& times(int n);
  Fault& always();
  Fault& with_probability(double p);
  Fault& with_value(std::uint8_t v);
  Fault& with_delay(std::chrono::milliseconds d);
};

// What the faults that fired do to one reply.
struct FaultEffect {
  bool drop = false;
  bool bad_checksum = false;
  std::optional<std::uint8_t> status;
  std::optional<std::uint8_t> result;
  std::chrono::milliseconds delay{0};
  bool any() const { return drop || bad_checksum || status || result || delay.count() > 0; }
};

// Faults in force. Not thread-safe: the server guards it.
class FaultTable {
 public:
  explicit FaultTable(std::uint64_t seed) : random_(seed) {}

  void add(const Fault& fault) { faults_.push_back(fault); }
  void clear() { faults_.clear(); }
  std::size_t size() const { return faults_.size(); }

  // Fires the faults that match a request; spent ones are removed.
  FaultEffect apply(std::uint8_t type, std::uint8_t command, const protocol::CommandInfo* row);

 private:
  std::vector<Fault> faults_;
  std::mt19937_64 random_;
};

}  // namespace movaris::sim
