// The two shipped language files: resources/Language.ini (Simplified Chinese,
// the default) and resources/Language.en.ini (English) carry the same
// sections and keys, each file in its one language, with the same places
// (%1, %2, ...) in both texts of a key, and every key the program's windows
// look up.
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

const std::filesystem::path kChinese = std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini";
const std::filesystem::path kEnglish = std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.en.ini";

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

Profile read_profile(const std::filesystem::path& file, std::vector<std::string>* duplicates) {
  Profile profile;
  std::ifstream in(file);
  EXPECT_TRUE(in) << file;
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    const std::string trimmed = lower_trimmed(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.front() == '[') {
      section = lower_trimmed(trimmed.substr(1, trimmed.find(']') - 1));
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = lower_trimmed(line.substr(0, equals));
    auto [it, added] = profile[section].emplace(key, line.substr(equals + 1));
    if (!added) duplicates->push_back(section + "/" + key);
  }
  return profile;
}

// A CJK ideograph: UTF-8 lead bytes 0xE4..0xE9 start U+4000..U+9FFF.
bool has_chinese(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 >= 0xE4 && b0 <= 0xE9) return true;
  }
  return false;
}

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
  EXPECT_TRUE(duplicates.empty()) << "a key given twice in one section: " << duplicates.front();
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
      if (!english.contains(section) || !english.at(section).contains(key)) continue;
      const std::string& other = english.at(section).at(key);
      EXPECT_FALSE(has_chinese(other)) << "Language.en.ini: " << other;
      EXPECT_EQ(places(text), places(other));
    }
  }
}

TEST(LanguageFiles, NameEveryErrorTheSimulatedControllerRaises) {
  namespace sim = movaris::sim;
  std::vector<int> codes = {sim::ERROR_EMERGENCY_STOP, sim::ERROR_BOX_EMERGENCY_STOP};
  for (const sim::LastError base : {sim::ERROR_FOLLOWING, sim::ERROR_LIMIT_HIT, sim::ERROR_MOTION_REFUSED,
                                    sim::ERROR_HOMING_LIMIT, sim::ERROR_HOMING_TIME_OUT})
    for (int axis = 0; axis < 4; ++axis) codes.push_back(sim::axis_error(base, axis));
  std::vector<std::string> duplicates;
  for (const auto& file : {kChinese, kEnglish}) {
    const Profile profile = read_profile(file, &duplicates);
    for (const int code : codes) {
      const std::string key = "errmsg" + std::to_string(code);
      EXPECT_TRUE(profile.contains("start page") && profile.at("start page").contains(key))
          << file.filename() << " has no ErrMsg" << code;
    }
  }
}

