// Every command the system sends to the controller, in one table.
//
// A row gives the frame type and command byte, the request payload lengths the
// controller accepts, the reply payload length it declares, and how a sender
// waits for the reply (no reply at all, a long wait, silence as success).
// Senders take the wire numbers and the waiting rules from here
// (command_info, pass_through_code, wire_command_info); the simulator
// dispatches on the same rows (find_command). Nobody else spells a command
// number.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "movaris/protocol/frame.h"

namespace movaris::protocol {

enum Command : std::uint8_t {
  // Motion and counters.
  CMD_CLEAR_AXIS,
  CMD_SET_INPOS_WINDOW,
  CMD_SET_PULSE_COUNT,
  CMD_SET_SOFT_LIMIT,
  CMD_JOG,
  CMD_JOG_STOP,
  CMD_GO_HOME,
  CMD_MOVE_AXIS,
  CMD_MOVE_LINEAR,
  CMD_STOP,
  CMD_TOUCH_MOVE,
  CMD_SET_SCALE_AXIS,
  CMD_SET_SCALE_XYZ,
  // Status and identity reads.
  CMD_READ_JOYSTICK_ADC,
  CMD_READ_STATUS,
  CMD_READ_AXIS_STATUS,
  CMD_READ_MODEL,
  CMD_READ_JOYSTICK,
  CMD_READ_CLOCK,
  CMD_READ_SCALE,
  CMD_READ_PULSE_COUNT,
  CMD_READ_JOYBOX_STATUS,
  CMD_READ_MONITOR,
  CMD_READ_TOUCH_FLAGS,
  CMD_READ_LAST_ERROR,
  CMD_READ_JOY_COMEBACK_POS,
  CMD_READ_IDENTITY,
  CMD_READ_PROBE_CAPTURE,
  CMD_READ_FIRMWARE,
  // Outputs, lights, joystick and miscellaneous.
  CMD_SET_OUTPUT,
  CMD_SET_PROBE,
  CMD_JOYSTICK_ON,
  CMD_JOYSTICK_OFF,
  CMD_HOST_VERSION,
  CMD_SET_JOY_COMEBACK,
  CMD_HANDHELD_COORDINATES,
  CMD_UMS_WRITE,
  CMD_UMS_READ,
  CMD_SET_LIGHT,
  // Parameters, access and maintenance.
  CMD_SET_ADMIN_PASSWORD,
  CMD_CHECK_PASSWORD,
  CMD_APPLY_PARAMS,
  CMD_ACCESS_CODE,
  CMD_WRITE_PARAM,
  CMD_READ_PARAM,
  CMD_SELECT_PARAM_AREA,
  CMD_RESTART,
  CMD_STORE_FLASH,
  CMD_UPDATE_SETTING,
  CMD_SET_LONG_OP_TIME,
  CMD_FLASH_WRITE_BLOCK,
  CMD_FLASH_ERASE,
  // Accessories and tests.
  CMD_ZOOM_HOME,
  CMD_ZOOM_MOVE,
  CMD_TEST_TRAJECTORY,
  CMD_TEST_PROGRESS,
  CMD_READ_CAPTURE,
  CMD_LIGHT_IDENTITY,
  CMD_LIGHT_SAVE_LEVELS,
  CMD_LIGHT_TABLE,
  CMD_LIFT_STATUS,
  CMD_LIFT,
  kCommandCount
};

struct CommandInfo {
  Command id;
  std::string_view name;
  std::uint8_t type;
  std::uint8_t command;
  // Consecutive command bytes the row covers (the light-table packets use
  // three); 1 for every other row.
  std::uint8_t command_span;
  // Request payload lengths the controller accepts: out_min..out_max, or
  // exactly out_min or out_max when out_either is set.
  std::uint8_t out_min;
  std::uint8_t out_max;
  bool out_either;
  // Reply payload length as the catalogue declares it; a sender may ask for
  // fewer bytes.
  std::uint8_t back;
  // The waiting rules (reply_rule): false only for the restart, which the
  // controller never answers, so the sender awaits no reply;
  bool replies = true;
  // the controller may take seconds to answer (storing to flash), so the
  // sender waits kLongReplyWaitMs instead of kReplyWaitMs;
  bool waits_long = false;
  // over the network a controller busy storing or restarting may never
  // answer, so silence counts as success.
  bool silence_is_success = false;

