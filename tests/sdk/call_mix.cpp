/*
 * Runs one of five library calls per worker and call number and checks each reply against values
 * the constructor planted in the simulator model. The constructor writes parameter_value(p) into
 * P1000..P1999 and puts g * 1000 + w into each monitor word, both in the simulator and in the
 * private copy monitor_, so run can check replies without asking the simulator again. run is const
 * and only reads monitor_, which is how the concurrency test shares one instance among its
 * threads. Each CallOutcome holds the library result, a flag for a zero result with the wrong
 * bytes, and a label for failure messages.
 */
#include "call_mix.h"

#include "movaris.h"
#include "movaris/protocol/byte_order.h"

namespace movaris::testing {

CallMix::CallMix(sim::Server& sim) {
  sim.with_model([this](sim::Model& m) {
    for (int p = 1000; p < 2000; ++p) m.parameters.working()[static_cast<std::size_t>(p)] = parameter_value(p);
    // There are 8 groups of 15 words each, so group 3 word 14 holds 3014.
    for (std::size_t g = 0; g < monitor_.size(); ++g)
      for (std::size_t w = 0; w < 15; ++w) m.monitor[g][w] = monitor_[g][w] = static_cast<std::uint32_t>(g * 1000 + w);
  });
}

CallOutcome CallMix::run(int worker, int n) const {
  CallOutcome outcome;
  // Adding worker offsets each thread by one kind of call, so all five kinds run side by side;
  // worker 2 call 7 gives 9 % 5 = 4, the lights case.
  switch ((n + worker) % 5) {
    case 0: {
      // This keeps the number in 1000..1999, where the constructor planted values. Worker 1 call 0
      // reads P1397.
      const int number = 1000 + (worker * 397 + n) % 1000;
      std::uint8_t request[2];
      std::uint8_t value[4] = {};
      protocol::put_u16_be(static_cast<std::uint32_t>(number), request);
      outcome.result = movaris_super_command(78, 2, 4, request, value);
      // Data is only checked on result 0, because value stays zeroed after a failed call.
      outcome.wrong_data = outcome.result == 0 && protocol::get_u32_be(value) != parameter_value(number);
      outcome.what = std::string("P").append(std::to_string(number));
      break;
    }
    case 1: {
      // This gives 0..7, one of the 8 rows of monitor_.
      const int group = (worker + n) % 8;
      const std::uint8_t request[2] = {static_cast<std::uint8_t>(group), 1};
      std::uint8_t words[60] = {};
      outcome.result = movaris_super_command(39, 2, 60, request, words);
      // The reply is 15 big-endian words of 4 bytes each, which makes 60 bytes. The loop stops at
      // once if the call failed.
      for (int w = 0; w < 15 && outcome.result == 0; ++w)
        if (protocol::get_u32_be(words + 4 * w) !=
            monitor_[static_cast<std::size_t>(group)][static_cast<std::size_t>(w)])
          outcome.wrong_data = true;
      outcome.what = std::string("monitor group ").append(std::to_string(group));
      break;
    }
    case 2: {
      // Each worker gets its own code (worker 3 uses 1753), so writes from other threads never
      // land in this worker's register.
      const int code = 250 + 1500 + worker;
      // The value differs for every worker and call, so a stale or foreign read-back shows up;
      // worker 2 call 5 writes 200005.
      const auto written = static_cast<std::uint32_t>(worker * 100000 + n);
      std::uint8_t in[4];
      std::uint8_t out[4] = {};
      protocol::put_u32_be(written, in);
      outcome.result = movaris_super_command(code, 4, 0, in, nullptr);
      // The read-back is only made after a successful write, and it must return exactly the value
      // just written.
      if (outcome.result == 0) outcome.result = movaris_super_command(code, 0, 4, nullptr, out);
      outcome.wrong_data = outcome.result == 0 && protocol::get_u32_be(out) != written;
      outcome.what = std::string("register ").append(std::to_string(code));
      break;
    }
    case 3:
      outcome.result = movaris_stop(worker % 4, 0);
      outcome.what = "stop";
      break;
    default: {
      int levels[43];
      // Only the result of this call is checked; the levels just vary from call to call.
      for (int i = 0; i < 43; ++i) levels[i] = worker + i + n;
      outcome.result = movaris_set_light(levels);
      outcome.what = "lights";
      break;
    }
  }
  return outcome;
}

}  // namespace movaris::testing
