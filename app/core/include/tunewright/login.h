// Logging in and resetting the administrator password: the controller
// commands and the texts the windows show for their results; and the guarded
// writes, which log in with the password before they write.
//
// FAE: the controller checks the password number (CMD_CHECK_PASSWORD) and is
// then unlocked with the access code (CMD_ACCESS_CODE). Administrator: the
// program compares the typed number with P16 of parameter area 1. Password
// reset: CMD_SET_ADMIN_PASSWORD with the reset code issued for the CPU serial
// number. Every call uses buffers of its own; any thread may call. The access
// code is never logged or shown.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "movaris/protocol/controller_params.h"
#include "tunewright/controller.h"
#include "tunewright/notice.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

using AccessCode = std::array<std::uint32_t, 4>;

// First word of CMD_ACCESS_CODE.
using movaris::protocol::kAccessCodeWord;
// The all-zero code locks the controller again.
inline constexpr AccessCode kLockingCode{};

// CMD_CHECK_PASSWORD with the password number (big-endian). The guarded
// writers of every window send it first with g_login_password.
int check_password(Controller& controller, std::int32_t password);

// A guarded writer's order: CMD_CHECK_PASSWORD with the login password, then
// the write, whose result comes back. The check's result is not examined: the
// controller's own check decides whether the write takes.
template <std::invocable Write>
std::invoke_result_t<Write> write_guarded(Controller& controller, std::int32_t password, Write&& write) {
  check_password(controller, password);
  return std::invoke(std::forward<Write>(write));
}

// One parameter of a guarded write: its word as it goes out, an int32 or the
// bits of a float32 (float_param_write).
struct ParamWrite {
  int number = 0;
  std::int32_t value = 0;

  friend bool operator==(const ParamWrite&, const ParamWrite&) = default;
};
ParamWrite float_param_write(int number, float value);

// The guarded write of parameters: each in order, whatever the ones before
// returned; the failed writes are noted.
WriteOutcome write_guarded(Controller& controller, std::int32_t password, const std::vector<ParamWrite>& writes);

// CMD_ACCESS_CODE: first, then the four code words, big-endian; the last four
// of the 24 payload bytes are zero.
int send_access_code(Controller& controller, std::int32_t first, const AccessCode& code);

// What the unlock of the guarded writes does after a failed movaris_initial.
enum class AfterFailedInitial { stop, go_on };

// The unlock before a window writes guarded parameters: CMD_CHECK_PASSWORD, a
// fresh movaris_initial, CMD_CHECK_PASSWORD again (the initial cleared it)
// and CMD_ACCESS_CODE with kAccessCodeWord. Returns movaris_initial's result;
// after a failed one the sequence ends there or goes on, as the caller says.
int unlock_guarded_writes(Controller& controller, std::int32_t password, const AccessCode& code,
                          AfterFailedInitial after_failure);

// CMD_SELECT_PARAM_AREA: 1 for the area holding the administrator password, 0
// for the working parameters.
int select_param_area(Controller& controller, int area);

struct AdminLogin {
  bool accepted = false;
  int result = 0;  // the first failing controller call, else 0
};

// Selects area 1, reads P16, and selects area 0 again whatever happened.
// Accepted only when the area switch and the read succeeded, typed is a whole
// decimal number (blanks around it allowed) and it equals P16.
AdminLogin admin_login(Controller& controller, std::string_view typed);

// What a refused login shows: result 1 of the FAE check means a wrong
// password, anything else is shown as "rtn:%d".
Notice fae_login_notice(int result, const std::string& window_title);
Notice admin_login_notice(const AdminLogin& login, const std::string& window_title);

struct ResetCode {
  int separators = 0;      // ',' and ';' within the first 500 characters
  std::int64_t first = 0;  // the number the first separator closes
};

// Four numbers, each closed by ',' or ';'; text after the last separator
// does not count.
ResetCode parse_reset_code(std::string_view text);

// The new password: a whole decimal number 0..2147483647 (blanks around it
// allowed); nothing otherwise.
std::optional<std::int32_t> parse_new_password(std::string_view text);

// CMD_SET_LONG_OP_TIME, then CMD_SET_ADMIN_PASSWORD with the reset code's
// first number and the new password; the result of the second.
int set_admin_password(Controller& controller, std::int64_t reset_code, std::int32_t password);

// The password dialog's messages.
Notice reset_code_missing_notice(const std::string& caption);
Notice reset_code_error_notice(const std::string& caption);
Notice new_password_error_notice(const std::string& caption);
Notice reset_notice(int result, const std::string& caption);

}  // namespace tunewright
