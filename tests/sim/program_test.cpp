// The movaris-sim program: its options, the line saying where it listens,
// the journal file, and a clean end on SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "raw_client.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace {

namespace mp = movaris::protocol;
using movaris::testing::RawClient;

// A running movaris-sim with its standard output and error on one pipe.
class Program {
 public:
  // Standard output and standard error both go to the pipe's write end, and the child closes the
  // read end. The parent closes its copy of the write end after spawning, so reads reach end of
  // file once the child exits. The program path is inserted as argv[0]. argv holds pointers into
  // args, which stays alive through the spawn call.
  explicit Program(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), MOVARIS_SIM_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&pid_, MOVARIS_SIM_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
    if (error != 0) throw std::runtime_error("spawn");
  }
  // A program that was never finished is killed outright and reaped. finish sets pid_ to -1, so a
  // finished program is not signalled again.
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(output_);
  }

  // The first line printed, within the time-out.
  std::string first_line() {
    std::string line;
    char c;
    // Each poll waits up to 10 s. Reading one byte at a time leaves everything after the newline
    // in the pipe. The loop stops at a newline (which is not kept), at end of file, on a read
    // error, or after 10 s of silence.
    pollfd fd{output_, POLLIN, 0};
    while (::poll(&fd, 1, 10000) > 0 && ::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Everything it writes until it ends.
  std::string all_output() {
    std::string text;
    char buffer[256];
    // Chunks are gathered until read returns 0 after the child closes its output, or until 10 s
    // pass without data.
    pollfd fd{output_, POLLIN, 0};
    ssize_t n = 0;
    while (::poll(&fd, 1, 10000) > 0 && (n = ::read(output_, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  // Exit status after a signal, or of a program that ends by itself.
  int finish(int signal = 0) {
    if (signal != 0) ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A normal exit gives its own code, and death by a signal gives 128 plus the signal number, so
    // SIGKILL yields 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// Returns 0 when the line lacks the prefix. Otherwise the digits after the prefix are parsed, so
// "...127.0.0.1:40123" gives 40123.
std::uint16_t port_from(const std::string& line) {
  const std::string prefix = "movaris-sim: listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return 0;
  return static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
}

// Both runs use the same journal path, and the single-line check expects each run to start the
// file afresh rather than append to it.
TEST(Program, ServesUntilTerminatedAndWritesItsJournal) {
  // The process id in the name keeps test processes running at the same time from sharing one
  // file.
  const std::string journal = ::testing::TempDir() + "sim_program_" + std::to_string(::getpid()) + ".txt";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // Port 0 lets the system choose a free port, which is why the port is read back from the first
    // line printed.
    Program program({"--port", "0", "--journal", journal, "--time-scale", "2.5", "--config",
                     std::string(MOVARIS_SOURCE_DIR) + "/resources/Tunewright.conf"});
    const std::string line = program.first_line();
    const std::uint16_t port = port_from(line);
    ASSERT_NE(port, 0) << line;
    RawClient client(port);
    const auto reply = client.call(mp::CMD_CHECK_PASSWORD, std::vector<std::uint8_t>{0, 0, 0x20, 0xD6});  // 8406
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[mp::kResultByte], 0);
    // An exit code of 0 means the program caught the signal and ended by itself; dying from it
    // would give 128 plus the signal.
    EXPECT_EQ(program.finish(signal), 0);

    std::ifstream in(journal);
    std::string entry;
    ASSERT_TRUE(std::getline(in, entry));
    EXPECT_NE(entry.find("name=CMD_CHECK_PASSWORD"), std::string::npos) << entry;
    EXPECT_FALSE(std::getline(in, entry)) << "one frame, one line";
  }
  std::remove(journal.c_str());
}

// Bad usage is expected to exit with 2, and a config file that cannot be read exits with 1.
TEST(Program, BadOptionsEndWithUsage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--port", "70000"},
                                               {"--port", "x"},
                                               {"--time-scale", "0"},
                                               {"--time-scale", "1,5"},
                                               {"--frobnicate", "1"},
                                               {"--refuse-reads", "2000"},
                                               {"--refuse-reads", "5,,6"},
                                               {"--refuse-reads", "x"},
                                               {"--port"}}) {
    SCOPED_TRACE(args.front());
    Program program(args);
    EXPECT_EQ(program.finish(), 2);
  }
  Program missing_config({"--port", "0", "--config", "/nonexistent.conf"});
  EXPECT_EQ(missing_config.finish(), 1);
}

// Chosen parameter reads are refused with status 0xE4; their writes and the
// other reads go through.
TEST(Program, RefusesTheReadsItIsToldTo) {
  Program program({"--port", "0", "--refuse-reads", "46,1890"});
  const std::uint16_t port = port_from(program.first_line());
  ASSERT_NE(port, 0);
  RawClient client(port);
  const auto read = [&](std::uint8_t high, std::uint8_t low) {
    return client.call(mp::CMD_READ_PARAM, std::vector<std::uint8_t>{high, low});
  };
  // The two bytes are the parameter number: 0, 46 is parameter 46, and 0x07, 0x62 is 1890, the
  // second refused number.
  for (const auto& [high, low] : {std::pair<std::uint8_t, std::uint8_t>{0, 46}, {0x07, 0x62}}) {
    const auto refused = read(high, low);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)[mp::kStatusByte], 0xE4);
  }
  const auto other = read(0, 47);
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)[mp::kStatusByte], 0);
  // Parameter 46 followed by the value 0x00007530, that is 30000; a refused read must not block a
  // write.
  const auto written = client.call(mp::CMD_WRITE_PARAM, std::vector<std::uint8_t>{0, 46, 0, 0, 0x75, 0x30});
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)[mp::kStatusByte], 0);
  EXPECT_EQ(program.finish(SIGTERM), 0);
}

TEST(Program, SimulatesTheMachineOfItsMachineFile) {
  const std::string shipped = std::string(MOVARIS_SOURCE_DIR) + "/sim/machines/default.ini";
  const std::string path = ::testing::TempDir() + "sim_machine_" + std::to_string(::getpid()) + ".ini";
  std::ifstream in(shipped);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The 9 is the length of "Probe = 0". If that text is absent, find returns npos and replace
  // throws.
  text.replace(text.find("Probe = 0"), 9, "Probe = 1");
  std::ofstream(path) << text;
  {
    Program program({"--port", "0", "--machine", path});
    const std::uint16_t port = port_from(program.first_line());
    ASSERT_NE(port, 0);
    const auto status = RawClient(port).call(mp::CMD_READ_STATUS);
    ASSERT_TRUE(status);
    EXPECT_EQ(mp::get_u32_le(status->data() + 2), 0x2000u) << "a probe, ready";
    EXPECT_EQ(program.finish(SIGTERM), 0);
  }
  // The 19 is the length of "Resolution = 0.0005". The non-numeric replacement should make the
  // program fail, naming the file, section and key.
  text.replace(text.find("Resolution = 0.0005"), 19, "Resolution = fine");
  std::ofstream(path) << text;
  Program bad({"--port", "0", "--machine", path});
  // The output is gathered before finish reaps the child.
  const std::string output = bad.all_output();
  EXPECT_EQ(bad.finish(), 1);
  EXPECT_NE(output.find(path + ": [X] Resolution: not a number: fine"), std::string::npos) << output;
  std::remove(path.c_str());
}

}  // namespace
