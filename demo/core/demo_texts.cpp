/*
 * Loads the demo's display texts by key from the demo section and builds status-line messages from
 * them. Each message is an OK or error word followed by the result number and the name of the
 * call.
 */
#include "tunewright/demo/demo_texts.h"

#include <utility>

#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

std::string demo_text(std::string_view key) { return lookup_text(kDemoSection, key); }

DemoTexts DemoTexts::load() {
  // Pairs each member with its lookup key so load fills every member in one loop; the keys are
  // used exactly as spelled, trailing space included.
  static constexpr std::pair<std::string DemoTexts::*, std::string_view> kKeys[] = {
      {&DemoTexts::excute_ok, "Excute OK"},
      {&DemoTexts::excute_error, "Excute error"},
      {&DemoTexts::motion_status, "Motion status"},
      {&DemoTexts::counter_status, "Counter status"},
      {&DemoTexts::hi_level, "Hi Level"},
      {&DemoTexts::low_level, "Low Level"},
      {&DemoTexts::switch_triggered, "Switch triggered"},
      {&DemoTexts::switch_no_trigger, "Switch no trigger"},
      {&DemoTexts::probe_not_in_place, "Probe not in place"},
      {&DemoTexts::last_err_code, "Last err code"},
      {&DemoTexts::not_collide, "Not collide"},
      {&DemoTexts::collided, "Collided "},
      {&DemoTexts::not_support, "Not support"},
  };
  DemoTexts texts;
  for (const auto& [member, key] : kKeys) texts.*member = demo_text(key);
  return texts;
}

// Zero counts as success; any other result shows the error word.
std::string DemoTexts::report(int result, std::string_view call) const { return report_as(result == 0, result, call); }

std::string DemoTexts::report_as(bool ok, int shown, std::string_view call) const {
  // ok picks the word and shown picks the number, so a caller can set one without the other.
  return join(ok ? excute_ok : excute_error, failed_call(shown, call));
}

std::string DemoTexts::job_ended(const JobEnd& end, bool stopped) const {
  return join(excute_error, job_end_text(end, stopped));
}

// For example, result -3 for movaris_get_scale gives -3, then "=", then the call's name, joined.
std::string failed_call(int result, std::string_view call) { return join(format_int(result), "=", call); }

}  // namespace tunewright
