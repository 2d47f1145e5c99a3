/*
 * Builds the controller report text from raw readings. read_report_readings gathers the firmware
 * text, the monitor block, the model number and the function configuration. controller_report or
 * controller_report_older then turns these into a ControllerReport. Both start from common_part's
 * firmware and CPU serial lines and then add a function description whose letters and lines depend
 * on the controller type. Version numbers come out of the firmware text through
 * firmware_version_from and fpga_version_from.
 */
#include "tunewright/controller_report.h"

#include <algorithm>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// The program keeps at most this much of the firmware text.
constexpr std::size_t kFirmwareField = 50;

char flag(std::int32_t value, char set, char clear) { return value != 0 ? set : clear; }
// Any value other than 0 or 1, negatives included, gives other.
char three_way(std::int32_t value, char zero, char one, char other) {
  return value == 0 ? zero : value == 1 ? one : other;
}
const char* three_way(std::int32_t value, const char* zero, const char* one, const char* other) {
  return value == 0 ? zero : value == 1 ? one : other;
}

std::string_view firmware_shown(std::string_view text) { return text.substr(0, kFirmwareField); }

// Firmware line, CPU serial and the heading of the function description.
ControllerReport common_part(const ReportReadings& readings, std::string_view firmware_break) {
  ControllerReport report;
  report.firmware_version = firmware_version_from(readings.firmware_text);
  report.cpu_serial_word = readings.monitor.words[2];
  report.model_number = readings.model_number;
  // The serial text ends in two line breaks, which leaves a blank line before the function
  // heading; firmware_break sets the gap after the firmware line, one break in the ordinary report
  // and two in the older one.
  report.serial_text = format_cpu_serial(readings.monitor) + "\r\n\r\n";
  report.text = join(start_page("Firmware: "), firmware_shown(readings.firmware_text), firmware_break,
                     "CPU SN:", report.serial_text, start_page("Function discribe: "));
  return report;
}

}  // namespace

ReportReadings read_report_readings(Controller& controller, ReportReadings earlier) {
  // Fields start from the earlier readings, so the model number keeps its earlier value when the
  // model command returns nonzero.
  ReportReadings readings = std::move(earlier);
  std::array<char, kFirmwareTextSize> firmware{};
  controller.get_firmware(firmware.data());
  // Forcing a terminator into the last byte keeps the text ending inside the array even when the
  // controller fills all of it.
  firmware.back() = '\0';
  readings.firmware_text = firmware.data();
  read_monitor_block(controller, &readings.monitor);
  std::array<std::uint8_t, 64> request{};
  std::array<std::uint8_t, 64> reply{};
  if (controller.super_command(proto::pass_through_code(proto::CMD_READ_MODEL), 0, 4, request.data(), reply.data()) ==
      0)
    readings.model_number = static_cast<std::int32_t>(proto::get_u16_be(reply.data()));
  std::array<int, kFunctionConfigSize> config{};
  controller.get_function_describe(config.data());
  std::copy(config.begin(), config.end(), readings.functions.begin());
  return readings;
}

std::int32_t firmware_version_from(std::string_view firmware_text) {
  const std::string_view shown = firmware_shown(firmware_text);
  // Only an 'M' within the first kFirmwareField characters counts; without one the version is 0.
  const auto m = shown.find('M');
  if (m == std::string_view::npos) return 0;
  // The program's field is 50 bytes with its terminator.
  const std::string_view field = firmware_text.substr(m, kFirmwareField - 1);
  if (field.size() < 5) return 0;
  // The number is read past the 'M' and four more characters: in 'XM1234567 y' the field is
  // 'M1234567 y' and leading_int reads from '567 y'.
  return static_cast<std::int32_t>(leading_int(field.substr(5)));
}

std::int32_t fpga_version_from(std::string_view firmware_text) {
  const auto p = firmware_text.find("FPGA:");
  // Without "FPGA:" the position counts as -1, so the text from 4 on is read.
  const std::size_t from = p == std::string_view::npos ? 4 : p + 5;
  if (from >= firmware_text.size()) return 0;
  const std::string_view rest = firmware_text.substr(from);
  const auto blank = rest.find(' ');
  // The number must end at a blank: 'FPGA:37 rest' reads '37', while 'FPGA:37' at the very end of
  // the text gives 0.
  if (blank == std::string_view::npos) return 0;
  return static_cast<std::int32_t>(leading_int(rest.substr(0, blank)));
}

