/*
 * Checks how controller readings become the start-page report text and the numbers derived from
 * it. The fixture writes a language file where every text is its own key in angle brackets, so
 * each expected report is the sequence of keys with the values spliced between them.
 * controller_report and controller_report_older get the same readings, and a parameterised suite
 * varies single configuration elements to pin the letter code and the lines each type emits.
 * Separate tests cover version parsing from the firmware text, the fifty-character display cut,
 * and read_report_readings against a fake controller, including failed reads that keep earlier
 * values.
 */
#include "tunewright/controller_report.h"

#include <gtest/gtest.h>

#include <climits>

#include "fake_controller.h"
#include "movaris/protocol/byte_order.h"
#include "temp_dir.h"

namespace tunewright {
namespace {

using testing::FakeController;
using testing::TempDir;

// Every text is its key in angle brackets, so a report reads as the keys it used.
constexpr std::string_view kLanguage =
    "[Start Page]\n"
    "Firmware: =<Firmware:>\n"
    "Function discribe: =<Function discribe:>\n"
    "Scale pin define:Rational-wh =<Scale pin define:Rational-wh>\n"
    "Scale pin define:Sino =<Scale pin define:Sino>\n"
    "Contour light:have =<Contour light:have>\n"
    "Contour light:not =<Contour light:not>\n"
    "Surface light:=<Surface light:>\n"
    "Surface light:not =<Surface light:not>\n"
    "Joystick:not =<Joystick:not>\n"
    "Joystick:have o=<Joystick:have o>\n"
    "Joystick:have h=<Joystick:have h>\n"
    "Touch measure:not=<Touch measure:not>\n"
    "Touch measure:have=<Touch measure:have>\n"
    "Auto zoom:not=<Auto zoom:not>\n"
    "Auto zoom:have z=<Auto zoom:have z>\n"
    "Auto zoom:have d=<Auto zoom:have d>\n"
    "I/O port:not=<I/O port:not>\n"
    "I/O port:have=<I/O port:have>\n"
    "MOF:not=<MOF:not>\n"
    "MOF:have=<MOF:have>\n"
    "Handwheel:not=<Handwheel:not>\n"
    "Handwheel:have=<Handwheel:have>\n"
    "Scale4:not=<Scale4:not>\n"
    "Scale4:have=<Scale4:have>\n"
    "Battery:not=<Battery:not>\n"
    "Battery:have=<Battery:have>\n"
    "small trips=<small trips>\n"
    "big trips=<big trips>\n"
    "large trips=<large trips>\n";

class ControllerReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Enter the temporary directory before writing Language.ini, so each test sees the key-shaped
    // texts that the expected reports below are spelled in.
    dir.enter();
    dir.write("Language.ini", kLanguage);
  }

  // The readings of the edge cases: firmware 1/23/45, serial -7, 8, -9, 10,
  // model 12 with scale pins, touch probe and battery.
  static ReportReadings example() {
    ReportReadings r;
    // The firmware text carries both numbers the report extracts: 23 after "FPGA:" and 45 after
    // "MDSP:".
    r.firmware_text = "Com:1 FPGA:23 MDSP:45";
    // Words 2..5 hold the serial; the text shows magnitudes (-7 → 7, -9 → 9) while cpu_serial_word
    // keeps the signed -7.
    r.monitor.words[2] = -7;
    r.monitor.words[3] = 8;
    r.monitor.words[4] = -9;
    r.monitor.words[5] = 10;
    r.model_number = 12;
    // Elements 0, 4 and 13 set to 1 choose the Sino scale pins, the touch probe and the battery
    // lines; every other element stays 0 and reads as "not".
    r.functions[0] = 1;
    r.functions[4] = 1;
    r.functions[13] = 1;
    return r;
  }

  TempDir dir;
};

// The current type gives a firmware line, "CPU SN:" followed by serial_text, which ends in its own
// blank line, then Zel plus the model number and a six-letter code, then eleven feature lines with
// no trailing break.
TEST_F(ControllerReportTest, CurrentTypeReportsFirmwareSerialModelAndElevenFeatureLines) {
  const ControllerReport report = controller_report(example());
  EXPECT_EQ(report.text,
            "<Firmware:>Com:1 FPGA:23 MDSP:45\r\n"
            "CPU SN:7,8,9,10\r\n\r\n"
            "<Function discribe:>Zel12 SNNPNB\r\n"
            "<Scale pin define:Sino>\r\n<Contour light:not>\r\n<Surface light:not>\r\n<Joystick:not>\r\n"
            "<Touch measure:have>\r\n<Auto zoom:not>\r\n<I/O port:not>\r\n<MOF:not>\r\n<Handwheel:not>\r\n"
            "<Scale4:not>\r\n<Battery:have>");
  // serial_text is the four magnitudes joined by commas, and it carries the blank line that
  // separates it from the model line.
  EXPECT_EQ(report.serial_text, "7,8,9,10\r\n\r\n");
  // firmware_version is the number after "MDSP:" and fpga_version is the number after "FPGA:".
  EXPECT_EQ(report.firmware_version, 45);
  EXPECT_EQ(report.fpga_version, 23);
  EXPECT_EQ(report.cpu_serial_word, -7);
  EXPECT_EQ(report.model_number, 12);
  // The current type copies the whole function configuration into the report.
  EXPECT_EQ(report.function_describe, example().functions);
}

