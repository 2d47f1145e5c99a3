// The controller report shown after a successful connection: firmware text,
// CPU serial number and the function description (model line and one line per
// fitted feature). Two variants: the older controller type (P1918 = 1) and
// every other.
//
// Reading and text building are apart: read_report_readings asks the
// controller once, the report functions only build text from what it read
// (pure, any thread).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tunewright/controller.h"
#include "tunewright/monitor_block.h"

namespace tunewright {

using FunctionConfig = std::array<std::int32_t, kFunctionConfigSize>;

// P1918 = 1 marks the older controller type.
inline constexpr int kOlderControllerKind = 1;

struct ReportReadings {
  std::string firmware_text;  // "Com:%d FPGA:%d MDSP:%d"
  MonitorBlock monitor;
  std::int32_t model_number = 0;
  FunctionConfig functions{};
};

// Firmware text, monitor block (command 39), model (command 8) and function
// configuration, read over earlier ones. Results are not examined: a failed
// monitor or model read leaves the earlier words or number (the serial of an
// earlier reply, the model number as it was).
ReportReadings read_report_readings(Controller& controller, ReportReadings earlier = {});

struct ControllerReport {
  std::string text;         // appended to the status text
  std::string serial_text;  // "%d,%d,%d,%d\r\n\r\n", the CPU serial number
  std::int32_t firmware_version = 0;
  std::optional<std::int32_t> fpga_version;  // the current type only
  std::int32_t cpu_serial_word = 0;          // monitor word 2
  std::int32_t model_number = 0;
  FunctionConfig function_describe{};  // the current type only; zero for the older
};

ControllerReport controller_report(const ReportReadings& readings);
ControllerReport controller_report_older(const ReportReadings& readings);
// The model line and the feature lines of the older type.
std::string older_function_text(const ReportReadings& readings);

// The number after the five characters that start at the first 'M' within the
// first 50 characters (the MDSP version); 0 when there is none.
std::int32_t firmware_version_from(std::string_view firmware_text);
// The number after "FPGA:" up to the next blank; 0 when no blank follows.
std::int32_t fpga_version_from(std::string_view firmware_text);

}  // namespace tunewright
