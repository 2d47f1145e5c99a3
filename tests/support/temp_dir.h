// A scratch folder that a test may also enter as its current directory.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tunewright::testing {

// Makes a unique folder under the system temporary directory. On destruction it restores the
// working directory if it was entered, then deletes the folder and its contents, ignoring errors.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tunewright-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern in place, which is why a writable copy is passed.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The previous directory is restored before the removal, so the process is not left inside a
    // deleted folder.
    if (entered_) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  void enter() {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    entered_ = true;
  }

  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const auto file = path_ / name;
    // The unnamed stream flushes and closes at the end of this statement, so the file is complete
    // once write returns.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  bool entered_ = false;
};

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file as bytes. A file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tunewright::testing
