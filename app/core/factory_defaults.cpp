/*
 * Restores the controller's factory defaults and words the result. run writes the default request
 * and the short-move floor of axes 0 to 2, then saves to flash. start does the same on worker_ and
 * hands the DefaultsOutcome to a callback, and defaults_notice turns that outcome into a message.
 */
#include "tunewright/factory_defaults.h"

#include <array>
#include <utility>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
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
  // Unlike the import's request for a power cycle, this one has no caption.
  if (outcome.ok()) return {lookup_text("Start Page", "Please turn the power back"), "", NoticeIcon::exclamation};
  std::string text = lookup_text("Start Page", "Communication error");
  // On failure each failed write adds a line naming the parameter as P with its number and the
  // write's result, and a last line tells whether the flash store went through or which result
  // first failed.
  for (const auto& [number, result] : outcome.failed_writes)
    text += join("\r\n", fill_in(lookup_text("Start Page", "Defaults write item"),
                                 {join("P", format_int(number)), format_int(result)}));
  text += join("\r\n", outcome.save.ok() ? lookup_text("Start Page", "Defaults rest stored")
                                         : fill_in(lookup_text("Start Page", "Defaults store failed"),
                                                   {format_int(outcome.save.first_failure())}));
  return {text, window_title, NoticeIcon::error};
}

DefaultsOutcome FactoryDefaults::run(const std::function<void()>& saving) {
  DefaultsOutcome outcome;
  namespace proto = movaris::protocol;
  // The default request, then the short-move setting of X, Y and Z.
  constexpr std::array<std::pair<int, std::int32_t>, 4> kWrites = {{
      {proto::param::kFactoryFlag, static_cast<std::int32_t>(proto::kFactoryDefaultsRequest)},
      {proto::axis_param(0, proto::axis_offset::kShortMoveFloor), 50},
      {proto::axis_param(1, proto::axis_offset::kShortMoveFloor), 50},
      {proto::axis_param(2, proto::axis_offset::kShortMoveFloor), 50},
  }};
  // A failed write is recorded and the remaining writes still go out, so one refusal keeps neither
  // the others nor the save from running.
  for (const auto& [number, value] : kWrites)
    if (const int result = write_param_i32(controller_, number, value); result != 0)
      outcome.failed_writes.push_back({number, result});
  // saving is called between the writes and the flash save; an empty function is skipped.
  if (saving) saving();
  outcome.save = flash_save_thread(controller_, clock_);
  return outcome;
}

void FactoryDefaults::start(std::function<void()> saving, std::function<void(const DefaultsOutcome&)> finished) {
  // The task captures this, so the FactoryDefaults must outlive it; finished is called from inside
  // the task once run returns.
  worker_.start([this, saving = std::move(saving), finished = std::move(finished)] {
    const DefaultsOutcome outcome = run(saving);
    if (finished) finished(outcome);
  });
}

}  // namespace tunewright
