// A benchmark's surroundings: an in-process simulator on an ephemeral port of
// 127.0.0.1 with the library pointed at it, and a scratch folder holding the
// shipped Language.ini as the current directory. Made once per benchmark
// program (a function-local static), removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "movaris/sim/server.h"
#include "temp_dir.h"

namespace movaris::bench {

class SimulatorFolder {
 public:
  SimulatorFolder() {
    ::setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
    ::setenv("MOVARIS_NET_PORT", std::to_string(server_.port()).c_str(), 1);
    std::ifstream texts(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini", std::ios::binary);
    folder_.enter();
    folder_.write("Language.ini", std::string(std::istreambuf_iterator<char>(texts), {}));
  }

  sim::Server& server() { return server_; }

 private:
  sim::Server server_{[] {
    sim::ServerOptions options;
    options.port = 0;
    return options;
  }()};
  tunewright::testing::TempDir folder_;
};

}  // namespace movaris::bench
