// The one seam through which windows ask the engineer something: message
// boxes and file dialogs. The program uses QtPrompt (QMessageBox,
// QFileDialog); tests hand theApp a prompt that answers by script. An engine
// asks through its PromptPort, which a window answers with WindowPrompt.
// Called on the user-interface thread only.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "tunewright/notice.h"
#include "tunewright/prompt_port.h"

class QMessageBox;
class QWidget;

namespace tunewright {

struct FileRequest {
  QString filter;          // "Text Files(*.ini)"
  QString default_suffix;  // without the dot
  QString file_name;       // pre-filled name
};

// Each box and dialog counts as a modal loop (modal_loops.h) while it is
// open: the window that asked must outlive it.
class Prompt {
 public:
  virtual ~Prompt() = default;
  PromptAnswer message(QWidget* parent, const Notice& notice, PromptButtons buttons = PromptButtons::ok);
  // Save dialog that asks before an existing file is overwritten; nothing
  // when cancelled.
  std::optional<std::filesystem::path> save_file(QWidget* parent, const FileRequest& request);
  // Open dialog for an existing file; nothing when cancelled.
  std::optional<std::filesystem::path> open_file(QWidget* parent, const FileRequest& request);

 protected:
  virtual PromptAnswer show_message(QWidget* parent, const Notice& notice, PromptButtons buttons) = 0;
  virtual std::optional<std::filesystem::path> choose_save_file(QWidget* parent, const FileRequest& request) = 0;
  virtual std::optional<std::filesystem::path> choose_open_file(QWidget* parent, const FileRequest& request) = 0;
};

// An engine's prompt port, answered by the message boxes of a window.
class WindowPrompt final : public PromptPort {
 public:
  WindowPrompt(Prompt& prompt, QWidget* parent) : prompt_(prompt), parent_(parent) {}
  PromptAnswer message(const Notice& notice, PromptButtons buttons = PromptButtons::ok) override {
    return prompt_.message(parent_, notice, buttons);
  }

 private:
  Prompt& prompt_;
  QWidget* parent_;
};

// QMessageBox and QFileDialog. A box without a parent shows over the window
// in use.
Prompt& qt_prompt();

// The active window of the program, or otherwise when none is active: the
// parent of a box that belongs to no one window, so that it shows over the
// window the engineer works in without raising another above it.
QWidget* window_in_use(QWidget* otherwise);

// Widens a message box so that its whole caption fits its title bar: short
// texts make narrow boxes.
void fit_to_caption(QMessageBox& box);

}  // namespace tunewright
