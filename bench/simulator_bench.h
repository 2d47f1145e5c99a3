// What the program's benchmarks against the in-process simulator share: the
// simulator on an ephemeral port of 127.0.0.1 with the library pointed at it
// and connected, a bare UDP client of it for the raw baseline, and a clock
// whose waits pass at once. Single-threaded; one per benchmark program.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/sim/server.h"
#include "raw_client.h"
#include "tunewright/clock.h"

namespace movaris::bench {

using Seconds = std::chrono::duration<double>;

class InstantClock final : public tunewright::Clock {
 public:
  std::tm local_time() override { return std::tm{}; }
  void sleep_for(std::chrono::milliseconds) override {}
};

struct SimulatorBench {
  sim::Server server{[] {
    sim::ServerOptions options;
    options.port = 0;
    return options;
  }()};
  testing::RawClient raw{server.port()};
  InstantClock clock;

  SimulatorBench() {
    ::setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
    ::setenv("MOVARIS_NET_PORT", std::to_string(server.port()).c_str(), 1);
    if (movaris_initial() != 0) std::abort();
  }

  // CMD_READ_PARAM of P0, P1, ... in turn, straight over UDP.
  Seconds raw_round_trips(std::size_t count) {
    std::array<std::uint8_t, 2> number{};
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t n = 0; n < count; ++n) {
      protocol::put_u16_be(static_cast<std::uint32_t>(n % protocol::kParameterCount), number.data());
      if (!raw.call(protocol::CMD_READ_PARAM, number)) std::abort();
    }
    return std::chrono::steady_clock::now() - start;
  }
};

}  // namespace movaris::bench
