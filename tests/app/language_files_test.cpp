// The two shipped language files: resources/Language.ini (Simplified Chinese,
// the default) and resources/Language.en.ini (English) carry the same
// sections and keys, each file in its one language, with the same places
// (%1, %2, ...) in both texts of a key. That the program finds every key it
// looks up, the window tests check: their fixture fails on a missing text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "movaris/sim/last_error.h"
#include "tunewright/text_lookup.h"

namespace tunewright {
namespace {

// Both paths rest on MOVARIS_SOURCE_DIR, so the tests read the files under the source tree's
// resources folder.
const std::filesystem::path kChinese = std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini";
const std::filesystem::path kEnglish = std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.en.ini";

// Strips blanks, tabs and CR at both ends (an all-blank text becomes empty) and lower-cases ASCII
// letters only, so the UTF-8 bytes of Chinese text pass unchanged: "  [Start Page]\r" becomes
// "[start page]".
std::string lower_trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r");
  const auto last = text.find_last_not_of(" \t\r");
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// section -> key -> value, names lower-cased as the lookup compares them.
using Profile = std::map<std::string, std::map<std::string, std::string>>;

// Reads an INI file line by line: blank lines and ';' comments are skipped, a '[' line opens a
// section, and a key=value line files its value under the current section; lines before any
// section go under the empty section name.
Profile read_profile(const std::filesystem::path& file, std::vector<std::string>* duplicates) {
  Profile profile;
  std::ifstream in(file);
  // A missing file fails the test but still yields an empty profile, so the comparisons go on.
  EXPECT_TRUE(in) << file;
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    const std::string trimmed = lower_trimmed(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.front() == '[') {
      // The name ends at the first ']'; without one it runs to the end of the line.
      section = lower_trimmed(trimmed.substr(1, trimmed.find(']') - 1));
      continue;
    }
    // The '=' is searched for in the raw line and the value is kept raw after it, blanks and any
    // CR included; a line with no '=' is ignored.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = lower_trimmed(line.substr(0, equals));
    // emplace keeps the first value of a repeated key and reports the repeat as section/key in
    // duplicates.
    auto [it, added] = profile[section].emplace(key, line.substr(equals + 1));
    if (!added) duplicates->push_back(section + "/" + key);
  }
  return profile;
}

// A CJK ideograph: UTF-8 lead bytes 0xE4..0xE9 start U+4000..U+9FFF.
bool has_chinese(std::string_view text) {
  // With i + 2 < size, a lead byte among the last two bytes, with no room for its two continuation
  // bytes, is not counted.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 >= 0xE4 && b0 <= 0xE9) return true;
  }
  return false;
}

// Collects the places %1 to %9 as a multiset, so both texts must use each as often: "%1 of %2, %1"
// gives {%1, %1, %2}.
std::multiset<std::string> places(std::string_view text) {
  std::multiset<std::string> found;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(std::string(text.substr(i, 2)));
  return found;
}

TEST(LanguageFiles, BothCarryTheSameSectionsAndKeysOnceEach) {
  std::vector<std::string> duplicates;
  const Profile chinese = read_profile(kChinese, &duplicates);
  const Profile english = read_profile(kEnglish, &duplicates);
  // The message, and so front(), is only evaluated when the expectation fails, that is when
  // duplicates is not empty.
  EXPECT_TRUE(duplicates.empty()) << "a key given twice in one section: " << duplicates.front();
  // Every key of each file must also be in the other, checked both ways.
  for (const auto& [section, keys] : chinese)
    for (const auto& [key, text] : keys)
      EXPECT_TRUE(english.contains(section) && english.at(section).contains(key))
          << "[" << section << "] " << key << " is missing in Language.en.ini";
  for (const auto& [section, keys] : english)
    for (const auto& [key, text] : keys)
      EXPECT_TRUE(chinese.contains(section) && chinese.at(section).contains(key))
          << "[" << section << "] " << key << " is missing in Language.ini";
}

TEST(LanguageFiles, EachFileSpeaksItsLanguageWithTheSamePlaces) {
  std::vector<std::string> duplicates;
  const Profile chinese = read_profile(kChinese, &duplicates);
  const Profile english = read_profile(kEnglish, &duplicates);
  for (const auto& [section, keys] : chinese) {
    for (const auto& [key, text] : keys) {
      SCOPED_TRACE("[" + section + "] " + key);
      // The language of Qt's own texts: a locale name, not a text.
      if (section == "start page" && key == "qt language") {
        EXPECT_EQ(text, "zh_CN");
        if (english.contains(section) && english.at(section).contains(key)) {
          EXPECT_EQ(english.at(section).at(key), "en");
        }
        continue;
      }
      EXPECT_TRUE(has_chinese(text)) << "Language.ini: " << text;
      // A key missing in English is already reported by the first test, so it is skipped here.
      if (!english.contains(section) || !english.at(section).contains(key)) continue;
      const std::string& other = english.at(section).at(key);
      EXPECT_FALSE(has_chinese(other)) << "Language.en.ini: " << other;
      EXPECT_EQ(places(text), places(other));
    }
  }
}

TEST(LanguageFiles, NameEveryErrorTheSimulatedControllerRaises) {
  namespace sim = movaris::sim;
  // Two box-wide stop codes and five per-axis codes for axes 0 to 3 each: 22 codes in all.
  std::vector<int> codes = {sim::ERROR_EMERGENCY_STOP, sim::ERROR_BOX_EMERGENCY_STOP};
  for (const sim::LastError base : {sim::ERROR_FOLLOWING, sim::ERROR_LIMIT_HIT, sim::ERROR_MOTION_REFUSED,
                                    sim::ERROR_HOMING_LIMIT, sim::ERROR_HOMING_TIME_OUT})
    for (int axis = 0; axis < 4; ++axis) codes.push_back(sim::axis_error(base, axis));
  // Repeats are checked by the first test; here they are collected and ignored.
  std::vector<std::string> duplicates;
  for (const auto& file : {kChinese, kEnglish}) {
    const Profile profile = read_profile(file, &duplicates);
    for (const int code : codes) {
      // Keys are lower-cased, so ErrMsg<code> in the file is looked up as errmsg<code> under
      // [start page].
      const std::string key = "errmsg" + std::to_string(code);
      EXPECT_TRUE(profile.contains("start page") && profile.at("start page").contains(key))
          << file.filename() << " has no ErrMsg" << code;
    }
  }
}

}  // namespace
}  // namespace tunewright
