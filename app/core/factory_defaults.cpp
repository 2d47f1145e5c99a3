#include "tunewright/factory_defaults.h"

#include <array>
#include <utility>

#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

Notice defaults_no_link_notice(const std::string& window_title) {
  return {lookup_text("Start Page", "Communication error"), window_title, NoticeIcon::error};
}

Notice defaults_question() {
  return {lookup_text("Start Page", "Are you sure load default"), lookup_text("Setting guide step1", "Warring"),
          NoticeIcon::question};
}

Notice defaults_notice(const DefaultsOutcome& outcome, const std::string& window_title) {
  if (outcome.ok()) return {lookup_text("Start Page", "Please turn the power back"), "", NoticeIcon::exclamation};
  const std::string what = outcome.failed_number >= 0 ? join("Writing P", format_int(outcome.failed_number))
                                                      : std::string("Storing the parameters to flash");
  return {join(lookup_text("Start Page", "Communication error"), "\r\n", what,
               " failed (rtn=", format_int(outcome.result), "). The factory defaults were not stored."),
          window_title, NoticeIcon::error};
}

DefaultsOutcome FactoryDefaults::run(const std::function<void()>& saving) {
  DefaultsOutcome outcome;
  constexpr std::array<std::pair<int, std::int32_t>, 4> kWrites = {{
      {98, kDefaultRequest},
      {116, 50},
      {216, 50},
      {316, 50},
  }};
  for (const auto& [number, value] : kWrites) {
    if (const int result = write_param_i32(number, value, controller_); result != 0) {
      outcome.failed_number = number;
      outcome.result = result;
      return outcome;
    }
  }
  if (saving) saving();
  outcome.save = flash_save_thread(controller_, clock_);
  outcome.result = outcome.save.first_failure();
  return outcome;
}

void FactoryDefaults::start(std::function<void()> saving, std::function<void(const DefaultsOutcome&)> finished) {
  worker_.start([this, saving = std::move(saving), finished = std::move(finished)] {
    const DefaultsOutcome outcome = run(saving);
    if (finished) finished(outcome);
  });
}

}  // namespace tunewright
