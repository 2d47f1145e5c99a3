// Test support: a simulator per test on an ephemeral port of 127.0.0.1.
//
// SimulatorTest::SetUp starts a movaris::sim::Server and points the library
// at it (MOVARIS_NET_ADDRESS, MOVARIS_NET_PORT); TearDown stops it. A fixture
// that needs other server settings overrides server_options(). RawClient
// talks to the simulator without the library.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "movaris/sim/server.h"
#include "raw_client.h"

namespace movaris::testing {

// Boot silence after a restart in tests: long enough to be seen, short
// enough not to slow a suite.
inline constexpr std::chrono::milliseconds kTestBootTime{100};

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Defaults for tests: ephemeral port, kTestBootTime.
  virtual sim::ServerOptions server_options() const;

  sim::Server& sim() { return *server_; }
  // A raw client of this test's simulator, made on first use.
  RawClient& raw_client();

 private:
  std::unique_ptr<sim::Server> server_;
  std::unique_ptr<RawClient> client_;
};

}  // namespace movaris::testing
