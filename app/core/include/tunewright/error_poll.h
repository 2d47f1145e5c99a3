// The rules by which the main window's poll reports the controller's last
// error: each code once until the controller reports 0 again, a code whose
// Language.ini text ends in ":-1" (after its last colon) silenced, and no
// second box while one is open. Used on the user-interface thread only.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "tunewright/notice.h"

namespace tunewright {

// "ErrMsg<code>: " and the Language.ini text of the key "ErrMsg<code>"
// (section "Start Page"), "**" when it is missing.
std::string error_text(int code);

// True when the part of text after its last ':' (looking at its first 500
// characters) reads as -1 the way atol reads it.
bool error_text_silenced(std::string_view text);

// The box of a reported code.
Notice error_notice(const std::string& text);

class ErrorPoll {
 public:
  enum class Step {
    read_joystick,  // nothing to report; the tick goes on with the joystick read
    end_tick,       // the code was reported before: the tick ends here
    report,         // a new code: report it, then read the joystick
  };

  // One tick's last-error code.
  Step on_code(int code);

  // Around the report of a new code: while it is open (busy) other codes are
  // not reported; at its end the code joins the reported ones.
  void begin_report() { busy_ = true; }
  void end_report(int code);

  bool busy() const { return busy_; }
  const std::deque<int>& reported() const { return reported_; }

 private:
  std::deque<int> reported_;  // newest first
  bool busy_ = false;
};

}  // namespace tunewright
