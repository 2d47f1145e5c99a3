// Status, identity and position reads.
#include <algorithm>
#include <ctime>

#include "movaris/protocol/controller_params.h"
#include "movaris/sim/model.h"
#include "payload.h"

namespace movaris::sim {

using namespace payload;

// The converter readings are big-endian at bytes 0, 2 and 4, unlike the little-endian words of
// read_joystick.
Reply Model::read_joystick_adc(const Request&) {
  Reply reply;
  for (int i = 0; i < 3; ++i) reply.put_u16_be(2 * i, joystick.converter[i]);
  return reply;
}

Reply Model::read_status(const Request&) {
  Reply reply;
  // Flags fill bytes 0..3 and count status, error code and input word take bytes 4, 6 and 8, all
  // little-endian.
  reply.put_u32_le(0, motion_flags());
  reply.put_u16_le(4, count_status());
  reply.put_u16_le(6, status.error_code);
  reply.put_u16_le(8, status.input_word);
  return reply;
}

Reply Model::read_axis_status(const Request&) {
  Reply reply;
  // Each axis gets one 16-bit word at byte 2a.
  for (int a = 0; a < kAxisCount; ++a) reply.put_u16_le(2 * a, axis_status(a));
  return reply;
}

Reply Model::read_model(const Request&) {
  Reply reply;
  reply.put_u16_be(0, identity.model_number);
  return reply;
}

Reply Model::read_joystick(const Request&) {
  Reply reply;
  // Signed deflections are cast to 16 bits, so negative values go out in two's complement.
  for (int i = 0; i < 3; ++i) reply.put_u16_le(2 * i, static_cast<std::uint16_t>(joystick.deflection[i]));
  reply.put_u16_le(6, static_cast<std::uint16_t>(joystick.kept_word));
  reply.put_u16_le(8, static_cast<std::uint16_t>(joystick.key_word));
  // The second key word takes four bytes, 10..13.
  reply.put_u32_le(10, static_cast<std::uint32_t>(joystick.second_key_word));
  return reply;
}

Reply Model::read_clock(const Request&) {
  std::array<std::int32_t, 3> words{};
  // A clock set by the host wins over the local clock.
  if (host.clock) {
    words = *host.clock;
  } else {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form and fills the tm with local time.
    localtime_r(&t, &local);
    const protocol::DateTimeWords packed = protocol::pack_date_time(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
    words = {packed.date, packed.time, local.tm_wday};
  }
  Reply reply;
  for (int i = 0; i < 3; ++i) reply.put_u32_le(4 * i, static_cast<std::uint32_t>(words[i]));
  return reply;
}

Reply Model::read_scale(const Request&) {
  Reply reply;
  // Each axis's scale count is a 32-bit little-endian word at byte 4a.
  for (int a = 0; a < kAxisCount; ++a) reply.put_u32_le(4 * a, static_cast<std::uint32_t>(scale_count(a)));
  return reply;
}

Reply Model::read_pulse_count(const Request&) {
  Reply reply;
  for (int a = 0; a < kAxisCount; ++a) reply.put_u32_le(4 * a, static_cast<std::uint32_t>(command_count(a)));
  return reply;
}

Reply Model::read_joybox_status(const Request&) {
  Reply reply;
  // Without a box connected, the reply keeps its default payload.
  if (!joystick.connected) return reply;
  reply.put_u16_le(0, static_cast<std::uint32_t>(joystick.solution));
  // When connected, word 2 is always 1 and bytes 4..5 keep their defaults.
  reply.put_u16_le(2, 1);
  reply.put_u16_le(6, joystick.supply);
  return reply;
}

Reply Model::read_monitor(const Request& r) {
  const int group = u8(r.payload, 0);
  // The group is a byte, so only the upper bound needs checking; word w goes big-endian at byte
  // 4w.
  if (group >= kMonitorGroups) return Reply::with_status(STATUS_BAD_ARGUMENT);
  Reply reply;
  for (int w = 0; w < kMonitorGroupWords; ++w) reply.put_u32_be(4 * w, monitor[group][w]);
  return reply;
}

Reply Model::read_touch_flags(const Request&) {
  Reply reply;
  reply.put_u16_le(0, joystick.touch_flag);
  reply.put_u16_le(2, joystick.auto_touch_flag);
  return reply;
}

Reply Model::read_last_error(const Request&) {
  Reply reply;
  // clear_axis leaves last_error at the first standing cause it finds, or at ERROR_NONE.
  reply.put_u16_be(0, status.last_error);
  return reply;
}

Reply Model::read_joy_comeback_pos(const Request&) {
  Reply reply;
  for (int i = 0; i < 3; ++i) reply.put_u32_le(4 * i, static_cast<std::uint32_t>(joystick.comeback_position[i]));
  return reply;
}

Reply Model::read_identity(const Request&) {
  Reply reply;
  // The four identity words go out big-endian at bytes 0, 4, 8 and 12.
  reply.put_u32_be(0, identity.mdsp_version);
  reply.put_u32_be(4, identity.fpga_version);
  reply.put_u32_be(8, identity.third_word);
  reply.put_u32_be(12, identity.controller_type);
  return reply;
}

Reply Model::read_probe_capture(const Request&) {
  Reply reply;
  // The positions fill bytes 0..11 and the direction floats start at byte 16; bytes 12..15 keep
  // their defaults.
  for (int i = 0; i < 3; ++i) reply.put_u32_le(4 * i, static_cast<std::uint32_t>(probe.position[i]));
  for (int i = 0; i < 3; ++i) reply.put_f32_le(16 + 4 * i, probe.ijk[i]);
  // Reading the capture consumes it.
  status.count_status &= static_cast<std::uint16_t>(~count_status::kProbeCaptured);
  return reply;
}

Reply Model::read_firmware(const Request&) {
  Reply reply;
  reply.put_u32_be(0, identity.comm_firmware);
  return reply;
}

}  // namespace movaris::sim