// The older type adds a blank line after the firmware line and writes Kestrin with an eight-letter
// code. It puts a break before the feature lines, prints eight of them with a travel line among
// them and no contour, surface, MOF or handwheel lines, and ends with a break. I/O port reads
// "have" here with element 6 at 0.
TEST_F(ControllerReportTest, OlderTypeHasABlankLineAfterTheModelLineAndEndsWithALineBreak) {
  const ControllerReport report = controller_report_older(example());
  EXPECT_EQ(report.text,
            "<Firmware:>Com:1 FPGA:23 MDSP:45\r\n\r\n"
            "CPU SN:7,8,9,10\r\n\r\n"
            "<Function discribe:>Kestrin SN3NTNNB\r\n"
            "\r\n<Scale pin define:Sino>\r\n<Joystick:not>\r\n<Touch measure:have>\r\n<Auto zoom:not>"
            "\r\n<I/O port:have>\r\n<Scale4:not>\r\n<small trips>\r\n<Battery:have>\r\n");
  EXPECT_EQ(report.firmware_version, 45);
  EXPECT_FALSE(report.fpga_version) << "the older type leaves the FPGA version as it was";
  EXPECT_EQ(report.function_describe, FunctionConfig{}) << "the older type keeps the configuration to itself";
  EXPECT_EQ(report.cpu_serial_word, -7);
}

// Element/value pairs are written into an otherwise zero configuration. The letter codes are what
// each type must print after its model word, and the line lists hold substrings that each report
// must contain.
struct FeatureCase {
  const char* name;
  std::vector<std::pair<int, int>> elements;  // element, value
  std::string current_letters;
  std::string older_letters;
  std::vector<std::string> current_lines;  // lines that must appear
  std::vector<std::string> older_lines;
};

