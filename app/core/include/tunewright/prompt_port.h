// How an engine without a window tells the engineer something or asks him:
// the window it works for answers with its message boxes (WindowPrompt in
// tunewright/widgets/prompt.h), a test by script. Called on the thread the engine
// runs on, the user-interface thread.
#pragma once

#include "tunewright/notice.h"

namespace tunewright {

enum class PromptButtons { ok, ok_cancel, yes_no };
// yes_no boxes answer yes or no; the others ok or cancel.
enum class PromptAnswer { ok, cancel, yes, no };

class PromptPort {
 public:
  virtual ~PromptPort() = default;
  virtual PromptAnswer message(const Notice& notice, PromptButtons buttons = PromptButtons::ok) = 0;
};

}  // namespace tunewright