  constexpr bool accepts_out_len(int len) const {
    if (out_either) return len == out_min || len == out_max;
    return len >= out_min && len <= out_max;
  }
  constexpr bool covers(std::uint8_t frame_type, std::uint8_t wire_command) const {
    return frame_type == type && wire_command >= command && wire_command < command + command_span;
  }
};

// How long a sender waits for a reply: the normal wait, and that of the
// rows marked waits_long.
inline constexpr int kReplyWaitMs = 200;
inline constexpr int kLongReplyWaitMs = 4000;

// The waiting-rule column of the table below.
namespace reply_rule {
inline constexpr unsigned kAwaitReply = 0;
inline constexpr unsigned kNoReply = 1u << 0;           // replies = false
inline constexpr unsigned kWaitLong = 1u << 1;          // waits_long
inline constexpr unsigned kSilenceIsSuccess = 1u << 2;  // silence_is_success
}  // namespace reply_rule

namespace detail {
constexpr CommandInfo with_rules(CommandInfo info, unsigned rules) {
  info.replies = (rules & reply_rule::kNoReply) == 0;
  info.waits_long = (rules & reply_rule::kWaitLong) != 0;
  info.silence_is_success = (rules & reply_rule::kSilenceIsSuccess) != 0;
  return info;
}
constexpr CommandInfo row(Command id, std::string_view name, std::uint8_t type, std::uint8_t command, std::uint8_t out,
                          std::uint8_t back, unsigned rules = reply_rule::kAwaitReply) {
  return with_rules(CommandInfo{id, name, type, command, 1, out, out, false, back}, rules);
}
// A row whose request length is a range (out_min..out_max) or, with either,
// one of the two.
constexpr CommandInfo ranged_row(Command id, std::string_view name, std::uint8_t type, std::uint8_t command,
                                 std::uint8_t span, std::uint8_t out_min, std::uint8_t out_max, bool either,
                                 std::uint8_t back) {
  return CommandInfo{id, name, type, command, span, out_min, out_max, either, back};
}
}  // namespace detail

// clang-format off
inline constexpr std::array<CommandInfo, kCommandCount> kCatalogue = {{
  detail::row(CMD_CLEAR_AXIS,            "CMD_CLEAR_AXIS",            2, 1,   1, 0),
  detail::row(CMD_SET_INPOS_WINDOW,      "CMD_SET_INPOS_WINDOW",      2, 15, 16, 0),
  detail::row(CMD_SET_PULSE_COUNT,       "CMD_SET_PULSE_COUNT",       2, 36, 16, 0),
  detail::row(CMD_SET_SOFT_LIMIT,        "CMD_SET_SOFT_LIMIT",        2, 48,  9, 0),
  detail::row(CMD_JOG,                   "CMD_JOG",                   2, 130, 9, 0),
  detail::row(CMD_JOG_STOP,              "CMD_JOG_STOP",              2, 131, 1, 0),
  detail::row(CMD_GO_HOME,               "CMD_GO_HOME",               2, 132, 5, 0),
  detail::row(CMD_MOVE_AXIS,             "CMD_MOVE_AXIS",             2, 133, 9, 0),
  detail::row(CMD_MOVE_LINEAR,           "CMD_MOVE_LINEAR",           2, 134, 17, 0),
  detail::row(CMD_STOP,                  "CMD_STOP",                  2, 136, 2, 0),
  detail::row(CMD_TOUCH_MOVE,            "CMD_TOUCH_MOVE",            2, 147, 24, 0),
  detail::row(CMD_SET_SCALE_AXIS,        "CMD_SET_SCALE_AXIS",        2, 205, 5, 0),
  detail::row(CMD_SET_SCALE_XYZ,         "CMD_SET_SCALE_XYZ",         2, 207, 16, 0),

  detail::row(CMD_READ_JOYSTICK_ADC,     "CMD_READ_JOYSTICK_ADC",     2, 2,   0, 6),
  detail::row(CMD_READ_STATUS,           "CMD_READ_STATUS",           2, 4,   0, 10),
  detail::row(CMD_READ_AXIS_STATUS,      "CMD_READ_AXIS_STATUS",      2, 6,   0, 8),
  detail::row(CMD_READ_MODEL,            "CMD_READ_MODEL",            2, 8,   0, 4),
  detail::row(CMD_READ_JOYSTICK,         "CMD_READ_JOYSTICK",         2, 9,   0, 14),
  detail::row(CMD_READ_CLOCK,            "CMD_READ_CLOCK",            2, 10,  0, 12),
  detail::row(CMD_READ_SCALE,            "CMD_READ_SCALE",            2, 12,  0, 16),
  detail::row(CMD_READ_PULSE_COUNT,      "CMD_READ_PULSE_COUNT",      2, 13,  0, 16),
  detail::row(CMD_READ_JOYBOX_STATUS,    "CMD_READ_JOYBOX_STATUS",    2, 14,  0, 8),
  detail::row(CMD_READ_MONITOR,          "CMD_READ_MONITOR",          2, 39,  2, 60),
  detail::row(CMD_READ_TOUCH_FLAGS,      "CMD_READ_TOUCH_FLAGS",      2, 44,  0, 8),
  detail::row(CMD_READ_LAST_ERROR,       "CMD_READ_LAST_ERROR",       2, 46,  0, 4),
  detail::row(CMD_READ_JOY_COMEBACK_POS, "CMD_READ_JOY_COMEBACK_POS", 2, 48,  0, 16),
  detail::row(CMD_READ_IDENTITY,         "CMD_READ_IDENTITY",         2, 50,  0, 36),
  detail::row(CMD_READ_PROBE_CAPTURE,    "CMD_READ_PROBE_CAPTURE",    2, 206, 0, 28),
  detail::row(CMD_READ_FIRMWARE,         "CMD_READ_FIRMWARE",         1, 254, 0, 8),

  detail::row(CMD_SET_OUTPUT,            "CMD_SET_OUTPUT",            2, 3,   2, 0),
  detail::row(CMD_SET_PROBE,             "CMD_SET_PROBE",             2, 7,   2, 0),
  detail::row(CMD_JOYSTICK_ON,           "CMD_JOYSTICK_ON",           2, 21,  1, 0),
  detail::row(CMD_JOYSTICK_OFF,          "CMD_JOYSTICK_OFF",          2, 28,  1, 0),
  detail::row(CMD_HOST_VERSION,          "CMD_HOST_VERSION",          2, 33,  8, 0),
  detail::row(CMD_SET_JOY_COMEBACK,      "CMD_SET_JOY_COMEBACK",      2, 44,  8, 0),
  detail::row(CMD_HANDHELD_COORDINATES,  "CMD_HANDHELD_COORDINATES",  2, 52,  12, 0),
  detail::row(CMD_UMS_WRITE,             "CMD_UMS_WRITE",             2, 197, 13, 0),
  detail::row(CMD_UMS_READ,              "CMD_UMS_READ",              2, 197, 5, 8),
  detail::row(CMD_SET_LIGHT,             "CMD_SET_LIGHT",             2, 210, 43, 0),

  detail::row(CMD_SET_ADMIN_PASSWORD,    "CMD_SET_ADMIN_PASSWORD",    2, 18,  8, 0, reply_rule::kWaitLong | reply_rule::kSilenceIsSuccess),
  detail::row(CMD_CHECK_PASSWORD,        "CMD_CHECK_PASSWORD",        2, 19,  4, 0),
  detail::row(CMD_APPLY_PARAMS,          "CMD_APPLY_PARAMS",          2, 31,  1, 0),
  detail::row(CMD_ACCESS_CODE,           "CMD_ACCESS_CODE",           2, 32,  24, 0),
  detail::row(CMD_WRITE_PARAM,           "CMD_WRITE_PARAM",           2, 77,  6, 0),
  detail::row(CMD_READ_PARAM,            "CMD_READ_PARAM",            2, 78,  2, 4),
  detail::row(CMD_SELECT_PARAM_AREA,     "CMD_SELECT_PARAM_AREA",     2, 79,  1, 0),
  detail::row(CMD_RESTART,               "CMD_RESTART",               2, 87,  1, 0, reply_rule::kNoReply | reply_rule::kSilenceIsSuccess),
  detail::row(CMD_STORE_FLASH,           "CMD_STORE_FLASH",           2, 91,  1, 1, reply_rule::kWaitLong | reply_rule::kSilenceIsSuccess),
  detail::row(CMD_UPDATE_SETTING,        "CMD_UPDATE_SETTING",        2, 97,  1, 1, reply_rule::kWaitLong | reply_rule::kSilenceIsSuccess),
  detail::row(CMD_SET_LONG_OP_TIME,      "CMD_SET_LONG_OP_TIME",      2, 101, 4, 1),
  detail::ranged_row(CMD_FLASH_WRITE_BLOCK, "CMD_FLASH_WRITE_BLOCK",   3, 25,  1, 1, 56, false, 0),
  detail::row(CMD_FLASH_ERASE,           "CMD_FLASH_ERASE",           3, 26,  4, 4),

  detail::row(CMD_ZOOM_HOME,             "CMD_ZOOM_HOME",             2, 120, 1, 0),
  detail::row(CMD_ZOOM_MOVE,             "CMD_ZOOM_MOVE",             2, 121, 4, 0),
  detail::row(CMD_TEST_TRAJECTORY,       "CMD_TEST_TRAJECTORY",       2, 169, 60, 8),
  detail::row(CMD_TEST_PROGRESS,         "CMD_TEST_PROGRESS",         2, 170, 0, 5),
  detail::row(CMD_READ_CAPTURE,          "CMD_READ_CAPTURE",          2, 171, 10, 60),
  detail::row(CMD_LIGHT_IDENTITY,        "CMD_LIGHT_IDENTITY",        3, 8,   0, 14),
  detail::row(CMD_LIGHT_SAVE_LEVELS,     "CMD_LIGHT_SAVE_LEVELS",     3, 9,   3, 0),
  detail::ranged_row(CMD_LIGHT_TABLE,     "CMD_LIGHT_TABLE",           3, 10, 3, 45, 60, true, 1),
  detail::row(CMD_LIFT_STATUS,           "CMD_LIFT_STATUS",           3, 11,  0, 7),
  detail::ranged_row(CMD_LIFT,            "CMD_LIFT",                  3, 14, 1, 4, 7, false, 1),
}};
// clang-format on

constexpr bool catalogue_in_order() {
  for (std::size_t i = 0; i < kCatalogue.size(); ++i)
    if (kCatalogue[i].id != i) return false;
  return true;
}
static_assert(catalogue_in_order(), "catalogue rows must follow the Command order");

constexpr const CommandInfo& command_info(Command id) { return kCatalogue[id]; }

// The row a received request belongs to: frame type, command byte and
// request length together (commands 44, 48, 197 and the light-table / lift
// status pair share their numbers and differ only in lengths). Null when no
// row fits.
constexpr const CommandInfo* find_command(std::uint8_t type, std::uint8_t command, int out_len) {
  for (const CommandInfo& info : kCatalogue)
    if (info.covers(type, command) && info.accepts_out_len(out_len)) return &info;
  return nullptr;
}

// The row a sender's frame belongs to, by frame type and command byte alone
// (how long to wait and whether silence counts do not depend on the lengths:
// rows sharing a number agree on them, see below). Null for a command outside
// the catalogue.
constexpr const CommandInfo* wire_command_info(std::uint8_t type, std::uint8_t command) {
  for (const CommandInfo& info : kCatalogue)
    if (info.covers(type, command)) return &info;
  return nullptr;
}

constexpr bool shared_numbers_agree_on_waiting() {
  for (const CommandInfo& a : kCatalogue)
    for (const CommandInfo& b : kCatalogue)
      if (a.type == b.type && a.command == b.command &&
          (a.replies != b.replies || a.waits_long != b.waits_long || a.silence_is_success != b.silence_is_success))
        return false;
  return true;
}
static_assert(shared_numbers_agree_on_waiting(), "rows sharing a command number must wait for replies alike");

// What a movaris_super_command code addresses. Codes compare as unsigned.
enum class CodeTarget { controller, info_register, param_register };

struct CodeRoute {
  CodeTarget target;
  std::uint8_t type;     // frame type, controller codes only
  std::uint8_t command;  // wire command, controller codes only
  int index;             // register index: 0..19 info, 0..2000 parameter cache
};

inline constexpr std::uint32_t kInfoRegisterFirst = 230;
inline constexpr std::uint32_t kInfoRegisterLast = 249;
inline constexpr std::uint32_t kParamRegisterFirst = 250;
inline constexpr std::uint32_t kParamRegisterLast = 2250;

constexpr CodeRoute route_code(std::uint32_t code) {
  if (code <= 200) return {CodeTarget::controller, FRAME_STANDARD, static_cast<std::uint8_t>(code), 0};
  if (code < kInfoRegisterFirst) return {CodeTarget::controller, FRAME_AUX, static_cast<std::uint8_t>(code - 200), 0};
  if (code <= kInfoRegisterLast) return {CodeTarget::info_register, 0, 0, static_cast<int>(code - kInfoRegisterFirst)};
  if (code <= kParamRegisterLast)
    return {CodeTarget::param_register, 0, 0, static_cast<int>(code - kParamRegisterFirst)};
  return {CodeTarget::controller, FRAME_EXTENDED, static_cast<std::uint8_t>(code - kParamRegisterLast), 0};
}

// The movaris_super_command code that reaches a command (packet index for the
// light-table row), or -1 when only the library's own exports can send it.
constexpr int pass_through_code(Command id, int packet = 0) {
  const CommandInfo& info = command_info(id);
  const int command = info.command + packet;
  switch (info.type) {
    case FRAME_STANDARD:
      return command <= 200 ? command : -1;
    case FRAME_AUX:
      return command >= 1 && command <= 29 ? 200 + command : -1;
    case FRAME_EXTENDED:
      return static_cast<int>(kParamRegisterLast) + command;
  }
  return -1;
}

// Parameter-cache register of controller parameter P<number>.
constexpr int param_register_code(int number) { return static_cast<int>(kParamRegisterFirst) + number; }

}  // namespace movaris::protocol
