// The one seam through which windows ask the engineer something: message
// boxes and file dialogs. The program uses QtPrompt (QMessageBox,
// QFileDialog); tests hand theApp a prompt that answers by script.
// Called on the user-interface thread only.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "tunewright/notice.h"

class QMessageBox;
class QWidget;

namespace tunewright {

enum class PromptButtons { ok, ok_cancel, yes_no };
// yes_no boxes answer yes or no; the others ok or cancel.
enum class PromptAnswer { ok, cancel, yes, no };

struct FileRequest {
  QString filter;          // "Text Files(*.ini)"
  QString default_suffix;  // without the dot
  QString file_name;       // pre-filled name
};

class Prompt {
 public:
  virtual ~Prompt() = default;
  virtual PromptAnswer message(QWidget* parent, const Notice& notice, PromptButtons buttons = PromptButtons::ok) = 0;
  // Save dialog that asks before an existing file is overwritten; nothing
  // when cancelled.
  virtual std::optional<std::filesystem::path> save_file(QWidget* parent, const FileRequest& request) = 0;
  // Open dialog for an existing file; nothing when cancelled.
  virtual std::optional<std::filesystem::path> open_file(QWidget* parent, const FileRequest& request) = 0;
};

// QMessageBox and QFileDialog.
Prompt& qt_prompt();

// Widens a message box so that its whole caption fits its title bar: short
// texts make narrow boxes.
void fit_to_caption(QMessageBox& box);

}  // namespace tunewright
