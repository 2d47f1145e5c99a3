// Reading and writing one controller parameter, and the date stamp P25/P26.
//
// Parameters are P0..P1999, each 32 bits: an int32 or the bits of a float32.
// Results are those of movaris_super_command: 0 success, else a library
// result code or the controller's status or result byte. Nothing here keeps
// state or retries; any thread may call (the library serialises exchanges).
#pragma once

#include <cstdint>
#include <utility>

#include "tunewright/clock.h"
#include "tunewright/controller.h"

namespace tunewright {

// On a failed read *value is 0.
int read_param_u32(Controller& controller, int number, std::uint32_t* value);
int read_param_i32(Controller& controller, int number, std::int32_t* value);
// A float parameter: the bits read with read_param_u32.
int read_param_f32(Controller& controller, int number, float* value);
int write_param_f32(Controller& controller, int number, float value);
int write_param_i32(Controller& controller, int number, std::int32_t value);

// CMD_APPLY_PARAMS: the controller takes up the parameters written since.
// Its one request byte is whatever the caller's send buffer held.
int apply_written_params(Controller& controller, std::uint8_t byte);

// P25 := YYYYMMDD and P26 := HHMMSS of the PC's local time; the results of
// the two writes, in that order.
std::pair<int, int> stamp_date_time(Controller& controller, Clock& clock);
// The same with the results ignored; always 0. The caller makes the values
// permanent with the flash store.
int write_date_time(Controller& controller, Clock& clock);

}  // namespace tunewright
