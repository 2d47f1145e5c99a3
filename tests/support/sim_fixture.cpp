#include "sim_fixture.h"

#include <cstdlib>
#include <string>

namespace movaris::testing {

sim::ServerOptions SimulatorTest::server_options() const {
  sim::ServerOptions options;
  options.port = 0;
  options.boot_time = kTestBootTime;
  return options;
}

void SimulatorTest::SetUp() {
  server_ = std::make_unique<sim::Server>(server_options());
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