TEST(LanguageFiles, HoldEveryKeyTheMainWindowAndItsWorkLookUp) {
  struct Key {
    const char* section;
    const char* key;
  };
  // Trailing blanks as the program spells the keys.
  constexpr Key kKeys[] = {// Start-up, main window, login and password reset
                           {"Start Page", "Try to connect "},
                           {"Start Page", "Initial success "},
                           {"Start Page", "Can not connect"},
                           {"Start Page", "Power failt"},
                           {"Start Page", "Other Error"},
                           {"Start Page", "Emergency stop trigged report"},
                           {"Start Page", "setting guide"},
                           {"Start Page", "DemoButton "},
                           {"Start Page", "Wizard "},
                           {"Start Page", "Joystick Calibration "},
                           {"Start Page", "Backup"},
                           {"Start Page", "ImportBak "},
                           {"Start Page", "LoadDefault "},
                           {"Start Page", "CPU SN "},
                           {"Start Page", "Login "},
                           {"Start Page", "Reset Password"},
                           {"Start Page", "Firmware Update"},
                           {"Start Page", "FAE password"},
                           {"Start Page", "Admin password"},
                           {"Start Page", "FAE password error"},
                           {"Start Page", "Admin password error"},
                           {"Start Page", "Reset password"},
                           {"Start Page", "Reset OK"},
                           {"Start Page", "Admini password err"},
                           {"Start Page", "Reset failed"},
                           {"Start page", "Please input active code"},
                           {"Start page", "Active code error"},
                           {"Start page", "New password error"},
                           {"Start page", "Close during update"},
                           // Controller report, both types
                           {"Start Page", "Firmware: "},
                           {"Start Page", "Function discribe: "},
                           {"Start Page", "Scale pin define:Rational-wh "},
                           {"Start Page", "Scale pin define:Sino "},
                           {"Start Page", "Contour light:have "},
                           {"Start Page", "Contour light:not "},
                           {"Start Page", "Surface light:"},
                           {"Start Page", "Surface light:not "},
                           {"Start Page", "Joystick:not "},
                           {"Start Page", "Joystick:have o"},
                           {"Start Page", "Joystick:have h"},
                           {"Start Page", "Touch measure:not"},
                           {"Start Page", "Touch measure:have"},
                           {"Start Page", "Auto zoom:not"},
                           {"Start Page", "Auto zoom:have z"},
                           {"Start Page", "Auto zoom:have d"},
                           {"Start Page", "I/O port:not"},
                           {"Start Page", "I/O port:have"},
                           {"Start Page", "MOF:not"},
                           {"Start Page", "MOF:have"},
                           {"Start Page", "Handwheel:not"},
                           {"Start Page", "Handwheel:have"},
                           {"Start Page", "Scale4:not"},
                           {"Start Page", "Scale4:have"},
                           {"Start Page", "Battery:not"},
                           {"Start Page", "Battery:have"},
                           {"Start Page", "Scale pin define:Rational-wh"},
                           {"Start Page", "Scale pin define:Sino"},
                           {"Start Page", "Joystick:not"},
                           {"Start Page", "scale4:not"},
                           {"Start Page", "scale4:have"},
                           {"Start Page", "small trips"},
                           {"Start Page", "big trips"},
                           {"Start Page", "large trips"},
                           {"Start Page", "battery:not"},
                           {"Start Page", "battery:have"},
                           // Backup, import, factory defaults, firmware update
                           {"Start Page", "Communication error"},
                           {"Start Page", "File error"},
                           {"Start Page", "Please turn the power back"},
                           {"Start Page", "Are you sure load default"},
                           {"Start Page", "Store failed"},
                           {"Start Page", "Backup read failed"},
                           {"Start Page", "Backup file failed"},
                           {"Start Page", "Import failed"},
                           {"Start Page", "Import cannot open"},
                           {"Start Page", "Import cannot read"},
                           {"Start Page", "Import too large"},
                           {"Start Page", "Import line"},
                           {"Start Page", "Import too few lines"},
                           {"Start Page", "Import no end"},
                           {"Start Page", "Import no equals"},
                           {"Start Page", "Import number range"},
                           {"Start Page", "Import text after value"},
                           {"Start Page", "Import not a number"},
                           {"Start Page", "Import not whole"},
                           {"Start Page", "Import out of range"},
                           {"Start Page", "Import needs resolution"},
                           {"Start Page", "Import out of range for resolution"},
                           {"Start Page", "Import nothing written"},
                           {"Start Page", "Import writes failed"},
                           {"Start Page", "Import apply failed"},
                           {"Start Page", "Defaults store failed"},
                           {"Start Page", "Backup reads failed"},
                           {"Start Page", "Backup read item"},
                           {"Start Page", "List more"},
                           {"Start Page", "Import undivided axis"},
                           {"Start Page", "Defaults write item"},
                           {"Start Page", "Defaults rest stored"},
                           {"Start Page", "File reason missing"},
                           {"Start Page", "File reason permission"},
                           {"Start Page", "File reason read only"},
                           {"Start Page", "File reason full"},
                           {"Start Page", "File reason is folder"},
                           {"Start Page", "File reason not folder"},
                           {"Start Page", "File reason name too long"},
                           {"Start Page", "File reason input output"},
                           {"Start Page", "File reason other"},
                           {"Start page", "Firmware update cancel"},
                           {"Start page", "Firmware version error"},
                           {"Start page", "Firmware file too large"},
                           {"More", "Reserve number not whole"},
                           {"More", "Reserve value not a number"},
                           {"Write failures", "Not saved"},
                           {"Write failures", "Write item"},
                           {"Write failures", "Register item"},
                           {"Write failures", "Apply item"},
                           {"Write failures", "Long op item"},
                           {"Write failures", "Store item"},
                           {"Write failures", "Not stored"},
                           {"Write failures", "Rest stored"},
                           {"Setting guide step1", "Annotate "},
                           {"Setting guide step1", "Warring"}};
  for (const auto& file : {kChinese, kEnglish}) {
    for (const Key key : kKeys) {
      const std::string text = lookup_text_in(file, key.section, key.key);
      EXPECT_NE(text, kMissingText) << file.filename() << " [" << key.section << "] " << key.key;
      EXPECT_FALSE(text.empty()) << file.filename() << " [" << key.section << "] " << key.key;
    }
  }
}

}  // namespace
}  // namespace tunewright
