// The library around its calls: movaris_close while eight threads call, a
// controller that goes away and comes back, and thousands of exchanges (and
// of sockets set up again after failures) that leave no descriptor behind.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "call_mix.h"
#include "library_fixture.h"
#include "movaris.h"
#include "net_link.h"

namespace movaris::testing {
namespace {

int open_descriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

ino_t socket_identity(int socket) {
  struct stat status {};
  return ::fstat(socket, &status) == 0 ? status.st_ino : 0;
}

// A 127.0.0.1 port below the ephemeral range that nobody holds: the library
// never draws its own ports from there.
std::uint16_t unused_port() {
  for (std::uint16_t port = 20000; port < 30000; ++port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (free) return port;
  }
  return 0;
}

class LifecycleTest : public LibraryTest {};

TEST_F(LifecycleTest, CloseWhileEightThreadsCallEndsEveryExchangeAfterIt) {
  ASSERT_EQ(movaris_initial(), 0);
  const CallMix mix(sim());
  constexpr int kThreads = 8;
  std::atomic<bool> closed{false};
  std::atomic<int> calls{0};
  std::atomic<int> wrong{0};
  std::atomic<int> unexpected{0};
  std::atomic<int> exchanged_after_close{0};
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([&, t] {
        for (int n = 0; n < 400; ++n) {
          const bool after_close = closed.load();
          const CallOutcome outcome = mix.run(t, n);
          ++calls;
          if (outcome.wrong_data) ++wrong;
          if (outcome.result != 0 && outcome.result != MOVARIS_RC_LINK_LOST) ++unexpected;
          // The library's own registers still answer; nothing reaches the controller.
          if (after_close && outcome.result == 0 && outcome.what.rfind("register", 0) != 0) ++exchanged_after_close;
        }
      });
    while (calls.load() < kThreads * 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(movaris_close(), 0);
    closed = true;
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(exchanged_after_close.load(), 0);
  EXPECT_EQ(sdk::state().connected.load(), 0);

  ASSERT_EQ(movaris_initial(), 0);
  std::int32_t value = 0;
  EXPECT_EQ(read_param(1234, value), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(value), CallMix::parameter_value(1234));
}

TEST_F(LifecycleTest, TenThousandExchangesLeaveNoDescriptorBehind) {
  ASSERT_EQ(movaris_initial(), 0);
  const CallMix mix(sim());
  std::int32_t value = 0;
  // The link's ring of sockets is complete from here on.
  for (std::size_t n = 0; n < sdk::NetLink::kRingSockets; ++n) ASSERT_EQ(read_param(1000, value), 0);
  const int before = open_descriptors();
  for (int n = 0; n < 10000; ++n) {
    const int number = 1000 + n % 1000;
    ASSERT_EQ(read_param(number, value), 0) << n;
    ASSERT_EQ(static_cast<std::uint32_t>(value), CallMix::parameter_value(number)) << n;
  }
  EXPECT_EQ(open_descriptors(), before);
}

// Nobody listens at the controller's address: each attempt fails at once
// (port unreachable) and its socket is replaced by a new one. Register 248
// keeps the network through the failures of movaris_initial.
TEST_F(LifecycleTest, SocketsSetUpAgainAfterTenThousandFailuresLeaveNoDescriptorBehind) {
  sdk::state().time_scale = 0.05;  // 10 ms, should an unreachable port not be reported
  ASSERT_EQ(movaris_initial(), 0);
  const std::uint16_t nobody = unused_port();
  ASSERT_NE(nobody, 0);
  ::setenv("MOVARIS_NET_PORT", std::to_string(nobody).c_str(), 1);
  set_info_register(MOVARIS_DLL_REG_KEEP_NETWORK, 0x5A000000);
  // The address is read when a socket is set up: after the first failure.
  sim().inject(sim::Fault::drop(protocol::CMD_READ_PARAM).always());
  std::int32_t value = 0;
  ASSERT_EQ(read_param(1000, value), MOVARIS_RC_EXCHANGE_FAILED);

  // Enough failures that the link holds as many failed sockets as it keeps.
  for (int n = 0; n < 20; ++n) ASSERT_EQ(movaris_initial(), MOVARIS_RC_EXCHANGE_FAILED);
  const int before = open_descriptors();
  const ino_t first_socket = socket_identity(sdk::net_link().socket());
  for (int n = 0; n < 5000; ++n) ASSERT_EQ(movaris_initial(), MOVARIS_RC_EXCHANGE_FAILED) << n;  // two attempts each
  EXPECT_NE(socket_identity(sdk::net_link().socket()), first_socket);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_LE(sdk::net_link().open_sockets(), sdk::NetLink::kRingSockets + sdk::NetLink::kMostHeld);
  EXPECT_EQ(info_register(MOVARIS_DLL_REG_TRANSPORT), sdk::TRANSPORT_NETWORK);
}

// A controller of our own that can be switched off and on again at the same
// port.
class RestartedControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_library_state();
    start_controller(0);
    ::setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
    ::setenv("MOVARIS_NET_PORT", std::to_string(port_).c_str(), 1);
    sdk::state().clock = &clock_;
    sdk::state().time_scale = 0.25;
  }
  void TearDown() override {
    sim_.reset();
    sdk::state().clock = &sdk::system_clock();
  }
  void start_controller(std::uint16_t port) {
    sim::ServerOptions options;
    options.port = port;
    options.boot_time = kTestBootTime;
    sim_ = std::make_unique<sim::Server>(options);
    port_ = sim_->port();
    sim_->with_model([](sim::Model& m) { m.parameters.working()[1000] = 4711; });
  }
  static int read_p1000(std::int32_t& value) {
    std::uint8_t number[2] = {0x03, 0xE8};
    std::uint8_t out[4] = {};
    const int result = movaris_super_command(78, 2, 4, number, out);
    value = static_cast<std::int32_t>(protocol::get_u32_be(out));
    return result;
  }

  FakeClock clock_;
  std::unique_ptr<sim::Server> sim_;
  std::uint16_t port_ = 0;
};

TEST_F(RestartedControllerTest, InitialRecoversOnceTheControllerIsBack) {
  ASSERT_EQ(movaris_initial(), 0);
  std::int32_t value = 0;
  ASSERT_EQ(read_p1000(value), 0);

  // Killed. Its port is held meanwhile (silently), so that it is free for
  // the controller again and not taken by a socket of the library.
  sim_.reset();
  const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(read_p1000(value), MOVARIS_RC_EXCHANGE_FAILED);
  EXPECT_EQ(read_p1000(value), MOVARIS_RC_LINK_LOST);
  ::close(holder);

  start_controller(port_);
  ASSERT_EQ(movaris_initial(), 0);
  value = 0;
  EXPECT_EQ(read_p1000(value), 0);
  EXPECT_EQ(value, 4711);
}

}  // namespace
}  // namespace movaris::testing
