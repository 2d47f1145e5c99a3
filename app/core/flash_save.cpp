/*
 * Stores the controller's settings to flash: flash_save_thread writes the date and time, sets the
 * long-operation time and sends the store command, keeping both command results in a
 * FlashSaveResult.
 */
#include "tunewright/flash_save.h"

#include <array>
#include <cstdint>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/param_access.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {
constexpr std::uint32_t kLongOperationMs = 2000;
}

int FlashSaveResult::first_failure() const {
  // The long-operation result is checked before the store result, so the first nonzero of the two
  // is returned, or 0 when both are zero.
  for (const int result : {long_op_result, store_result})
    if (result != 0) return result;
  return 0;
}

int send_long_op_time(Controller& controller) {
  std::array<std::uint8_t, 4> request{};
  std::array<std::uint8_t, 4> reply{};
  // kLongOperationMs goes out as four big-endian bytes.
  proto::put_u32_be(kLongOperationMs, request.data());
  return controller.super_command(proto::pass_through_code(proto::CMD_SET_LONG_OP_TIME), 4, 1, request.data(),
                                  reply.data());
}

FlashSaveResult flash_save_thread(Controller& controller, Clock& clock, std::uint8_t store_byte) {
  FlashSaveResult result;
  // The result of the date-and-time write is not kept in the result.
  write_date_time(controller, clock);
  result.long_op_result = send_long_op_time(controller);
  std::array<std::uint8_t, 1> request{store_byte};
  std::array<std::uint8_t, 4> reply{};
  result.store_result =
      controller.super_command(proto::pass_through_code(proto::CMD_STORE_FLASH), 1, 1, request.data(), reply.data());
  return result;
}

}  // namespace tunewright
