// External zoom, light controller (identity, levels, channel tables) and
// the motorised light lift.
#include <algorithm>
#include <cmath>

#include "movaris/sim/model.h"
#include "payload.h"

namespace movaris::sim {

using namespace payload;

namespace {

constexpr int kTableFirstCommand = 10;  // packets 10, 11, 12 of FRAME_AUX
constexpr int kShortPacket = protocol::kTableFirstPacketSize;
constexpr int kLongPacket = protocol::kTablePacketSize;
constexpr int kTrailerAt = protocol::kTableFirstPacketChannels;  // trailer bytes in the first packet

enum LiftFunction : std::uint8_t { LIFT_HOME = 4, LIFT_JOG = 5, LIFT_MOVE = 6, LIFT_STOP = 7, LIFT_SLEEP = 30 };

}  // namespace

// Homing takes no time here: homed is set and the position jumps straight to 0.
Reply Model::zoom_home(const Request&) {
  zoom.homed = true;
  zoom.position = 0;
  return {};
}

Reply Model::zoom_move(const Request& r) {
  // The position is the payload's first four bytes, read big-endian and unsigned, and stored
  // without any range check.
  zoom.position = u32_be(r.payload, 0);
  return {};
}

Reply Model::light_identity(const Request&) {
  Reply reply;
  // These seven levels and counts, in this order, fill the start of the reply payload; the rest of
  // the payload keeps the Reply's defaults.
  const std::uint8_t bytes[7] = {lights.rings,        lights.blocks,        lights.colours,    lights.ring_level,
                                 lights.bottom_level, lights.coaxial_level, lights.model_index};
  std::copy(std::begin(bytes), std::end(bytes), reply.payload.begin());
  return reply;
}

// Only the three stored levels change; lights.output is left as it was, unlike set_light and
// light_table.
Reply Model::light_save_levels(const Request& r) {
  lights.ring_level = u8(r.payload, 0);
  lights.bottom_level = u8(r.payload, 1);
  lights.coaxial_level = u8(r.payload, 2);
  return {};
}

// The program sends a 96-channel table as packet 10 (45 bytes) and packet 11
// (60 bytes), its channels in groups of 24 from the last group to the first;
// a 160-channel table as packet 11 (45 bytes), 11 (60) and 12 (60) in
// channel order. Each table is kept in channel order once complete. Bytes
// that fall on a frame's checksum bytes arrive as the checksum.
Reply Model::light_table(const Request& r) {
  // Subtracting kTableFirstCommand gives packet 0, 1 or 2; for example, command 11 is packet 1.
  const int packet = r.command - kTableFirstCommand;
  const int size = r.out_len;
  // A short packet 0 starts a 96-channel table and a short packet 1 starts a 160-channel one;
  // either discards any partial table, so a resent first packet restarts the table.
  const bool starts96 = packet == 0 && size == kShortPacket;
  const bool starts160 = packet == 1 && size == kShortPacket;
  if (starts96 || starts160) {
    table_packets_.assign(r.payload.begin(), r.payload.end());
    table_channels_ = starts96 ? 96 : 160;
    table_next_packet_ = 1;
  } else if (size == kLongPacket && table_channels_ != 0 &&
             ((table_next_packet_ == 1 && packet == 1) || (table_next_packet_ == 2 && packet == 2))) {
    // A long packet is accepted only as the next expected one: packet 1 for either table, then
    // packet 2 for the 160-channel table.
    table_packets_.insert(table_packets_.end(), r.payload.begin(), r.payload.end());
    ++table_next_packet_;
  } else {
    // A packet that is out of order, of the wrong size or sent with no table started drops
    // everything gathered so far, so the sender must begin again with a short first packet.
    table_packets_.clear();
    table_channels_ = 0;
    table_next_packet_ = 0;
    return Reply::with_status(STATUS_REFUSED);
  }

  // A 96-channel table is complete after two packets and a 160-channel table after three.
  const bool complete =
      (table_channels_ == 96 && table_next_packet_ == 2) || (table_channels_ == 160 && table_next_packet_ == 3);
  if (complete) {
    // Channel bytes in wire order: the first packet's 40, then the rest.
    std::vector<std::uint8_t> wire(table_packets_.begin(), table_packets_.begin() + kTrailerAt);
    // This skips the first packet from kTrailerAt up to kShortPacket, so the trailer bytes never
    // land among the channels.
    wire.insert(wire.end(), table_packets_.begin() + kShortPacket, table_packets_.end());
    lights.table.assign(static_cast<std::size_t>(table_channels_), 0);
    for (int j = 0; j < table_channels_; ++j) {
      // For 96 channels, group j/24 of the wire goes to group 3 - j/24: j = 0 lands on channel 72,
      // j = 23 on 95, j = 24 on 48 and j = 95 on 23. For 160 channels, wire order is channel
      // order.
      const int channel = table_channels_ == 96 ? (3 - j / 24) * 24 + j % 24 : j;
      lights.table[channel] = wire[j];
    }
    // The three trailer bytes follow the first packet's channel bytes and become bottom, coaxial
    // and laser.
    std::copy_n(table_packets_.begin() + kTrailerAt, 3, lights.trailer.begin());
    lights.output.channels = lights.table;
    lights.output.bottom = lights.trailer[0];
    lights.output.coaxial = lights.trailer[1];
    lights.output.laser = lights.trailer[2];
    // Only complete tables are counted.
    ++lights.tables_received;
    // The table state is reset so that the next table must start with a short first packet.
    table_packets_.clear();
    table_channels_ = 0;
    table_next_packet_ = 0;
  }
  return {};
}

Reply Model::lift_status(const Request&) {
  Reply reply;
  const SimTime t = now();
  // The position is rounded to the nearest whole step, then narrowed to int32 so that a negative
  // value is sent in two's complement: -2.6 gives -3, sent as 0xFFFFFFFD.
  reply.put_u32_be(0, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(lift.motion.position(t)))));
  std::uint16_t bits = 0;
  if (lift.present) bits |= lift_status::kPresent;
  if (lift.motion.at_rest(t)) bits |= lift_status::kStopped;
  reply.put_u16_be(4, bits);
  return reply;
}

