// Test support: a simulator per test on an ephemeral port of 127.0.0.1.
//
// SimulatorTest::SetUp starts a movaris::sim::Server and points the library
// at it (MOVARIS_NET_ADDRESS, MOVARIS_NET_PORT); TearDown stops it. A fixture
// that needs other server settings overrides server_options(). RawClient
// talks to the simulator without the library.
//
// Taking the controller away and bringing it back, from any thread but the
// simulator's own (for instance from a sequence's log listener, to strike
// halfway through a job):
//   silence_controller()   a pulled cable: requests reach no one; nothing is
//                          executed or answered, so the library waits out its
//                          reply time-outs. speak_again() ends it.
//   kill_controller()      the simulator stops and its port closes: the
//                          library's requests find the port unreachable.
//   restart_controller()   it comes back on the same port as after a power
//                          cycle: parameters from flash (RAM changes lost),
//                          then kTestBootTime of boot silence. In virtual time
//                          advance sim().clock() past the boot.
// sim() stays the same object through all of them (model, clock, journal and
// faults kept), so a SimulatorClock made from it keeps working. Faults that
// act on single commands are sim().inject (movaris/sim/fault.h).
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

// How the controller goes away in the middle of a job: a pulled cable, or a
// power cycle.
enum class Outage { silence, kill };

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Defaults for tests: ephemeral port, kTestBootTime.
  virtual sim::ServerOptions server_options() const;

  sim::Server& sim() { return *server_; }

  void silence_controller() { server_->cut_link(true); }
  void speak_again() { server_->cut_link(false); }
  void kill_controller() { server_->power_off(); }
  void restart_controller() { server_->power_on(); }
  void take_controller_away(Outage how) { how == Outage::silence ? silence_controller() : kill_controller(); }
  // After a power cycle in virtual time, the boot silence is waited out too.
  void bring_controller_back(Outage how) {
    if (how == Outage::silence) return speak_again();
    restart_controller();
    if (server_->clock().virtual_time()) server_->clock().advance(kTestBootTime * 2);
  }
  // A raw client of this test's simulator, made on first use.
  RawClient& raw_client();

 private:
  std::unique_ptr<sim::Server> server_;
  std::unique_ptr<RawClient> client_;
};

}  // namespace movaris::testing
