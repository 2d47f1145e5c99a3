/*
 * Handles the login, password and access-code exchanges with the controller, and turns their
 * results into notices. Each request packs 32-bit values big-endian into a fixed buffer and sends
 * it with super_command under a pass-through command code, expecting no reply bytes. Unlocking
 * checks the password, reinitialises the link, checks again and then sends the access code.
 * admin_login reads the stored password from parameter area 1, then always switches back to area
 * 0. The parsers check what the user typed before any of it is sent.
 */
#include "tunewright/login.h"

#include <bit>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/flash_save.h"
#include "tunewright/link_recovery.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// The dialog scans at most this much of the reset code.
constexpr std::size_t kResetCodeScan = 500;

// Only spaces and tabs are trimmed. Text that is all blanks becomes empty.
std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string rtn_text(int result) { return join("rtn:", format_int(result)); }

}  // namespace

int check_password(Controller& controller, std::int32_t password) {
  std::array<std::uint8_t, 4> request{};
  std::array<std::uint8_t, 4> reply{};
  proto::put_u32_be(static_cast<std::uint32_t>(password), request.data());
  return controller.super_command(proto::pass_through_code(proto::CMD_CHECK_PASSWORD), 4, 0, request.data(),
                                  reply.data());
}

// bit_cast keeps the float's bit pattern, so 1.0f is written as the integer 0x3F800000 and not as
// 1.
ParamWrite float_param_write(int number, float value) { return {number, std::bit_cast<std::int32_t>(value)}; }

WriteOutcome write_guarded(Controller& controller, std::int32_t password, const std::vector<ParamWrite>& writes) {
  // Every write is sent whatever the earlier ones returned. The outcome records each failure for
  // the guarded wrapper.
  return write_guarded(controller, password, [&] {
    WriteOutcome outcome;
    for (const ParamWrite& write : writes)
      outcome.param_write(write.number, write_param_i32(controller, write.number, write.value));
    return outcome;
  });
}

int send_access_code(Controller& controller, std::int32_t first, const AccessCode& code) {
  std::array<std::uint8_t, 24> request{};
  std::array<std::uint8_t, 4> reply{};
  proto::put_u32_be(static_cast<std::uint32_t>(first), request.data());
  // Word i of the code goes at byte offset 4 × (i + 1), right after the first word.
  for (std::size_t i = 0; i < code.size(); ++i) proto::put_u32_be(code[i], request.data() + 4 * (i + 1));
  return controller.super_command(proto::pass_through_code(proto::CMD_ACCESS_CODE), 24, 0, request.data(),
                                  reply.data());
}

int unlock_guarded_writes(Controller& controller, std::int32_t password, const AccessCode& code,
                          AfterFailedInitial after_failure) {
  // The results of both password checks and of the access code are ignored; only the result of
  // reinitialise is returned. When that fails under AfterFailedInitial::stop, the second check and
  // the access code are skipped.
  check_password(controller, password);
  const int initial = reinitialise(controller);
  if (initial != 0 && after_failure == AfterFailedInitial::stop) return initial;
  check_password(controller, password);
  send_access_code(controller, kAccessCodeWord, code);
  return initial;
}

int select_param_area(Controller& controller, int area) {
  std::array<std::uint8_t, 1> request{static_cast<std::uint8_t>(area)};
  std::array<std::uint8_t, 4> reply{};
  return controller.super_command(proto::pass_through_code(proto::CMD_SELECT_PARAM_AREA), 1, 0, request.data(),
                                  reply.data());
}

AdminLogin admin_login(Controller& controller, std::string_view typed) {
  AdminLogin login;
  // Area 0 is selected again whatever happened, even when the first select or the read failed.
  const int area_result = select_param_area(controller, 1);
  Read<std::int32_t> stored;
  if (area_result == 0) stored = read_param_i32(controller, proto::param::kAdminPassword);
  const int back_result = select_param_area(controller, 0);
  // The first failure in order wins: the area select, then the read, then switching back.
  login.result = area_result != 0 ? area_result : stored.result != 0 ? stored.result : back_result;
  const auto number = parse_int(trim_blanks(typed));
  // The login is accepted only when all three steps succeeded, a stored value was read, and the
  // trimmed text parses to that same number.
  login.accepted = login.result == 0 && stored && number && *number == *stored;
  return login;
}

Notice fae_login_notice(int result, const std::string& window_title) {
  // A result of 1 means a wrong password. Any other result shows as "rtn:" followed by the number.
  return {result == 1 ? lookup_text("Start Page", "FAE password error") : rtn_text(result), window_title,
          NoticeIcon::error};
}

Notice admin_login_notice(const AdminLogin& login, const std::string& window_title) {
  return {login.result != 0 ? rtn_text(login.result) : lookup_text("Start Page", "Admin password error"), window_title,
          NoticeIcon::error};
}

// Counts every ',' and ';' in the first 500 characters. first is the leading integer before the
// first separator: "123,45;6" gives first 123 and 2 separators. Without a separator, first keeps
// its default.
ResetCode parse_reset_code(std::string_view text) {
  ResetCode code;
  const std::string_view scanned = text.substr(0, kResetCodeScan);
  std::size_t start = 0;
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    if (scanned[i] != ',' && scanned[i] != ';') continue;
    if (code.separators == 0) code.first = leading_int(scanned.substr(start, i - start));
    ++code.separators;
    start = i + 1;
  }
  return code;
}

std::optional<std::int32_t> parse_new_password(std::string_view text) {
  const std::string_view trimmed = trim_blanks(text);
  // An explicit sign is refused even though parse_int accepts a plus, so "+5" and "-5" both fail.
  // Values run from 0 to the int32 maximum.
  if (trimmed.empty() || trimmed.front() == '+' || trimmed.front() == '-') return std::nullopt;
  const auto number = parse_int(trimmed);
  if (!number || *number < 0 || *number > 2147483647) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

int set_admin_password(Controller& controller, std::int64_t reset_code, std::int32_t password) {
  // The long operation time is sent first, and its result is not checked. The cast keeps only the
  // low 32 bits of the reset code.
  send_long_op_time(controller);
  std::array<std::uint8_t, 8> request{};
  std::array<std::uint8_t, 4> reply{};
  proto::put_u32_be(static_cast<std::uint32_t>(reset_code), request.data());
  proto::put_u32_be(static_cast<std::uint32_t>(password), request.data() + 4);
  return controller.super_command(proto::pass_through_code(proto::CMD_SET_ADMIN_PASSWORD), 8, 0, request.data(),
                                  reply.data());
}

Notice reset_code_missing_notice(const std::string& caption) {
  // "Start page" finds the same section as "Start Page", because lookup ignores ASCII case.
  return {lookup_text("Start page", "Please input active code"), caption, NoticeIcon::error};
}

Notice reset_code_error_notice(const std::string& caption) {
  return {lookup_text("Start page", "Active code error"), caption, NoticeIcon::error};
}

Notice new_password_error_notice(const std::string& caption) {
  return {lookup_text("Start page", "New password error"), caption, NoticeIcon::error};
}

Notice reset_notice(int result, const std::string& caption) {
  // 0 shows success with no icon, and 1 shows the password error. Any other result shows the
  // failure text followed by "rtn=" and the number.
  if (result == 0) return {lookup_text("Start Page", "Reset OK"), caption, NoticeIcon::none};
  if (result == 1) return {lookup_text("Start Page", "Admini password err"), caption, NoticeIcon::error};
  return {join(lookup_text("Start Page", "Reset failed"), "rtn=", format_int(result)), caption, NoticeIcon::error};
}

}  // namespace tunewright
