/*
 * Builds request buffers for a lift accessory and a light accessory, sends them through the
 * controller's super_command pass-through, and reads a short info string from the monitor block.
 * Each function fills a zeroed 64-byte buffer with a sub-function byte and big-endian fields, then
 * returns the controller's result code unchanged. No state is kept between calls. Light tables are
 * split into packets sent in a fixed order, and a packet that fails stops the sequence before the
 * later packets go out.
 */
#include "tunewright/accessory_commands.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/monitor_block.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

using Buffer = std::array<std::uint8_t, 64>;

// Sub-functions of CMD_LIFT.
constexpr std::uint8_t kLiftHome = 4;
constexpr std::uint8_t kLiftJog = 5;
constexpr std::uint8_t kLiftMove = 6;
constexpr std::uint8_t kLiftStop = 7;
constexpr std::uint8_t kLiftSleep = 30;

// Sends a lift request of in_len bytes and asks for a one-byte reply, which is thrown away; only
// the result code comes back.
int send_lift(Controller& controller, const Buffer& request, int in_len) {
  Buffer reply{};
  return controller.super_command(proto::pass_through_code(proto::CMD_LIFT), in_len, 1, request.data(), reply.data());
}

// Fixed facts per light model, indexed by the model byte of the identity reply; a max_speed of 0
// is passed on as it stands.
struct LightModel {
  const char* name;
  int max_speed;
};

// Model bytes 0 to 4 pick an entry here; any higher byte takes the fallback in
// light_read_identity.
constexpr std::array<LightModel, 5> kLightModels = {{
    {"Zel_8blocks", 0},
    {"Velunar", 0},
    {"Castiva", 0},
    {"Orlumen", 32000},
    {"Solvane", 0},
}};

}  // namespace

// Reads 7 reply bytes: a big-endian 32-bit position at offset 0 and a 16-bit status word at offset
// 4. On a nonzero result the outputs become INT_MIN and 0 and nothing is decoded.
int lift_read_state(Controller& controller, int* position, int* status) {
  Buffer request{};
  Buffer reply{};
  const int result =
      controller.super_command(proto::pass_through_code(proto::CMD_LIFT_STATUS), 0, 7, request.data(), reply.data());
  if (result != 0) {
    *position = INT_MIN;
    *status = 0;
    return result;
  }
  *position = static_cast<std::int32_t>(proto::get_u32_be(reply.data()));
  *status = static_cast<int>(proto::get_u16_be(reply.data() + 4) &
                             (proto::lift_status::kPresent | proto::lift_status::kStopped));
  return result;
}

// The speed is clamped into [kLiftSpeedMin, kLiftSpeedMax] and written big-endian at bytes 1 to 4;
// the request is 7 bytes long.
int lift_go_home(Controller& controller, int speed) {
  Buffer request{};
  request[0] = kLiftHome;
  proto::put_u32_be(static_cast<std::uint32_t>(std::clamp(speed, kLiftSpeedMin, kLiftSpeedMax)), request.data() + 1);
  return send_lift(controller, request, 7);
}

// The clamp runs from -kLiftSpeedMax to kLiftSpeedMax, so a negative speed survives it and is
// stored as its two's-complement bits.
int lift_jog(Controller& controller, int speed) {
  Buffer request{};
  request[0] = kLiftJog;
  proto::put_u32_be(static_cast<std::uint32_t>(std::clamp(speed, -kLiftSpeedMax, kLiftSpeedMax)), request.data() + 1);
  return send_lift(controller, request, 7);
}

// The target goes unclamped into bytes 1 to 4, and the clamped speed goes into a 16-bit big-endian
// field at bytes 5 and 6.
int lift_move_to(Controller& controller, int speed, int target) {
  Buffer request{};
  request[0] = kLiftMove;
  proto::put_u32_be(static_cast<std::uint32_t>(target), request.data() + 1);
  proto::put_u16_be(static_cast<std::uint32_t>(std::clamp(speed, kLiftSpeedMin, kLiftSpeedMax)), request.data() + 5);
  return send_lift(controller, request, 7);
}

// Byte 1 is 1 for on and 0 for off; 5 bytes go out.
int lift_set_sleep(Controller& controller, bool on) {
  Buffer request{};
  request[0] = kLiftSleep;
  request[1] = on ? 1 : 0;
  return send_lift(controller, request, 5);
}

// Byte 1 carries the flag; 4 bytes go out.
int lift_stop(Controller& controller, bool flag) {
  Buffer request{};
  request[0] = kLiftStop;
  request[1] = flag ? 1 : 0;
  return send_lift(controller, request, 4);
}

