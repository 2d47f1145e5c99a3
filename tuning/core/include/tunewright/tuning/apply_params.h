// The axis set-up page's Apply: the page's values into controller parameters.
//
// After the page has taken its values from its controls, the sequence checks
// the maximum speed, asks about an unusual resolution, authenticates,
// re-initialises the library, unlocks the controller, writes every parameter
// of the current axis and the global options in a fixed order, hands the new
// maximum speed (and the other values the library caches) to the library,
// asks the controller to take the parameters and stores them in flash. A
// value whose inputs the engineer did not change goes back as the word it
// was loaded from; the choices (loop mode, driver current, the check boxes)
// always go as the page shows them. Nothing is sent before the checks have
// passed. Every write goes out whatever the ones before returned; what failed
// (a write, a library register, CMD_APPLY_PARAMS, the store) is told once at
// the end.
//
// Window-less: the page supplies the controller, and ports for its boxes and
// for the flash store with its wait dialog. Runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "tunewright/controller.h"
#include "tunewright/flash_save.h"
#include "tunewright/login.h"
#include "tunewright/notice.h"
#include "tunewright/tuning/axis_setup.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

// What the sequence asks of the window.
class ApplyPorts {
 public:
  virtual ~ApplyPorts() = default;
  virtual void show(const Notice& notice) = 0;
  // A Yes/No question; true for Yes.
  virtual bool ask(const Notice& question) = 0;
  // Makes the parameters permanent (the flash save behind its wait dialog);
  // returns once it has ended, with its results.
  virtual FlashSaveResult store_to_flash() = 0;
};

struct ApplyInput {
  AxisSetup values;                       // as taken from the page's controls
  const AxisSetupLoad* loaded = nullptr;  // the last load, for the words of untouched values
  std::int32_t login_password = 0;
  AccessCode access_code{};
  std::string program_name;  // caption of the re-initialisation and failure boxes
};

enum class ApplyEnd {
  applied,
  max_speed_too_small,
  resolution_declined,
  initial_failed,
  // Everything was sent, but a step failed: told, nothing shown as saved.
  not_saved,
};

struct ApplyOutcome {
  ApplyEnd end = ApplyEnd::applied;
  int initial_result = 0;
  // P145 read after the writes of a linear axis: 1 when it is -1; nothing
  // when it was not read.
  std::optional<std::int32_t> feedback_display;
  WriteOutcome writes;
};

// Speeds below this are refused.
inline constexpr float kMinimumMaxSpeed = 0.0001f;
// Resolutions outside these ask first.
inline constexpr float kUsualResolutionMin = 0.0001f;
inline constexpr float kUsualResolutionMax = 0.001f;

// mm / resolution as int32 counts, truncated toward zero; whether it fits.
bool counts_fit(float mm, float resolution);
std::int32_t to_counts(float mm, float resolution);

// The homing speed the controller gets: at most the maximum speed, and at
// most a quarter of it while the quarter-speed limit applies (P1936 not 1).
float limited_homing_speed(float homing_speed, float max_speed, bool quarter_limit);

// The notices of the sequence.
Notice max_speed_notice();
Notice resolution_question();
Notice initial_failed_notice(int result, const std::string& program_name);

ApplyOutcome apply_params(Controller& controller, const ApplyInput& input, ApplyPorts& ports);

}  // namespace tunewright
