// Machine files: the shipped default is the built-in machine, and a file the
// simulator cannot use ends it with a message naming the key.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "movaris/sim/machine_file.h"
#include "movaris/sim/server.h"

namespace {

namespace ms = movaris::sim;

// The shipped default machine file, found through the MOVARIS_SOURCE_DIR macro.
const std::string kDefaultFile = std::string(MOVARIS_SOURCE_DIR) + "/sim/machines/default.ini";

void expect_same(const ms::Machine& a, const ms::Machine& b) {
  // The fields are compared one by one with EXPECT, so every field that differs is reported, not
  // just the first.
  EXPECT_EQ(a.probe_fitted, b.probe_fitted);
  EXPECT_EQ(a.joystick_box_fitted, b.joystick_box_fitted);
  EXPECT_EQ(a.joystick_supply, b.joystick_supply);
  // Loops over a's axes and indexes b with the same index, so both machines must have at least as
  // many axes as a.
  for (std::size_t i = 0; i < a.axes.size(); ++i) {
    // Each failure names the axis it came from.
    SCOPED_TRACE(ms::kAxisNames[i]);
    const ms::AxisMachine &x = a.axes[i], &y = b.axes[i];
    EXPECT_EQ(x.hard_min, y.hard_min);
    EXPECT_EQ(x.hard_max, y.hard_max);
    EXPECT_EQ(x.negative.fitted, y.negative.fitted);
    EXPECT_EQ(x.negative.trigger, y.negative.trigger);
    EXPECT_EQ(x.negative.type, y.negative.type);
    EXPECT_EQ(x.positive.fitted, y.positive.fitted);
    EXPECT_EQ(x.positive.trigger, y.positive.trigger);
    EXPECT_EQ(x.positive.type, y.positive.type);
    EXPECT_EQ(x.switches_swapped, y.switches_swapped);
    EXPECT_EQ(x.motor_sign, y.motor_sign);
    EXPECT_EQ(x.scale_sign, y.scale_sign);
    EXPECT_EQ(x.scale, y.scale);
    EXPECT_EQ(x.resolution, y.resolution);
    EXPECT_EQ(x.pulses_per_mm, y.pulses_per_mm);
    EXPECT_EQ(x.reference_mark, y.reference_mark);
    EXPECT_EQ(x.drive_lag, y.drive_lag);
    EXPECT_EQ(x.start, y.start);
  }
}

TEST(MachineFile, TheShippedDefaultIsTheBuiltInMachine) {
  expect_same(ms::read_machine_file(kDefaultFile), ms::default_machine());
}

std::string default_text() {
  std::ifstream in(kDefaultFile);
  // Reads the whole file into one string; a file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The default file with the line of `key` in `section` replaced by `line`
// (removed when `line` is empty).
std::string edited(const std::string& section, const std::string& key, const std::string& line) {
  // A header line is any line that starts with '['. A line is replaced only when it lies in the
  // named section and starts with the key followed by exactly " =".
  std::istringstream in(default_text());
  std::string out, current, text;
  while (std::getline(in, text)) {
    // The header is compared as the whole line, so a header with trailing blanks would match no
    // section.
    if (!text.empty() && text.front() == '[') current = text;
    if (current == "[" + section + "]" && text.rfind(key + " =", 0) == 0) {
      // The replacement may itself hold a newline, which adds more than one line in place of the
      // old one.
      if (!line.empty()) out += line + "\n";
      continue;
    }
    out += text + "\n";
  }
  return out;
}

struct BadFile {
  const char* name;
  std::string text;
  // The error text must match this string exactly.
  const char* message;  // what the error must say
};

TEST(MachineFile, BadFilesAreRefusedNamingTheKey) {
  // The messages show that names are folded to lower case before they are reported: the section
  // "[W]" comes back as "[w]". The file with only [Machine] reports [X] as the first section
  // missing.
  const std::vector<BadFile> cases = {
      {"missing key", edited("Y", "Resolution", ""), "[Y] Resolution: missing"},
      {"not a number", edited("X", "HardMax", "HardMax = 3o6"), "[X] HardMax: not a number: 3o6"},
      {"a comma for a point", edited("Z", "Start", "Start = 75,5"), "[Z] Start: not a number: 75,5"},
      {"min not below max", edited("X", "HardMin", "HardMin = 306"), "[X] HardMin: must lie below HardMax"},
      {"start beyond the stops", edited("U", "Start", "Start = 20"), "[U] Start: must lie within HardMin..HardMax"},
      {"switch type", edited("Z", "PositiveSwitchType", "PositiveSwitchType = closed"),
       "[Z] PositiveSwitchType: must be NO or NC"},
      {"sign", edited("X", "MotorSign", "MotorSign = 2"), "[X] MotorSign: must be 1 or -1"},
      {"scale kind", edited("Y", "Scale", "Scale = broken"), "[Y] Scale: must be fitted, dead or none"},
      {"resolution 0", edited("X", "Resolution", "Resolution = 0"), "[X] Resolution: must lie in 1e-9..1"},
      {"supply", edited("Machine", "JoystickSupply", "JoystickSupply = 2000"),
       "[Machine] JoystickSupply: must be a whole number in 0..1023"},
      {"section missing", "[Machine]\nProbe = 0\nJoystickBox = 1\nJoystickSupply = 900\n", "[X]: section missing"},
      {"unknown section", default_text() + "\n[W]\nStart = 1\n", "[w]: unknown section"},
  };
  // Each case must throw std::runtime_error from parse_ini or machine_from_ini. An exception of
  // any other type escapes the loop and fails the whole test.
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ms::machine_from_ini(ms::parse_ini(c.text));
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(MachineFile, AnUnknownKeyIsATypingError) {
  try {
    // The misspelt key is added on a second line after DriveLag. It is reported in lower case.
    ms::machine_from_ini(ms::parse_ini(edited("Y", "DriveLag", "DriveLag = 0.004\nDrivelagg = 1")));
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "[Y] drivelagg: unknown key");
  }
}

TEST(MachineFile, NamesAndValuesFollowTheProfileRules) {
  // Case-insensitive names, blanks around them, "none" in any case.
  const ms::Machine m = ms::machine_from_ini(ms::parse_ini(edited("X", "ReferenceMark", "  referencemark =  NONE ")));
  EXPECT_FALSE(m.axes[0].reference_mark.has_value());
  // A switch given as "none" counts as not fitted.
  const ms::Machine n = ms::machine_from_ini(ms::parse_ini(edited("U", "NegativeSwitch", "NEGATIVESWITCH=none")));
  EXPECT_FALSE(n.axes[3].negative.fitted);
}

TEST(MachineFile, UnreadableFileAndAnImpossibleMachineStopTheServer) {
  EXPECT_THROW(ms::read_machine_file("/nonexistent/machine.ini"), std::runtime_error);
  ms::ServerOptions options;
  // A Z axis whose hard_max equals its hard_min fails the same check a file would. The Server
  // constructor throws it as std::invalid_argument, with "machine: " put in front of the message.
  options.machine.axes[2].hard_max = options.machine.axes[2].hard_min;
  try {
    ms::Server server(options);
    ADD_FAILURE() << "started";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "machine: [Z] HardMin: must lie below HardMax");
  }
}

}  // namespace
