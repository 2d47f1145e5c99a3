// What failed while a window wrote controller parameters and stored them,
// told once at the end.
//
// The write sequences (the axis set-up page's Apply, the Save of the options
// and PID pages, the joystick-box window's Apply, direction boxes, solution
// switch and calibration, the demo's joystick switch) send every frame in
// their order whatever the ones before returned: the controller decides.
// Each notes here the steps that failed; at its end the window shows
// write_failures_notice once (which parameter or step, with its result),
// keeps its unsaved state and shows nothing as saved. The date stamp of the
// flash store does not count. One sequence, one thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tunewright/flash_save.h"
#include "tunewright/notice.h"

namespace tunewright {

enum class WriteStep {
  param_write,       // CMD_WRITE_PARAM
  library_register,  // the library's cached copy of a parameter
  apply_params,      // CMD_APPLY_PARAMS
  long_op_time,      // CMD_SET_LONG_OP_TIME before the store
  store_flash,       // CMD_STORE_FLASH
};

struct WriteFailure {
  WriteStep step = WriteStep::param_write;
  int number = 0;  // the parameter, for a write or a library register
  int result = 0;

  friend bool operator==(const WriteFailure&, const WriteFailure&) = default;
};

// At most this many failures are listed by name; the count says the rest.
inline constexpr std::size_t kListedWriteFailures = 8;

class WriteOutcome {
 public:
  // Each notes a non-zero result and returns it.
  int param_write(int number, int result);
  int library_register(int number, int result);
  int apply_params(int result);
  // The flash store's two commands.
  void flash_save(const FlashSaveResult& save);

  bool ok() const { return failures_.empty(); }
  // A flash store ran and CMD_STORE_FLASH succeeded.
  bool stored() const { return stored_; }
  const std::vector<WriteFailure>& failures() const { return failures_; }
  // Whether this parameter's write failed.
  bool write_failed(int number) const;

 private:
  int note(WriteStep step, int number, int result);

  std::vector<WriteFailure> failures_;
  bool stored_ = false;
};

// One line per failure (at most kListedWriteFailures, then the count), then
// whether the rest reached the flash: for a box whose first line a window
// gives itself.
std::string write_failure_lines(const WriteOutcome& outcome);
// The message of a sequence that did not save everything.
Notice write_failures_notice(const WriteOutcome& outcome, const std::string& caption);

}  // namespace tunewright
