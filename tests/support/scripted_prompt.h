// A prompt that answers message boxes and file dialogs by script and records
// what was asked: theApp's prompt in the window tests.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tunewright/widgets/prompt.h"

namespace tunewright::testing {

class ScriptedPrompt : public Prompt {
 public:
  struct Message {
    Notice notice;
    PromptButtons buttons = PromptButtons::ok;
  };

  std::vector<Message> messages;
  // Answers in turn; when none is left, ok (yes for a yes/no box).
  std::deque<PromptAnswer> answers;
  // Files chosen in turn; cancelled when none is left.
  std::deque<std::optional<std::filesystem::path>> files;
  std::vector<FileRequest> requests;
  // Runs while a box is open (before it is answered).
  std::function<void(const Notice&)> while_open;

  std::vector<std::string> texts() const;

 protected:
  PromptAnswer show_message(QWidget*, const Notice& notice, PromptButtons buttons) override;
  std::optional<std::filesystem::path> choose_save_file(QWidget*, const FileRequest& request) override;
  std::optional<std::filesystem::path> choose_open_file(QWidget*, const FileRequest& request) override;
};

}  // namespace tunewright::testing
