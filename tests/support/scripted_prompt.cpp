/*
 * Stands in for the user's dialogs. Each message box or file request is recorded, and the answer
 * is taken from the front of its queue. An empty queue falls back to a fixed default.
 */
#include "scripted_prompt.h"

namespace tunewright::testing {

PromptAnswer ScriptedPrompt::show_message(QWidget*, const Notice& notice, PromptButtons buttons) {
  messages.push_back({notice, buttons});
  // The hook runs after the message is recorded and before the answer is taken, so it sees the box
  // as open.
  if (while_open) while_open(notice);
  // With no scripted answer, a yes/no box gets yes and any other box gets ok.
  if (answers.empty()) return buttons == PromptButtons::yes_no ? PromptAnswer::yes : PromptAnswer::ok;
  const PromptAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::filesystem::path> ScriptedPrompt::choose_save_file(QWidget*, const FileRequest& request) {
  // Save requests share the open queue and the requests list, so the test scripts both in a single
  // order.
  return choose_open_file(nullptr, request);
}

std::optional<std::filesystem::path> ScriptedPrompt::choose_open_file(QWidget*, const FileRequest& request) {
  requests.push_back(request);
  // An empty queue cancels the dialog, and the request is still recorded.
  if (files.empty()) return std::nullopt;
  auto file = files.front();
  files.pop_front();
  return file;
}

std::vector<std::string> ScriptedPrompt::texts() const {
  std::vector<std::string> all;
  for (const auto& m : messages) all.push_back(m.notice.text);
  return all;
}

}  // namespace tunewright::testing
