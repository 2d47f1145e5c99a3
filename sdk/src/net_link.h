// The network transport: one connected UDP socket to the controller at
// MOVARIS_NET_ADDRESS : MOVARIS_NET_PORT (default 127.0.0.1 : 9001), read each
// time the socket is set up. The receive time-out is fixed when the socket is
// made (net_timeout_ms at that moment).
#pragma once

#include "exchange.h"

namespace movaris::sdk {

inline constexpr const char* kDefaultNetAddress = "127.0.0.1";
inline constexpr int kDefaultNetPort = 9001;

// The socket (>= 0), or -2 (no socket), -3 (no connection: connect failed or
// the configured address or port is not valid).
int net_connect();

class NetLink final : public Transport {
 public:
  // Sets up the socket on the first use; false when that failed.
  bool prepare(LibraryState& s);
  AttemptOutcome attempt(LibraryState& s) override;
  void after_failed_attempt(LibraryState&) override {}
  bool is_network() const override { return true; }
};

NetLink& net_link();

}  // namespace movaris::sdk
