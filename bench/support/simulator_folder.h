// A benchmark's surroundings: an in-process simulator on an ephemeral port of
// 127.0.0.1 with the library pointed at it, and a scratch folder holding the
// shipped Language.ini as the current directory. Made once per benchmark
// program (a function-local static), removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "movaris/sim/server.h"

namespace movaris::bench {

class SimulatorFolder {
 public:
  explicit SimulatorFolder(std::string_view name)
      : folder_(std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(getpid()))) {
    ::setenv("MOVARIS_NET_ADDRESS", "127.0.0.1", 1);
    ::setenv("MOVARIS_NET_PORT", std::to_string(server_.port()).c_str(), 1);
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini",
                               folder_ / "Language.ini", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder_);
  }
  ~SimulatorFolder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  SimulatorFolder(const SimulatorFolder&) = delete;
  SimulatorFolder& operator=(const SimulatorFolder&) = delete;

  sim::Server& server() { return server_; }

 private:
  sim::Server server_{[] {
    sim::ServerOptions options;
    options.port = 0;
    return options;
  }()};
  std::filesystem::path folder_;
};

}  // namespace movaris::bench
