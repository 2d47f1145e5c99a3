// The secrets the simulated controller checks, read from the program's
// settings file (INI, section [Controller]) so both sides agree. Without a
// file the defaults below apply; they match resources/Tunewright.conf.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace movaris::sim {

struct ControllerSettings {
  std::uint32_t fae_password = 8406;
  std::array<std::uint32_t, 4> access_code = {1297044050u, 1230131283u, 1414743362u, 538976307u};
};

// Sections and keys in lower case; values trimmed. First occurrence wins.
using IniData = std::map<std::string, std::map<std::string, std::string>>;

// Profile-file rules: case-insensitive names, blanks trimmed, lines starting
// with ';' or '#' are comments.
IniData parse_ini(std::string_view text);
// The file parsed; throws std::runtime_error when it cannot be read.
IniData read_ini_file(const std::string& path);

// Throws std::runtime_error naming the file and the problem when the file
// cannot be read or a value is not a valid number. Missing keys keep their
// defaults.
ControllerSettings read_controller_settings(const std::string& path);
ControllerSettings controller_settings_from(const IniData& ini);

}  // namespace movaris::sim
