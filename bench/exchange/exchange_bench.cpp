// The library against the bare protocol, in one run and against one
// in-process simulator: movaris_super_command(78, ...) against a raw 64-byte
// UDP request / reply, and movaris_initial against the 102 raw round trips
// it is made of. Prints the ratios of the medians at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/server.h"
#include "raw_client.h"

namespace {

using movaris::protocol::Command;
using movaris::protocol::Frame;
using movaris::testing::RawClient;

movaris::sim::Server* g_sim = nullptr;

std::vector<std::uint8_t> number_bytes(int number) {
  std::vector<std::uint8_t> bytes(2);
  movaris::protocol::put_u16_be(static_cast<std::uint32_t>(number), bytes.data());
  return bytes;
}

// The frames of movaris_initial, as a raw client would send them.
std::vector<Frame> initial_frames() {
  std::vector<Frame> frames;
  frames.push_back(RawClient::request(movaris::protocol::CMD_READ_IDENTITY));
  std::vector<int> numbers = {33, 50, 51, 52, 94, 95};
  for (int block = 100; block <= 1000; block += 100)
    for (int k : {0, 4, 6, 16, 23, 36, 37}) numbers.push_back(block + k);
  for (int p = 1900; p <= 1919; ++p) numbers.push_back(p);
  for (int number : numbers)
    frames.push_back(RawClient::request(movaris::protocol::CMD_READ_PARAM, number_bytes(number)));
  const std::uint8_t group[2] = {0, 1};
  frames.push_back(RawClient::request(movaris::protocol::CMD_READ_MONITOR, group, 56));
  std::uint8_t host[8] = {};
  frames.push_back(RawClient::request(movaris::protocol::CMD_HOST_VERSION, host));
  for (std::uint8_t axis = 0; axis < 3; ++axis) {
    const std::uint8_t stop[2] = {axis, 1};
    frames.push_back(RawClient::request(movaris::protocol::CMD_STOP, stop));
  }
  return frames;
}

void library_read_param(benchmark::State& state) {
  const std::vector<std::uint8_t> number = number_bytes(1000);
  std::uint8_t value[4];
  for (auto _ : state) {
    if (movaris_super_command(78, 2, 4, number.data(), value) != 0) state.SkipWithError("exchange failed");
    benchmark::DoNotOptimize(value);
  }
}

void raw_read_param(benchmark::State& state) {
  RawClient client(g_sim->port());
  const Frame request = RawClient::request(movaris::protocol::CMD_READ_PARAM, number_bytes(1000));
  for (auto _ : state) {
    auto reply = client.exchange(request);
    if (!reply) state.SkipWithError("no reply");
    benchmark::DoNotOptimize(reply);
  }
}

void library_initial(benchmark::State& state) {
  for (auto _ : state)
    if (movaris_initial() != 0) state.SkipWithError("movaris_initial failed");
}

void raw_initial_frames(benchmark::State& state) {
  RawClient client(g_sim->port());
  const std::vector<Frame> frames = initial_frames();
  for (auto _ : state)
    for (const Frame& frame : frames) {
      auto reply = client.exchange(frame);
      if (!reply) state.SkipWithError("no reply");
      benchmark::DoNotOptimize(reply);
    }
}

constexpr int kRepetitions = 15;

BENCHMARK(library_read_param)->UseRealTime()->Repetitions(kRepetitions)->MinTime(0.2);
BENCHMARK(raw_read_param)->UseRealTime()->Repetitions(kRepetitions)->MinTime(0.2);
BENCHMARK(library_initial)->UseRealTime()->Repetitions(kRepetitions)->MinTime(0.2);
BENCHMARK(raw_initial_frames)->UseRealTime()->Repetitions(kRepetitions)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
  movaris::sim::Server sim;
  g_sim = &sim;
  setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
  setenv("MOVARIS_NET_PORT", std::to_string(sim.port()).c_str(), 1);
  // The first call pays the USB look-up once; the runs measure the steady state.
  if (movaris_initial() != 0) {
    std::fprintf(stderr, "exchange_bench: no simulator link\n");
    return 1;
  }

  // Repetitions of the four runs interleaved at random, so that load from
  // elsewhere on a shared machine falls on both sides of a ratio alike. A
  // flag on the command line still decides.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  movaris::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nmedian movaris_super_command(78) / raw round trip: %.3f (target at most 1.15)\n",
              reporter.ratio("library_read_param", "raw_read_param"));
  std::printf("median movaris_initial / 102 raw round trips:      %.3f (target at most 1.3)\n",
              reporter.ratio("library_initial", "raw_initial_frames"));
  return 0;
}
