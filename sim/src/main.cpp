// movaris-sim: the simulated controller as a program, for ./run and for
// trying the library and the program without a machine.
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <string_view>

#include "movaris/sim/machine_file.h"
#include "movaris/sim/server.h"

namespace {

// Usage text printed to stdout for --help and, after each usage error, to stderr.
constexpr const char* kUsage =
    "usage: movaris-sim [--port N] [--journal FILE] [--time-scale X] [--config FILE] [--machine FILE]\n"
    "                   [--refuse-reads N,N,...]\n"
    "  --port N        UDP port on 127.0.0.1 (default 9001, 0 = any free port)\n"
    "  --journal FILE  write one line per received frame\n"
    "  --time-scale X  controller time runs X times as fast as real time (default 1)\n"
    "  --config FILE   settings file with [Controller] FaePassword and AccessCode\n"
    "  --machine FILE  the machine behind the controller (default: the built-in 300 x 200 x 150 mm machine)\n"
    "  --refuse-reads N,N,...  parameters whose reads are refused (status 0xE4); their writes still take\n";

// Exits with status 2, so bad arguments are told apart from runtime failures, which make main
// return 1.
[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "movaris-sim: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// Rejects empty text, trailing characters, range errors and anything above 65535; for example
// "9001x" stops strtoul at 'x', so *end is not '\0' and the port is refused.
unsigned long parse_port(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || value > 65535) usage_error(std::string("bad port: ") + text);
  return value;
}

// !(value > 0.0) rejects zero, negatives and NaN in one test; the upper bound 1e6 keeps simulated
// time from racing arbitrarily far ahead of real time.
double parse_scale(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);  // the C locale: this program never sets another
  if (*text == '\0' || *end != '\0' || !(value > 0.0) || value > 1e6)
    usage_error(std::string("bad time scale: ") + text);
  return value;
}

// Parameter numbers separated by commas, each 0..1999.
std::set<int> parse_numbers(const char* text) {
  // Each number must end at a comma or at the end of the text; "3,,4" and "3," fail because an
  // empty field leaves end == cursor, and duplicates such as "5,5" collapse in the set.
  std::set<int> numbers;
  const char* cursor = text;
  while (true) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(cursor, &end, 10);
    if (end == cursor || errno != 0 || value < 0 || value >= movaris::protocol::kParameterCount ||
        (*end != ',' && *end != '\0'))
      usage_error(std::string("bad parameter list: ") + text);
    numbers.insert(static_cast<int>(value));
    if (*end == '\0') return numbers;
    cursor = end + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  movaris::sim::ServerOptions options;
  options.port = 9001;
  std::string machine_path;
  std::set<int> unreadable;
  // Every option except --help takes a value, so i steps over it; --help answers at once, but only
  // if no earlier argument already failed.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) usage_error("missing value after " + std::string(arg));
    const char* value = argv[++i];
    if (arg == "--port")
      options.port = static_cast<std::uint16_t>(parse_port(value));
    else if (arg == "--journal")
      options.journal_path = value;
    else if (arg == "--time-scale")
      options.time_scale = parse_scale(value);
    else if (arg == "--config")
      options.config_path = value;
    else if (arg == "--machine")
      machine_path = value;
    else if (arg == "--refuse-reads")
      unreadable = parse_numbers(value);
    else
      usage_error("unknown option " + std::string(arg));
  }

  // The server thread inherits this mask, so only sigwait below sees them.
  sigset_t signals;
  // The mask must be set before the Server is constructed below; a thread started earlier would
  // keep the default handlers.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // A failing machine file read or server start is reported and main returns 1.
  try {
    if (!machine_path.empty()) options.machine = movaris::sim::read_machine_file(machine_path);
    movaris::sim::Server server(options);
    // The refused-read set replaces the model's set through with_model once the server exists.
    server.with_model([&](movaris::sim::Model& model) { model.parameters.unreadable = unreadable; });
    std::printf("movaris-sim: listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; leaving the try block then destroys the server
    // before main returns 0.
    sigwait(&signals, &received);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "movaris-sim: %s\n", e.what());
    return 1;
  }
  return 0;
}
