// Making the controller's parameters permanent: date stamp, long-operation
// time, store to flash.
//
// Starters run flash_save_thread on a worker of their own and show the wait
// dialog beside it; those that must report the outcome (import, factory
// defaults) look at the results once it has returned.
#pragma once

#include <cstdint>

#include "tunewright/clock.h"
#include "tunewright/controller.h"

namespace tunewright {

// The date stamp's results do not count: a store that succeeded is a success
// whatever the stamp did.
struct FlashSaveResult {
  int long_op_result = 0;  // CMD_SET_LONG_OP_TIME
  int store_result = 0;    // CMD_STORE_FLASH

  bool ok() const { return long_op_result == 0 && store_result == 0; }
  // The first non-zero result, else 0.
  int first_failure() const;
};

// CMD_SET_LONG_OP_TIME with 2000 ms: sent right before the commands that
// take long (store to flash, update setting, administrator password).
int send_long_op_time(Controller& controller);

// P25/P26 := now (results ignored), then CMD_SET_LONG_OP_TIME 2000, then
// CMD_STORE_FLASH with store_byte (1; the auto-diagnosis stores with 0).
// Every step runs whatever the one before returned.
FlashSaveResult flash_save_thread(Controller& controller, Clock& clock, std::uint8_t store_byte = 1);

}  // namespace tunewright
