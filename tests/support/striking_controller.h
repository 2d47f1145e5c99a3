// The library, with something done right before and right after the one raw
// command a test picks: to take the controller away at a chosen step of a
// sequence (and bring it back) and see what the sequence makes of it. The
// hooks run on the caller's thread, once.
#pragma once

#include <atomic>
#include <functional>

#include "forwarding_controller.h"

namespace tunewright::testing {

class StrikingController : public ForwardingController {
 public:
  using ForwardingController::ForwardingController;
  std::atomic<int> strike_code{-1};
  std::function<void()> before;
  std::function<void()> after;
  std::atomic<int> struck{0};

  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    int expected = code;
    const bool strike = code >= 0 && strike_code.compare_exchange_strong(expected, -1);
    if (strike) {
      ++struck;
      if (before) before();
    }
    const int result = ForwardingController::super_command(code, in_len, out_len, in, out);
    if (strike && after) after();
    return result;
  }
};

}  // namespace tunewright::testing