ControllerReport controller_report(const ReportReadings& readings) {
  ControllerReport report = common_part(readings, "\r\n");
  report.fpga_version = fpga_version_from(readings.firmware_text);
  report.function_describe = readings.functions;
  const FunctionConfig& f = readings.functions;
  // Letters come from elements 0, 9, 5, 4, 6 and 13 in that order; values 1, 0, 2, 0, 1, 0 give
  // 'SNDNIN'.
  const std::string letters{flag(f[0], 'S', 'R'), flag(f[9], 'H', 'N'), three_way(f[5], 'N', 'Z', 'D'),
                            flag(f[4], 'P', 'N'), flag(f[6], 'I', 'N'), flag(f[13], 'B', 'N')};
  const std::string surface =
      f[2] != 0 ? join(start_page("Surface light:"), format_int(f[2]), "CH") : start_page("Surface light:not ");
  const std::string lines[] = {
      start_page(f[0] == 0 ? "Scale pin define:Rational-wh " : "Scale pin define:Sino "),
      start_page(f[1] != 0 ? "Contour light:have " : "Contour light:not "),
      surface,
      start_page(three_way(f[3], "Joystick:not ", "Joystick:have o", "Joystick:have h")),
      start_page(f[4] == 0 ? "Touch measure:not" : "Touch measure:have"),
      start_page(three_way(f[5], "Auto zoom:not", "Auto zoom:have z", "Auto zoom:have d")),
      start_page(f[6] == 0 ? "I/O port:not" : "I/O port:have"),
      start_page(f[7] == 0 ? "MOF:not" : "MOF:have"),
      start_page(f[9] == 0 ? "Handwheel:not" : "Handwheel:have"),
      start_page(f[8] == 0 ? "Scale4:not" : "Scale4:have"),
      start_page(f[13] == 0 ? "Battery:not" : "Battery:have"),
  };
  // Example: model 12 with the letters above gives 'Zel12 SNDNIN' followed by a line break.
  report.text += join("Zel", format_int(report.model_number), " ", letters, "\r\n");
  // Breaks go only between lines, so the text ends after the battery line with none.
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    report.text += lines[i];
    if (i + 1 < std::size(lines)) report.text += "\r\n";
  }
  return report;
}

std::string older_function_text(const ReportReadings& readings) {
  const FunctionConfig& f = readings.functions;
  // Eight letters from elements 0, 3, 4, 5, 6, 8, 12 and 13; here element 3 gives N, O or H and
  // element 6 gives E or T.
  const std::string letters{flag(f[0], 'S', 'R'),           three_way(f[3], 'N', 'O', 'H'), flag(f[4], '3', 'N'),
                            three_way(f[5], 'N', 'Z', 'D'), flag(f[6], 'E', 'T'),           flag(f[8], '4', 'N'),
                            flag(f[12], 'L', 'N'),          flag(f[13], 'B', 'N')};
  std::string text = join("Kestrin ", letters, "\r\n");
  const char* keys[] = {
      f[0] == 0 ? "Scale pin define:Rational-wh" : "Scale pin define:Sino",
      three_way(f[3], "Joystick:not", "Joystick:have o", "Joystick:have h"),
      f[4] == 0 ? "Touch measure:not" : "Touch measure:have",
      three_way(f[5], "Auto zoom:not", "Auto zoom:have z", "Auto zoom:have d"),
      // The older type reads element 6 the other way round.
      f[6] == 0 ? "I/O port:have" : "I/O port:not",
      f[8] == 0 ? "scale4:not" : "scale4:have",
      three_way(f[12], "small trips", "big trips", "large trips"),
      f[13] == 0 ? "battery:not" : "battery:have",
  };
  // Each key is preceded by a break, so the text ends without one; controller_report_older adds
  // it.
  for (const char* key : keys) text += join("\r\n", start_page(key));
  return text;
}

ControllerReport controller_report_older(const ReportReadings& readings) {
  // Leaves fpga_version and function_describe as ControllerReport starts them.
  ControllerReport report = common_part(readings, "\r\n\r\n");
  report.text += older_function_text(readings) + "\r\n";
  return report;
}

}  // namespace tunewright
