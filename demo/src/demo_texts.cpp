/*
 * Loads the demo window's fixed texts from the Demo section of the text table into one DemoTexts,
 * and builds the status lines of controller calls as the OK or error text followed by result=call
 * name.
 */
#include "tunewright/demo/demo_texts.h"

#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

std::string demo_text(std::string_view key) { return lookup_text(kDemoSection, key); }

DemoTexts DemoTexts::load() {
  DemoTexts texts;
  texts.excute_ok = demo_text("Excute OK");
  texts.excute_error = demo_text("Excute error");
  texts.motion_status = demo_text("Motion status");
  texts.counter_status = demo_text("Counter status");
  texts.hi_level = demo_text("Hi Level");
  texts.low_level = demo_text("Low Level");
  texts.switch_triggered = demo_text("Switch triggered");
  texts.switch_no_trigger = demo_text("Switch no trigger");
  texts.probe_not_in_place = demo_text("Probe not in place");
  texts.last_err_code = demo_text("Last err code");
  texts.not_collide = demo_text("Not collide");
  // The key ends in a space and is looked up exactly as written.
  texts.collided = demo_text("Collided ");
  texts.not_support = demo_text("Not support");
  return texts;
}

// A zero result counts as success. report_as lets the caller set success and the shown number
// separately, as for a summed stop result.
std::string DemoTexts::report(int result, std::string_view call) const { return report_as(result == 0, result, call); }

std::string DemoTexts::report_as(bool ok, int shown, std::string_view call) const {
  return join(ok ? excute_ok : excute_error, failed_call(shown, call));
}

// For example, -3 and a call name give -3=name.
std::string failed_call(int result, std::string_view call) { return join(format_int(result), "=", call); }

}  // namespace tunewright
