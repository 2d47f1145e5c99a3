// Parameters, passwords, access code, flash store, restart and firmware update.
#include <algorithm>

#include "movaris/protocol/controller_params.h"
#include "movaris/sim/model.h"
#include "payload.h"

namespace movaris::sim {

using namespace payload;

namespace {
// flash_erase refuses lengths of 0 or above 1 MiB.
constexpr std::uint32_t kMaxImageLength = 1u << 20;
// This is the largest payload flash_write_block accepts.
constexpr std::size_t kMaxFlashBlock = 56;
}  // namespace

Reply Model::set_admin_password(const Request& r) {
  Reply reply;
  // Bytes 0..3 must equal the code derived from monitor group 0; on a mismatch the result is 1 and
  // the password is unchanged. On a match, bytes 4..7 go straight into area 1.
  if (u32_be(r.payload, 0) != admin_reset_code(monitor[0])) {
    reply.result = 1;
    return reply;
  }
  parameters.area1()[protocol::param::kAdminPassword] = u32_be(r.payload, 4);
  return reply;
}

Reply Model::check_password(const Request& r) {
  // last_password_ok keeps the outcome after the reply has gone; the result is 0 on a match and 1
  // otherwise.
  const bool ok = u32_be(r.payload, 0) == access.settings.fae_password;
  access.last_password_ok = ok;
  Reply reply;
  reply.result = ok ? 0 : 1;
  return reply;
}

Reply Model::apply_params(const Request& r) {
  // Every call is counted, but only the last byte is kept.
  ++host.apply_count;
  host.apply_byte = u8(r.payload, 0);
  return {};
}

Reply Model::access_code(const Request& r) {
  Reply reply;
  // A wrong leading word gives result 1 and leaves the unlocked state exactly as it was.
  if (u32_be(r.payload, 0) != protocol::kAccessCodeWord) {
    reply.result = 1;
    return reply;
  }
  std::array<std::uint32_t, 4> words{};
  for (int i = 0; i < 4; ++i) words[i] = u32_be(r.payload, 4 + 4 * i);
  // Four zero words lock the controller with result 0; the stored code unlocks it.
  if (words == std::array<std::uint32_t, 4>{}) {
    access.unlocked = false;
  } else if (words == access.settings.access_code) {
    access.unlocked = true;
  } else {
    // A wrong code never leaves the controller open.
    access.unlocked = false;
    reply.result = 1;
  }
  return reply;
}

Reply Model::write_param(const Request& r) {
  const int number = u16_be(r.payload, 0);
  // Writes are checked with known() and reads with readable(), so a number may pass one check and
  // fail the other.
  if (!parameters.known(number)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  parameters.write(number, u32_be(r.payload, 2));
  return {};
}

Reply Model::read_param(const Request& r) {
  const int number = u16_be(r.payload, 0);
  if (!parameters.readable(number)) return Reply::with_status(STATUS_BAD_ARGUMENT);
  Reply reply;
  reply.put_u32_be(0, parameters.read(number));
  return reply;
}

Reply Model::select_param_area(const Request& r) {
  const int area = u8(r.payload, 0);
  // The area is a byte, so only values above 1 need refusing.
  if (area > 1) return Reply::with_status(STATUS_BAD_ARGUMENT);
  parameters.select_area(area);
  return {};
}

Reply Model::restart_command(const Request& r) {
  // The restart runs before the reply is built, and the reply is marked silent.
  restart(u8(r.payload, 0));
  Reply reply;
  reply.silent = true;
  return reply;
}

Reply Model::store_flash(const Request&) {
  parameters.store_to_flash();
  return {};
}

Reply Model::update_setting(const Request&) {
  // Only the update flag is copied from working to flash; the other flash parameters stay as they
  // are.
  parameters.flash()[protocol::param::kUpdateFlag] = parameters.working()[protocol::param::kUpdateFlag];
  return {};
}

Reply Model::set_long_op_time(const Request& r) {
  host.long_op_time = u32_be(r.payload, 0);
  return {};
}

Reply Model::flash_erase(const Request& r) {
  if (!firmware.update_mode) return Reply::with_status(STATUS_REFUSED);
  const std::uint32_t length = u32_be(r.payload, 0);
  if (length == 0 || length > kMaxImageLength) return Reply::with_status(STATUS_BAD_ARGUMENT);
  firmware.erased = true;
  firmware.announced_length = length;
  // The image is emptied, so writes begin again from its start.
  firmware.image.clear();
  // A configured erase time wins. Otherwise the time is the length rounded up to whole KiB, times
  // erase_ms_per_kib: 1500 bytes counts as 2 KiB. Only a configured time sets erasing_until.
  const std::uint32_t erase_ms = firmware.erase_time_ms.value_or((length + 1023) / 1024 * firmware.erase_ms_per_kib);
  if (firmware.erase_time_ms) firmware.erasing_until = now() + std::chrono::milliseconds(erase_ms);
  Reply reply;
  reply.put_u32_be(0, erase_ms);
  return reply;
}

Reply Model::flash_write_block(const Request& r) {
  // A write needs update mode, an earlier erase and, when set, the erase time to have run out.
  if (!firmware.update_mode || !firmware.erased || now() < firmware.erasing_until)
    return Reply::with_status(STATUS_REFUSED);
  const std::size_t size = std::min<std::size_t>(r.payload.size(), kMaxFlashBlock);
  // An oversized block is refused outright; size was already bounded to kMaxFlashBlock.
  if (r.payload.size() > kMaxFlashBlock) return Reply::with_status(STATUS_BAD_LENGTH);
  // Never past the erased area.
  if (firmware.image.size() + size > firmware.announced_length) return Reply::with_status(STATUS_REFUSED);
  // Blocks carry no address, so they are appended in the order they arrive.
  firmware.image.insert(firmware.image.end(), r.payload.begin(), r.payload.begin() + static_cast<std::ptrdiff_t>(size));
  return {};
}

}  // namespace movaris::sim
