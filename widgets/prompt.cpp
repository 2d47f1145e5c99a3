/*
 * Shows message boxes and file dialogs through Qt. The public Prompt methods count each one as a
 * running modal loop with a ModalLoop and hand the work to the virtual show_message,
 * choose_save_file or choose_open_file, which QtPrompt implements; qt_prompt returns one shared
 * QtPrompt.
 */
#include "tunewright/widgets/prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/modal_loops.h"
#include "tunewright/widgets/tool_window.h"

namespace tunewright {

namespace {

// NoticeIcon::none, and any value not listed, give no icon.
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

// PromptButtons::ok, and any unlisted value, give a lone OK button.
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

std::optional<std::filesystem::path> chosen(const QString& file) {
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

// Room beside the caption for the window manager's icon and buttons.
constexpr int kTitleBarRoom = 160;

class QtPrompt final : public Prompt {
 protected:
  PromptAnswer show_message(QWidget* parent, const Notice& notice, PromptButtons buttons) override {
    // On the heap: a parent that dies while the box is open takes the box
    // with it, and exec() then returns on its own.
    const QPointer<QMessageBox> box =
        new QMessageBox(box_icon(notice.icon), to_display(notice.caption), to_display(notice.text),
                        box_buttons(buttons), parent != nullptr ? parent : window_in_use(nullptr));
    fit_to_caption(*box);
    // Without a parent argument, the box was given the active window, when there is one, as its
    // parent.
    const int answer = box->exec();
    // If the parent was deleted during exec, the QPointer is null and this delete does nothing;
    // otherwise the box is freed here.
    delete box.data();
    // Any code other than Ok, Yes or No, Cancel included, answers cancel.
    switch (answer) {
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

  std::optional<std::filesystem::path> choose_save_file(QWidget* parent, const FileRequest& request) override {
    QFileDialog dialog(parent, QString(), request.file_name, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.default_suffix);
    dialog.selectFile(request.file_name);
    // Placed before exec, while the dialog has not been shown yet, as place_on_owner_screen
    // requires.
    place_on_owner_screen(dialog);
    // Rejected, or accepted with no file, both mean no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
  }

  std::optional<std::filesystem::path> choose_open_file(QWidget* parent, const FileRequest& request) override {
    QFileDialog dialog(parent, QString(), QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.default_suffix);
    // A name is selected only when one is given, so an empty name leaves Qt's default selection.
    if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
    place_on_owner_screen(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
  }
};

}  // namespace

PromptAnswer Prompt::message(QWidget* parent, const Notice& notice, PromptButtons buttons) {
  // counted exists for the whole call; its destructor lowers the count once the box or dialog has
  // returned, and at zero posts all_returned.
  const ModalLoop counted;
  return show_message(parent, notice, buttons);
}

std::optional<std::filesystem::path> Prompt::save_file(QWidget* parent, const FileRequest& request) {
  const ModalLoop counted;
  return choose_save_file(parent, request);
}

std::optional<std::filesystem::path> Prompt::open_file(QWidget* parent, const FileRequest& request) {
  const ModalLoop counted;
  return choose_open_file(parent, request);
}

void fit_to_caption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  // The caption is measured in Qt's font for MDI subwindow titles, made bold.
  QFont title = QApplication::font("QMdiSubWindowTitleBar");
  title.setBold(true);
  // E.g. a caption 200 pixels wide in that font gives a spacer of 360, the extra 160 being
  // kTitleBarRoom.
  const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
  // QMessageBox sizes itself from its layout when shown: a spacer as wide as
  // the caption needs keeps it from cutting the caption.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

QWidget* window_in_use(QWidget* otherwise) {
  QWidget* active = QApplication::activeWindow();
  // Falls back to otherwise, which may be null, when no window of the program is active.
  return active != nullptr ? active : otherwise;
}

Prompt& qt_prompt() {
  static QtPrompt prompt;
  return prompt;
}

}  // namespace tunewright
