/*
 * Formats controller error codes as looked-up texts and decides, tick by tick, whether a code gets
 * reported; ErrorPoll remembers reported codes until a zero code clears them.
 */
#include "tunewright/error_poll.h"

#include <algorithm>

#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace {
constexpr std::size_t kSilenceScan = 500;
}

std::string error_text(int code) {
  const std::string key = join("ErrMsg", format_int(code));
  return join(key, ": ", lookup_text("Start Page", key));
}

bool error_text_silenced(std::string_view text) {
  const std::string_view scanned = text.substr(0, kSilenceScan);
  const auto colon = scanned.rfind(':');
  const std::string_view tail = colon == std::string_view::npos ? scanned : scanned.substr(colon + 1);
  // Text whose part after the last colon, within the first 500 characters, reads as -1 counts as
  // silenced.
  return leading_int(tail) == -1;
}

Notice error_notice(const std::string& text) { return {text, "错误提示", NoticeIcon::error}; }

// Example while busy_ is false: codes 7, 7, 0, 7 report 7 on the first and fourth tick only, given
// that end_report(7) ran after the first.
ErrorPoll::Step ErrorPoll::on_code(int code) {
  if (code == 0) {
    reported_.clear();
    return Step::read_joystick;
  }
  if (busy_) return Step::read_joystick;
  if (std::find(reported_.begin(), reported_.end(), code) != reported_.end()) return Step::end_tick;
  return Step::report;
}

void ErrorPoll::end_report(int code) {
  busy_ = false;
  reported_.push_front(code);
}

}  // namespace tunewright
