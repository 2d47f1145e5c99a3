// The settings file the simulator shares with the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "movaris/sim/server.h"
#include "movaris/sim/settings.h"

namespace {

namespace ms = movaris::sim;

TEST(Settings, ProfileRules) {
  // The text mixes CRLF and LF endings, padded section and key names, comment lines starting with
  // ';' and '#', and a line without '='. Only the first '=' splits a key from its value.
  const ms::IniData ini = ms::parse_ini(
      "; comment\r\n# another\r\n[ Controller ]\r\n  FAEPASSWORD =  42  \r\nfaepassword=43\r\nnoequals\r\n"
      "[Other]\nKey=value with = sign\n");
  EXPECT_EQ(ini.at("controller").at("faepassword"), "42") << "first match wins, names in any case";
  EXPECT_EQ(ini.at("other").at("key"), "value with = sign");
  EXPECT_EQ(ini.at("controller").count("noequals"), 0u);
}

TEST(Settings, ValuesAndDefaults) {
  struct Case {
    const char* text;
    std::uint32_t password;
    std::array<std::uint32_t, 4> code;
  };
  // A default-constructed ControllerSettings gives the expected values whenever the text leaves a
  // key unset or puts it under another section.
  const ms::ControllerSettings defaults;
  for (const Case& c :
       {Case{"", defaults.fae_password, defaults.access_code},
        Case{"[Controller]\nFaePassword=1\n", 1, defaults.access_code},
        Case{"[controller]\naccesscode = 1, 2,3 ,4294967295\n", defaults.fae_password, {1, 2, 3, 4294967295u}},
        Case{"[Other]\nFaePassword=1\n", defaults.fae_password, defaults.access_code}}) {
    SCOPED_TRACE(c.text);
    const ms::ControllerSettings s = ms::controller_settings_from(ms::parse_ini(c.text));
    EXPECT_EQ(s.fae_password, c.password);
    EXPECT_EQ(s.access_code, c.code);
  }
}

// Every text must be rejected. The message must name the section without echoing the value, which
// is checked with "84x6", the value in the first case.
TEST(Settings, BadValuesAreErrorsThatDoNotShowTheSecret) {
  for (const char* text :
       {"[Controller]\nFaePassword=84x6\n", "[Controller]\nFaePassword=\n", "[Controller]\nFaePassword=-1\n",
        "[Controller]\nFaePassword=4294967296\n", "[Controller]\nAccessCode=1,2,3\n",
        "[Controller]\nAccessCode=1,2,3,4,5\n", "[Controller]\nAccessCode=1,2,,4\n"}) {
    SCOPED_TRACE(text);
    try {
      ms::controller_settings_from(ms::parse_ini(text));
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("[Controller]"), std::string::npos) << message;
      EXPECT_EQ(message.find("84x6"), std::string::npos) << message;
    }
  }
}

// The shipped config file is expected to hold exactly the built-in defaults.
TEST(Settings, TheProgramsSettingsFileCarriesTheDefaults) {
  const ms::ControllerSettings file =
      ms::read_controller_settings(std::string(MOVARIS_SOURCE_DIR) + "/resources/Tunewright.conf");
  const ms::ControllerSettings defaults;
  EXPECT_EQ(file.fae_password, defaults.fae_password);
  EXPECT_EQ(file.access_code, defaults.access_code);
}

// Constructing a Server reads its config file, so both a missing file and an AccessCode with one
// number instead of four must throw.
TEST(Settings, MissingOrBadFileStopsTheServer) {
  ms::ServerOptions options;
  options.config_path = "/nonexistent/Tunewright.conf";
  EXPECT_THROW(ms::Server server(options), std::runtime_error);

  // A per-process name, removed at the end of the test.
  const std::string path = ::testing::TempDir() + "sim_bad_" + std::to_string(::getpid()) + ".conf";
  std::ofstream(path) << "[Controller]\nAccessCode=1\n";
  options.config_path = path;
  EXPECT_THROW(ms::Server server(options), std::runtime_error);
  std::remove(path.c_str());
}

// first keeps the port bound for the whole test, so binding a second server to it fails with a
// system_error.
TEST(Server, PortInUseIsReported) {
  ms::Server first;
  ms::ServerOptions options;
  options.port = first.port();
  EXPECT_THROW(ms::Server second(options), std::system_error);
}

}  // namespace
