/*
 * Implements Prompt with Qt dialogs. A notice becomes a QMessageBox with mapped icon and buttons,
 * and a file request becomes a QFileDialog in save or open mode. An accepted dialog yields a path,
 * while cancel or an empty choice yields nullopt. qt_prompt hands out one instance shared by all
 * callers.
 */
#include "tunewright/ui/prompt.h"

#include <QFileDialog>
#include <QMessageBox>

#include "tunewright/ui/display_text.h"

namespace tunewright {

namespace {

// NoticeIcon::none, like any value outside the cases, falls through to NoIcon.
QMessageBox::Icon box_icon(NoticeIcon icon) {
  switch (icon) {
    case NoticeIcon::information:
      return QMessageBox::Information;
    case NoticeIcon::exclamation:
      return QMessageBox::Warning;
    case NoticeIcon::error:
      return QMessageBox::Critical;
    case NoticeIcon::question:
      return QMessageBox::Question;
    case NoticeIcon::none:
      break;
  }
  return QMessageBox::NoIcon;
}

// Anything but ok_cancel or yes_no gets a lone Ok button.
QMessageBox::StandardButtons box_buttons(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::ok_cancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::yes_no:
      return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::ok:
      break;
  }
  return QMessageBox::Ok;
}

// An empty name means nothing was chosen.
std::optional<std::filesystem::path> chosen(const QString& file) {
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

class QtPrompt final : public Prompt {
 public:
  PromptAnswer message(QWidget* parent, const Notice& notice, PromptButtons buttons) override {
    QMessageBox box(box_icon(notice.icon), to_display(notice.caption), to_display(notice.text), box_buttons(buttons),
                    parent);
    // Any other result, Cancel included, is reported as cancel.
    switch (box.exec()) {
      case QMessageBox::Ok:
        return PromptAnswer::ok;
      case QMessageBox::Yes:
        return PromptAnswer::yes;
      case QMessageBox::No:
        return PromptAnswer::no;
      default:
        return PromptAnswer::cancel;
    }
  }

  std::optional<std::filesystem::path> save_file(QWidget* parent, const FileRequest& request) override {
    QFileDialog dialog(parent, QString(), request.file_name, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added when the chosen name has none, e.g. "settings" becomes "settings.ini"
    // for the backup request.
    dialog.setDefaultSuffix(request.default_suffix);
    dialog.selectFile(request.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
  }

  std::optional<std::filesystem::path> open_file(QWidget* parent, const FileRequest& request) override {
    QFileDialog dialog(parent, QString(), QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that already exists can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.default_suffix);
    if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
  }
};

}  // namespace

Prompt& qt_prompt() {
  // A function-local static, built on the first call and kept for the program's life.
  static QtPrompt prompt;
  return prompt;
}

}  // namespace tunewright
