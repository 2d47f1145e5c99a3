// Numbers the controller and its callers agree on outside the command
// catalogue: the axes and the stop modes, the parameter space, the
// parameters with a fixed meaning, the magic values that arm a restart, and
// the payloads of the two parameter commands. The library, the simulator and
// the program take them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "movaris/protocol/byte_order.h"

namespace movaris::protocol {

inline constexpr int kAxisCount = 4;  // X, Y, Z, U
inline constexpr std::string_view kAxisLetters = "XYZU";
inline constexpr int kParameterCount = 2000;  // P0..P1999

// The axis byte of the motion commands and the index of the per-axis words.
inline constexpr int kAxisX = 0;
inline constexpr int kAxisY = 1;
inline constexpr int kAxisZ = 2;
inline constexpr int kAxisU = 3;  // the fourth axis: a stepper without a scale

// Parameters with a fixed meaning.
namespace param {
inline constexpr int kAdminPassword = 16;         // in parameter area 1
inline constexpr int kDateStamp = 25;             // YYYYMMDD of the last store
inline constexpr int kTimeStamp = 26;             // HHMMSS of the last store
inline constexpr int kJoystickSleep = 46;         // ms without a stick move before the box sleeps
inline constexpr int kJoystickNonLinearity = 47;  // stick response curve, 1..10
inline constexpr int kUAxisUnits = 49;            // 0: the U axis counts in pulses
inline constexpr int kJoystickPower = 55;         // box power: 0 manual, 1 automatic, 2 automatic once
inline constexpr int kLightSolution = 63;         // light controller fitted: 0..4
inline constexpr int kJoystickSolution = 64;      // joystick box model 6..9, taken at the controller's restart
inline constexpr int kHomingTimeLimit = 89;       // ms a homing may search before it gives up
inline constexpr int kTraceSwitch = 94;           // 1: the library writes its trace log
inline constexpr int kFactoryFlag = 98;           // kFactoryDefaultsRequest: load the factory set at restart
inline constexpr int kUpdateFlag = 99;            // kUpdateRequest: enter the firmware update mode at restart
}  // namespace param
inline constexpr std::uint32_t kFactoryDefaultsRequest = 0x15A55A5A;
inline constexpr std::uint32_t kUpdateRequest = 0x1234CDEF;

// Global set-up parameters of the tuning guide.
namespace param {
inline constexpr int kInposTime = 33;      // s (float)
inline constexpr int kDriverCurrent = 35;  // stepper driver current code
inline constexpr int kJogAcceleration = 44;
inline constexpr int kUSteps = 48;                    // detent steps of the fourth axis
inline constexpr int kRealtimeClosedLoop = 59;        // 1 on, -1 off
inline constexpr int kProbePushDepth = 80;            // mm (float)
inline constexpr int kTouchSearchSpeed = 81;          // mm/s (float)
inline constexpr int kTouchComebackSpeed = 82;        // mm/s (float)
inline constexpr int kJoystickComebackSpeed = 86;     // mm/s (float)
inline constexpr int kJoystickComebackDistance = 87;  // mm (float)
inline constexpr int kCustomerCode = 1890;            // shown only; Save writes it back as read
inline constexpr int kProbeIjkInverse = 1921;         // -1 off
inline constexpr int kHandwheelRatio1 = 1925;         // and the two after it
inline constexpr int kLimitRebound = 1930;            // 1 on
inline constexpr int kDoubleYScale = 1932;            // 1 on
inline constexpr int kJoystickAcceleration = 1933;
inline constexpr int kSpeedKnobJoystick = 1934;    // -1 on
inline constexpr int kF1JoystickSwitch = 1935;     // 1 on
inline constexpr int kFreeHomingSpeed = 1936;      // 1: no quarter-speed limit before homing
inline constexpr int kPowerOnOrder = 1939;         // -1 free order
inline constexpr int kPressureSensitivity = 1940;  // 0..100, 0 off
inline constexpr int kLightSleepTime = 1941;       // s
inline constexpr int kShortMoveRebound = 1942;     // 1 suppressed
inline constexpr int kBacklashMode = 1943;         // -1 on a change of direction
inline constexpr int kIoModule = 1944;             // -1 general-purpose inputs and output
}  // namespace param

// CMD_STOP's mode byte (any mode but 0 stops at once).
namespace stop_mode {
inline constexpr int kDecelerate = 0;
inline constexpr int kImmediately = 1;
}  // namespace stop_mode

// The hardware function configuration, P1900..P1919.
inline constexpr int kFunctionConfigFirst = 1900;
inline constexpr int kFunctionConfigCount = 20;
constexpr bool is_function_config(int number) {
  return number >= kFunctionConfigFirst && number < kFunctionConfigFirst + kFunctionConfigCount;
}

// First word of CMD_ACCESS_CODE: the command the four code words unlock.
inline constexpr std::uint32_t kAccessCodeWord = 101;

// CMD_READ_PARAM: 2-byte big-endian number out, 4-byte big-endian value back.
// CMD_WRITE_PARAM: number and value, 6 bytes.
inline constexpr int kReadParamRequestSize = 2;
inline constexpr int kParamValueSize = 4;
inline constexpr int kWriteParamRequestSize = 6;

inline std::array<std::uint8_t, kReadParamRequestSize> read_param_request(int number) {
  std::array<std::uint8_t, kReadParamRequestSize> request{};
  put_u16_be(static_cast<std::uint32_t>(number), request.data());
  return request;
}

inline std::array<std::uint8_t, kWriteParamRequestSize> write_param_request(int number, std::uint32_t bits) {
  std::array<std::uint8_t, kWriteParamRequestSize> request{};
  put_u16_be(static_cast<std::uint32_t>(number), request.data());
  put_u32_be(bits, request.data() + 2);
  return request;
}

inline int param_request_number(const std::uint8_t* payload) { return get_u16_be(payload); }
inline std::uint32_t param_value(const std::uint8_t* bytes) { return get_u32_be(bytes); }

// The controller's date and time words: YYYYMMDD and HHMMSS.
struct DateTimeWords {
  std::int32_t date = 0;
  std::int32_t time = 0;
};
struct DateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

constexpr DateTimeWords pack_date_time(const DateTimeParts& p) {
  return {p.year * 10000 + p.month * 100 + p.day, p.hour * 10000 + p.minute * 100 + p.second};
}

constexpr DateTimeParts unpack_date_time(const DateTimeWords& w) {
  return {w.date / 10000, w.date % 10000 / 100, w.date % 100, w.time / 10000, w.time % 10000 / 100, w.time % 100};
}

}  // namespace movaris::protocol