Reply Model::lift_command(const Request& r) {
  // With no lift present, every function is refused, including stop and sleep.
  if (!lift.present) return Reply::with_status(STATUS_REFUSED);
  const std::uint8_t function = u8(r.payload, 0);
  const std::size_t size = r.payload.size();
  const SimTime t = now();
  switch (function) {
    case LIFT_HOME: {
      // Homing is a move to 0 at the speed in bytes 1..4; the field is unsigned, so only a speed
      // of 0 fails the next check.
      if (size < 7) return Reply::with_status(STATUS_BAD_LENGTH);
      const double speed = u32_be(r.payload, 1);
      if (speed <= 0) return Reply::with_status(STATUS_BAD_ARGUMENT);
      lift.motion.move_at_speed(t, 0.0, speed);
      break;
    }
    case LIFT_JOG:
      if (size < 7) return Reply::with_status(STATUS_BAD_LENGTH);
      // The jog speed is a signed 32-bit value in bytes 1..4, and 0 is passed on as it stands.
      lift.motion.run(t, i32_be(r.payload, 1));
      break;
    case LIFT_MOVE: {
      if (size < 7) return Reply::with_status(STATUS_BAD_LENGTH);
      // The move speed is 16 bits at bytes 5..6 and the signed target is at bytes 1..4; a speed of
      // 0 is rejected.
      const double speed = u16_be(r.payload, 5);
      if (speed <= 0) return Reply::with_status(STATUS_BAD_ARGUMENT);
      lift.motion.move_at_speed(t, i32_be(r.payload, 1), speed);
      break;
    }
    case LIFT_STOP:
      lift.motion.stop(t);
      break;
    case LIFT_SLEEP:
      if (size < 2) return Reply::with_status(STATUS_BAD_LENGTH);
      // Byte 1 sets sleep only; any motion in progress is left alone.
      lift.sleeping = u8(r.payload, 1) != 0;
      break;
    default:
      return Reply::with_status(STATUS_BAD_ARGUMENT);
  }
  // Only accepted functions are recorded here; refused ones return earlier.
  lift.last_function = function;
  return {};
}

}  // namespace movaris::sim