class FeatureLines : public ControllerReportTest, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(FeatureLines, LettersAndLinesFollowTheElements) {
  // Start from example() for the firmware, serial and model 12, then clear the configuration so
  // only the listed elements are set.
  ReportReadings readings = example();
  readings.functions = {};
  for (const auto& [element, value] : GetParam().elements)
    readings.functions[static_cast<std::size_t>(element)] = value;
  const std::string current = controller_report(readings).text;
  const std::string older = controller_report_older(readings).text;
  // The code is matched with the model word before it and the line break after it, so a code that
  // is only a prefix of the printed one fails.
  EXPECT_NE(current.find("Zel12 " + GetParam().current_letters + "\r\n"), std::string::npos) << current;
  EXPECT_NE(older.find("Kestrin " + GetParam().older_letters + "\r\n"), std::string::npos) << older;
  for (const auto& line : GetParam().current_lines) EXPECT_NE(current.find(line), std::string::npos) << line;
  for (const auto& line : GetParam().older_lines) EXPECT_NE(older.find(line), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureLines,
    ::testing::Values(
        FeatureCase{"Nothing",
                    {},
                    "RNNNNN",
                    "RNNNTNNN",
                    {"<Scale pin define:Rational-wh>", "<Surface light:not>", "<I/O port:not>"},
                    {"<I/O port:have>", "<small trips>", "<Joystick:not>"}},
        FeatureCase{"SurfaceLightSixChannels", {{2, 6}}, "RNNNNN", "RNNNTNNN", {"<Surface light:>6CH\r\n"}, {}},
        FeatureCase{"IoPortReadOppositeWays", {{6, 1}}, "RNNNIN", "RNNNENNN", {"<I/O port:have>"}, {"<I/O port:not>"}},
        FeatureCase{"JoystickOneAndZoomOne",
                    {{3, 1}, {5, 1}},
                    "RNZNNN",
                    "RONZTNNN",
                    {"<Joystick:have o>", "<Auto zoom:have z>"},
                    {"<Joystick:have o>", "<Auto zoom:have z>"}},
        FeatureCase{"JoystickAndZoomOther",
                    {{3, 7}, {5, 2}},
                    "RNDNNN",
                    "RHNDTNNN",
                    {"<Joystick:have h>", "<Auto zoom:have d>"},
                    {"<Joystick:have h>", "<Auto zoom:have d>"}},
        FeatureCase{"HandwheelContourMofScale4",
                    {{9, 1}, {1, 1}, {7, 1}, {8, 1}},
                    "RHNNNN",
                    "RNNNT4NN",
                    {"<Handwheel:have>", "<Contour light:have>", "<MOF:have>", "<Scale4:have>"},
                    {"<Scale4:have>"}},
        FeatureCase{"TravelBig", {{12, 1}}, "RNNNNN", "RNNNTNLN", {}, {"<big trips>"}},
        FeatureCase{"TravelLarge", {{12, 5}}, "RNNNNN", "RNNNTNLN", {}, {"<large trips>"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct VersionCase {
  const char* name;
  std::string firmware;
  std::int32_t firmware_version;
  std::int32_t fpga_version;
};

class FirmwareVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FirmwareVersions, ComeFromTheFirmwareText) {
  EXPECT_EQ(firmware_version_from(GetParam().firmware), GetParam().firmware_version);
  EXPECT_EQ(fpga_version_from(GetParam().firmware), GetParam().fpga_version);
}

// A date-like 20230906 parses whole. "FPGA:23" at the very end, with no blank after it, gives 0
// for both numbers. Too little text after the M gives a firmware number of 0. Without "FPGA:", the
// FPGA number is read from the fifth character, so "Com:12 X" gives 12. An "MDSP:" starting past
// fifty characters is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareVersions,
    ::testing::Values(VersionCase{"LibraryFormat", "Com:1 FPGA:23 MDSP:45", 45, 23},
                      VersionCase{"DateLikeVersion", "Com:105 FPGA:202 MDSP:20230906", 20230906, 202},
                      VersionCase{"NoBlankAfterFpga", "Com:1 FPGA:23", 0, 0}, VersionCase{"Empty", "", 0, 0},
                      VersionCase{"TooLittleAfterTheM", "Com:1 FPGA:2 MDS", 0, 2},
                      VersionCase{"WithoutFpgaTheTextFromItsFifthCharacter", "Com:12 X", 0, 12},
                      VersionCase{"MBeyondFiftyCharacters", std::string(50, 'x') + "MDSP:7", 0, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The input is sixty characters and fifty are shown. The compared prefix is the key length plus
// 52, which covers the fifty characters and the \r\n, so the cut happens before the line break.
TEST_F(ControllerReportTest, FirmwareTextIsShownUpToFiftyCharacters) {
  ReportReadings readings = example();
  readings.firmware_text = std::string(60, 'c');
  const std::string text = controller_report(readings).text;
  EXPECT_EQ(text.substr(0, std::string_view("<Firmware:>").size() + 52), "<Firmware:>" + std::string(50, 'c') + "\r\n");
}

TEST(ReportReadings, DecodeMonitorModelAndConfiguration) {
  FakeController controller;
  controller.firmware_text = "Com:1 FPGA:2 MDSP:3";
  // Code 39 answers with fifteen big-endian words 100..114, then word 2 at byte offset 8 is
  // overwritten with INT_MIN. Code 8's first two bytes 0x01 0x02 give the model 0x0102 = 258.
  controller.reply = [](const testing::Call& call, std::uint8_t* out) {
    if (call.code == 39) {
      for (int i = 0; i < 15; ++i) movaris::protocol::put_u32_be(static_cast<std::uint32_t>(100 + i), out + 4 * i);
      movaris::protocol::put_u32_be(static_cast<std::uint32_t>(INT_MIN), out + 8);
    } else if (call.code == 8) {
      out[0] = 0x01;
      out[1] = 0x02;
    }
  };
  const ReportReadings readings = read_report_readings(controller);
  EXPECT_EQ(readings.firmware_text, "Com:1 FPGA:2 MDSP:3");
  EXPECT_EQ(readings.model_number, 258);
  EXPECT_EQ(readings.monitor.words[2], INT_MIN);
  EXPECT_EQ(readings.monitor.words[3], 103);
  ASSERT_EQ(controller.calls_with(39).size(), 1u);
  // The monitor block is read exactly once, with the two input bytes 0, 1.
  EXPECT_EQ(controller.calls_with(39)[0].in, testing::bytes({0, 1}));
  // INT_MIN is printed as its magnitude 2147483648, and the following words as they are.
  EXPECT_EQ(format_cpu_serial(readings.monitor), "2147483648,103,104,105");
}

TEST(ReportReadings, FailedMonitorAndModelReadsKeepTheEarlierValues) {
  FakeController controller;
  // Codes 39 and 8 fail with 31; every other call succeeds and returns the fake's defaults.
  controller.fail = [](const testing::Call& call) { return call.code == 39 || call.code == 8 ? 31 : 0; };
  ReportReadings earlier;
  earlier.monitor.words[2] = 169552957;
  earlier.monitor.words[5] = 86;
  earlier.model_number = 12;
  // The second argument supplies the values to keep when the monitor or model read fails.
  const ReportReadings readings = read_report_readings(controller, earlier);
  EXPECT_EQ(readings.monitor.words, earlier.monitor.words);
  EXPECT_EQ(readings.model_number, 12);
  EXPECT_EQ(readings.firmware_text, "Com:1 FPGA:23 MDSP:45") << "the other reads still happen";

  MonitorBlock block;
  block.words[3] = 20230906;
  // On failure read_monitor_block returns the controller's result and leaves the block it was
  // given untouched.
  EXPECT_EQ(read_monitor_block(controller, &block), 31);
  EXPECT_EQ(block.words[3], 20230906);
}

}  // namespace
}  // namespace tunewright