// Asks for 14 reply bytes. Byte 6 picks the model, and bytes 0 to 2 give rings, blocks and
// colours. A model byte outside the table yields a fixed fallback name with one ring, one block,
// one colour and speed 0. The outputs are always written, and the result code is only returned.
int light_read_identity(Controller& controller, std::string* name, int* rings, int* blocks, int* colours,
                        int* max_speed) {
  Buffer request{};
  Buffer reply{};
  const int result = controller.super_command(proto::pass_through_code(proto::CMD_LIGHT_IDENTITY), 0, 14,
                                              request.data(), reply.data());
  const std::uint8_t model = reply[6];
  if (model < kLightModels.size()) {
    *name = kLightModels[model].name;
    *max_speed = kLightModels[model].max_speed;
    *rings = reply[0];
    *blocks = reply[1];
    *colours = reply[2];
  } else {
    *name = "Undefined Lights";
    *max_speed = 0;
    *rings = 1;
    *blocks = 1;
    *colours = 1;
  }
  return result;
}

namespace {

// Spare bytes of the light-table packets are zero.
constexpr int kFirstChannels = proto::kTableFirstPacketChannels;
// The 96-channel table goes out in groups of 24 channels, the last group first.
constexpr int kGroupChannels = 24;

// The pass-through code carries the packet index; the one-byte reply is thrown away.
int send_table_packet(Controller& controller, int packet_index, const Buffer& packet, int length) {
  Buffer reply{};
  return controller.super_command(proto::pass_through_code(proto::CMD_LIGHT_TABLE, packet_index), length, 1,
                                  packet.data(), reply.data());
}

}  // namespace

// The record holds 96 channel bytes followed by the trailer bytes. Packet 0 carries the first
// kFirstChannels reordered channels plus the trailer, and packet 1 carries the remaining reordered
// channels. Packet 1 is never sent if packet 0 fails.
int light_send_table_96(Controller& controller, std::span<const std::uint8_t, kLightTable96Size> record) {
  // Groups of 24 channels from last to first: 72..95, 48..71, 24..47, 0..23.
  std::array<std::uint8_t, proto::kTable96Channels> reordered{};
  // With 96 channels this gives 4 groups; a channel count that is not a multiple of 24 would leave
  // the remainder of reordered at zero.
  constexpr int kGroups = proto::kTable96Channels / kGroupChannels;
  for (int group = 0; group < kGroups; ++group)
    std::memcpy(reordered.data() + kGroupChannels * group, record.data() + kGroupChannels * (kGroups - 1 - group),
                kGroupChannels);

  Buffer first{};
  std::memcpy(first.data(), reordered.data(), kFirstChannels);
  // The trailer comes from the bytes after the 96 channels in the record, unreordered, and lands
  // right after the first kFirstChannels channels in packet 0.
  std::memcpy(first.data() + kFirstChannels, record.data() + proto::kTable96Channels, proto::kTableTrailerBytes);
  if (const int result = send_table_packet(controller, 0, first, proto::kTableFirstPacketSize); result != 0)
    return result;

  Buffer second{};
  // The rest of the 64-byte buffer stays zero.
  std::memcpy(second.data(), reordered.data() + kFirstChannels, proto::kTable96Channels - kFirstChannels);
  return send_table_packet(controller, 1, second, proto::kTablePacketSize);
}

// The 160-channel record is sent in record order with no regrouping, in three packets: the first
// channels plus the trailer, then two packets of kTablePacketSize channels that start right after
// the first ones. A nonzero result from any send returns at once.
int light_send_table_160(Controller& controller, std::span<const std::uint8_t, kLightTable160Size> record) {
  constexpr int kPacket = proto::kTablePacketSize;
  Buffer first{};
  std::memcpy(first.data(), record.data(), kFirstChannels);
  std::memcpy(first.data() + kFirstChannels, record.data() + proto::kTable160Channels, proto::kTableTrailerBytes);
  if (const int result = send_table_packet(controller, 1, first, proto::kTableFirstPacketSize); result != 0)
    return result;

  Buffer second{};
  std::memcpy(second.data(), record.data() + kFirstChannels, kPacket);
  if (const int result = send_table_packet(controller, 1, second, kPacket); result != 0) return result;

  Buffer third{};
  std::memcpy(third.data(), record.data() + kFirstChannels + kPacket, kPacket);
  return send_table_packet(controller, 2, third, kPacket);
}

// Clears text first, so a failed monitor read leaves it empty; on success it holds the formatted
// CPU serial followed by ';'. The return value is 0 in both cases.
int read_info_words(Controller& controller, std::string* text) {
  text->clear();
  MonitorBlock block;
  if (read_monitor_block(controller, &block) != 0) return 0;
  *text = format_cpu_serial(block) + ";";
  return 0;
}

}  // namespace tunewright
