#include "sim_fixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace movaris::testing {

namespace {

// The library waits 200 ms for a reply. On a machine loaded with other test
// programs the simulator's thread gets the processor first where it may
// (a privileged run); elsewhere the call fails and nothing changes.
void favour_this_thread() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10); }

}  // namespace

sim::ServerOptions SimulatorTest::server_options() const {
  sim::ServerOptions options;
  options.port = 0;
  options.boot_time = kTestBootTime;
  return options;
}

void SimulatorTest::SetUp() {
  sim::ServerOptions options = server_options();
  options.on_thread_start = favour_this_thread;
  server_ = std::make_unique<sim::Server>(std::move(options));
  ::setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
  ::setenv("MOVARIS_NET_PORT", std::to_string(server_->port()).c_str(), 1);
}

void SimulatorTest::TearDown() {
  client_.reset();
  server_.reset();
}

RawClient& SimulatorTest::raw_client() {
  if (!client_) client_ = std::make_unique<RawClient>(server_->port());
  return *client_;
}

}  // namespace movaris::testing
