// What the program knows about the whole parameter set: which numbers hold
// float bits, and a description of every number. Pure functions.
#pragma once

#include <string>

#include "movaris/protocol/controller_params.h"

namespace tunewright {

// Controller parameters are P0..P1999.
using movaris::protocol::kParameterCount;

// False for the numbers that hold the bits of a float32. P100..P498 fold to
// 100 + n mod 100 first, so every axis block shares one rule (P499 does not fold).
bool param_is_integer(unsigned n);

// The description of n in UTF-8, ending with "\r\n\n".
std::string parameter_description(unsigned n);

}  // namespace tunewright
