// The machine model must not slow the link the other benchmarks measure: a
// status read while all four axes move (three in closed loop, their physics
// advanced to the present before the reply) against a parameter read with
// every axis at rest, over the same raw UDP round trip to one in-process
// simulator in real time. Prints the ratio of the medians at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "median_reporter.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/server.h"
#include "raw_client.h"

namespace {

namespace mp = movaris::protocol;
namespace ms = movaris::sim;
using movaris::testing::RawClient;

ms::Server* g_sim = nullptr;

// A machine with a long travel: the axes jog through the whole run.
ms::ServerOptions options() {
  ms::ServerOptions o;
  for (ms::AxisMachine& a : o.machine.axes) {
    a.hard_min = -1e5;
    a.hard_max = 1e5;
    a.negative.trigger = -9e4;
    a.positive.trigger = 9e4;
  }
  return o;
}

void send(RawClient& client, mp::Command id, std::vector<std::uint8_t> payload) {
  const auto reply = client.call(id, payload);
  if (!reply || (*reply)[mp::kStatusByte] != 0)
    std::fprintf(stderr, "sim_bench: %s failed\n", mp::command_info(id).name.data());
}

std::vector<std::uint8_t> jog(std::uint8_t axis, float speed) {
  std::vector<std::uint8_t> p(9);
  p[0] = axis;
  mp::put_f32_le(50.0f, p.data() + 1);
  mp::put_f32_le(speed, p.data() + 5);
  return p;
}

void parameter_read_at_rest(benchmark::State& state) {
  RawClient client(g_sim->port());
  for (std::uint8_t axis = 0; axis < 4; ++axis) send(client, mp::CMD_STOP, {axis, 1});
  std::vector<std::uint8_t> number(2);
  mp::put_u16_be(1000, number.data());
  const mp::Frame request = RawClient::request(mp::CMD_READ_PARAM, number);
  for (auto _ : state) {
    auto reply = client.exchange(request);
    if (!reply) state.SkipWithError("no reply");
    benchmark::DoNotOptimize(reply);
  }
}

void status_read_while_moving(benchmark::State& state) {
  RawClient client(g_sim->port());
  for (std::uint8_t axis = 0; axis < 4; ++axis) send(client, mp::CMD_JOG, jog(axis, axis % 2 ? -10.0f : 10.0f));
  const mp::Frame request = RawClient::request(mp::CMD_READ_AXIS_STATUS);
  for (auto _ : state) {
    auto reply = client.exchange(request);
    if (!reply || ((*reply)[2 + 1] & 0x04) != 0) state.SkipWithError("the axes should be moving");
    benchmark::DoNotOptimize(reply);
  }
}

constexpr int kRepetitions = 15;

BENCHMARK(parameter_read_at_rest)->UseRealTime()->Repetitions(kRepetitions)->MinTime(0.2);
BENCHMARK(status_read_while_moving)->UseRealTime()->Repetitions(kRepetitions)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
  ms::Server sim(options());
  g_sim = &sim;
  benchmark::Initialize(&argc, argv);
  movaris::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nmedian reply with the physics advanced / plain parameter read: %.3f (target at most 1.2)\n",
              reporter.ratio("status_read_while_moving", "parameter_read_at_rest"));
  return 0;
}
