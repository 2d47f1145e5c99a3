// Outputs, probe mode, joystick, host records, target memory and lights.
#include "movaris/sim/model.h"
#include "payload.h"

namespace movaris::sim {

using namespace payload;

Reply Model::set_output(const Request& r) {
  // The output word is little-endian, while the probe mode below is read big-endian; each command
  // has its own byte order.
  output_word = u16_le(r.payload, 0);
  return {};
}

Reply Model::set_probe(const Request& r) {
  probe.mode = u16_be(r.payload, 0);
  return {};
}

Reply Model::joystick_on(const Request&) {
  // Only the joystick bit changes; the other motion flags keep their values.
  status.motion_flags |= motion_flags::kJoystickEnabled;
  return {};
}

Reply Model::joystick_off(const Request&) {
  status.motion_flags &= ~motion_flags::kJoystickEnabled;
  return {};
}

Reply Model::host_version(const Request& r) {
  host.version_received = true;
  // The date is an int32 at bytes 0..3 and the version a float at bytes 4..7, both little-endian.
  host.version_date = i32_le(r.payload, 0);
  host.version = f32_le(r.payload, 4);
  return {};
}

Reply Model::set_joy_comeback(const Request& r) {
  joystick.comeback_speed = f32_le(r.payload, 0);
  joystick.comeback_distance = f32_le(r.payload, 4);
  return {};
}

Reply Model::handheld_coordinates(const Request& r) {
  // The three coordinates are int32 little-endian values at bytes 0, 4 and 8.
  for (int i = 0; i < 3; ++i) host.handheld[i] = i32_le(r.payload, 4 * i);
  return {};
}

Reply Model::ums_write(const Request& r) {
  // The key is byte 0 plus the int32 at byte 1, and the two values come from bytes 5 and 9;
  // writing the same key again overwrites the entry.
  ums[{u8(r.payload, 0), i32_le(r.payload, 1)}] = {i32_le(r.payload, 5), i32_le(r.payload, 9)};
  return {};
}

Reply Model::ums_read(const Request& r) {
  Reply reply;
  const auto it = ums.find({u8(r.payload, 0), i32_le(r.payload, 1)});
  // An unknown key is not an error: the reply keeps its default payload.
  if (it != ums.end()) {
    reply.put_u32_le(0, static_cast<std::uint32_t>(it->second.first));
    reply.put_u32_le(4, static_cast<std::uint32_t>(it->second.second));
  }
  return reply;
}

Reply Model::set_light(const Request& r) {
  // All level bytes are stored first, then lights.output is rebuilt from them, replacing whatever
  // the last light table put there.
  for (int i = 0; i < kLightLevelBytes; ++i) lights.levels[i] = u8(r.payload, i);
  lights.output.channels.assign(lights.levels.begin(), lights.levels.begin() + protocol::kSurfaceChannels);
  lights.output.bottom = lights.levels[protocol::light_channel::kBottom];
  lights.output.coaxial = lights.levels[protocol::light_channel::kCoaxial];
  lights.output.laser = lights.levels[protocol::light_channel::kLaser];
  return {};
}

}  // namespace movaris::sim
