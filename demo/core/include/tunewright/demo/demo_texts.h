// The demo window's texts from section "Demo" of Language.ini, and the form
// of its status line. Loaded once when a window opens; plain data, any
// thread may read a loaded set.
#pragma once

#include <string>
#include <string_view>

#include "tunewright/job_watch.h"

namespace tunewright {

inline constexpr std::string_view kDemoSection = "Demo";

// lookup_text of section "Demo".
std::string demo_text(std::string_view key);

struct DemoTexts {
  std::string excute_ok;
  std::string excute_error;
  std::string motion_status;
  std::string counter_status;
  std::string hi_level;
  std::string low_level;
  std::string switch_triggered;
  std::string switch_no_trigger;
  std::string probe_not_in_place;
  std::string last_err_code;
  std::string not_collide;
  std::string collided;
  std::string not_support;

  static DemoTexts load();

  // The status line of a call: the "Excute OK" text when result is 0, else
  // the "Excute error" text, then "<result>=<call>".
  std::string report(int result, std::string_view call) const;
  // The same with the outcome given apart from the code shown.
  std::string report_as(bool ok, int shown, std::string_view call) const;
  // The status line of a job that ended early: the "Excute error" text and
  // why (job_end_text; stopped: every stop was answered).
  std::string job_ended(const JobEnd& end, bool stopped) const;
};

// "<result>=<call>": how the poll names a failed read.
std::string failed_call(int result, std::string_view call);

}  // namespace tunewright
