/*
 * Describes faults to inject into the controller's replies and applies them to received frames. A
 * Fault selects frames by type and command byte, optionally narrowed to one protocol row, and
 * chained setters add a firing count, a probability, a byte value or a delay. FaultTable::apply
 * tests every stored fault against a frame, merges those that fire into one FaultEffect, and
 * removes faults whose count has run out.
 */
#include "movaris/sim/fault.h"

#include <algorithm>
#include <stdexcept>

namespace movaris::sim {

// Remembers the row as well, so apply also requires the frame's decoded row to be this one.
Fault Fault::on(protocol::Command row, FaultKind kind) {
  const protocol::CommandInfo& info = protocol::command_info(row);
  Fault fault = on_frame(info.type, info.command, kind);
  fault.row = row;
  return fault;
}

Fault Fault::on_frame(std::uint8_t type, std::uint8_t command, FaultKind kind) {
  Fault fault;
  fault.kind = kind;
  fault.type = type;
  fault.command = command;
  return fault;
}

Fault Fault::delayed(protocol::Command row, std::chrono::milliseconds by) {
  return on(row, FaultKind::delay).with_delay(by);
}

Fault Fault::status_byte(protocol::Command row, std::uint8_t status) {
  return on(row, FaultKind::status).with_value(status);
}

Fault Fault::result_byte(protocol::Command row, std::uint8_t result) {
  return on(row, FaultKind::result).with_value(result);
}

// n must be at least 1; a count of -1 (always) is never decremented by apply.
Fault& Fault::times(int n) {
  if (n < 1) throw std::invalid_argument("a fault fires at least once");
  count = n;
  return *this;
}

Fault& Fault::always() {
  count = -1;
  return *this;
}

Fault& Fault::with_probability(double p) {
  if (!(p >= 0.0 && p <= 1.0)) throw std::invalid_argument("probability must lie in 0..1");
  probability = p;
  return *this;
}

Fault& Fault::with_value(std::uint8_t v) {
  value = v;
  return *this;
}

Fault& Fault::with_delay(std::chrono::milliseconds d) {
  delay = d;
  return *this;
}

// Effects combine: drop and bad checksum are ORed, delays take their maximum, and for status and
// result the last matching fault wins.
FaultEffect FaultTable::apply(std::uint8_t type, std::uint8_t command, const protocol::CommandInfo* row) {
  FaultEffect effect;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (Fault& fault : faults_) {
    if (fault.type != type || fault.command != command) continue;
    if (fault.row && (row == nullptr || row->id != *fault.row)) continue;
    // Only faults with p below 1 draw a random number, so p = 1 consumes none and p = 0 never
    // fires.
    if (fault.probability < 1.0 && !(chance(random_) < fault.probability)) continue;
    switch (fault.kind) {
      case FaultKind::drop:
        effect.drop = true;
        break;
      case FaultKind::delay:
        // Faults of 100 ms and 250 ms on one frame delay it 250 ms.
        effect.delay = std::max(effect.delay, fault.delay);
        break;
      case FaultKind::status:
        effect.status = fault.value;
        break;
      case FaultKind::result:
        effect.result = fault.value;
        break;
      case FaultKind::bad_checksum:
        effect.bad_checksum = true;
        break;
    }
    // Only a fault that fired uses up its count. For example, times(2) fires on two frames and is
    // then removed.
    if (fault.count > 0) --fault.count;
  }
  // Removal waits until after the loop, so the range-for never runs over a modified vector.
  std::erase_if(faults_, [](const Fault& f) { return f.count == 0; });
  return effect;
}

}  // namespace movaris::sim
