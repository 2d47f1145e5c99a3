/*
 * Parses INI text into sections holding lowercased keys and trimmed values, then reads the
 * [controller] section into ControllerSettings: an FaePassword word and four AccessCode words. A
 * missing section or key leaves the defaults. Errors name only the key, never the value, and
 * reading from a file prefixes them with the path.
 */
#include "movaris/sim/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace movaris::sim {

namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Decimal only, and the whole trimmed text must parse: an empty text, a sign, a trailing character
// or anything above 4294967295 throws.
std::uint32_t parse_word(std::string_view text, const char* key) {
  text = trim(text);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
    // The value is a secret: name the key only.
    throw std::runtime_error(std::string("[Controller] ") + key + " is not an unsigned 32-bit number");
  return value;
}

}  // namespace

// Lines split on newlines and are trimmed; those starting with ';' or '#' and those without '='
// are skipped. Section names are lowercased, and a header without ']' takes the rest of the line.
// Keys that come before any header land in the section with the empty name.
IniData parse_ini(std::string_view text) {
  IniData data;
  std::string section;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      section = lower(trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    data[section].emplace(lower(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1))));
  }
  return data;
}

ControllerSettings controller_settings_from(const IniData& ini) {
  ControllerSettings settings;
  const auto section = ini.find("controller");
  if (section == ini.end()) return settings;
  const auto& keys = section->second;
  if (const auto it = keys.find("faepassword"); it != keys.end())
    settings.fae_password = parse_word(it->second, "FaePassword");
  if (const auto it = keys.find("accesscode"); it != keys.end()) {
    // Splits on commas, keeping empty parts: "1,2,3," gives four parts, and the empty last one
    // then fails parse_word.
    std::vector<std::string_view> parts;
    std::string_view rest = it->second;
    for (;;) {
      const auto comma = rest.find(',');
      parts.push_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
    if (parts.size() != settings.access_code.size())
      throw std::runtime_error("[Controller] AccessCode: expected four comma-separated words");
    for (std::size_t i = 0; i < parts.size(); ++i) settings.access_code[i] = parse_word(parts[i], "AccessCode");
  }
  return settings;
}

IniData read_ini_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_ini(text.str());
}

// A file that cannot be opened already names its path; only errors from parsing the settings are
// prefixed with it here.
ControllerSettings read_controller_settings(const std::string& path) {
  const IniData ini = read_ini_file(path);
  try {
    return controller_settings_from(ini);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace movaris::sim
