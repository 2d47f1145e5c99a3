// Factory defaults: the default request P98 and three further parameters,
// then the flash store. Every step is sent whatever the ones before
// returned; failed writes and a failed store are reported at the end, never
// success.
//
// The window probes the link and asks for confirmation on its own thread;
// run() then goes on a worker beside the wait dialog.
#pragma once

#include <functional>
#include <vector>

#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/flash_save.h"
#include "tunewright/notice.h"
#include "tunewright/worker.h"

namespace tunewright {

struct DefaultsOutcome {
  struct FailedWrite {
    int number = 0;
    int result = 0;

    friend bool operator==(const FailedWrite&, const FailedWrite&) = default;
  };
  std::vector<FailedWrite> failed_writes;  // in the order sent
  FlashSaveResult save;

  bool ok() const { return failed_writes.empty() && save.ok(); }
  // The first failing result, else 0.
  int result() const { return failed_writes.empty() ? save.first_failure() : failed_writes.front().result; }
};

// The notices of the factory-defaults button, in the order they can appear.
Notice defaults_no_link_notice(const std::string& window_title);
Notice defaults_question();
Notice defaults_notice(const DefaultsOutcome& outcome, const std::string& window_title);

class FactoryDefaults {
 public:
  FactoryDefaults(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}

  // saving is called right before the flash store starts.
  DefaultsOutcome run(const std::function<void()>& saving = {});
  void start(std::function<void()> saving, std::function<void(const DefaultsOutcome&)> finished);
  void wait() { worker_.join(); }

 private:
  Controller& controller_;
  Clock& clock_;
  Worker worker_;
};

}  // namespace tunewright
