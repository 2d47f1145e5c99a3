#include "tunewright/widgets/tool_window.h"

#include <QKeyEvent>

#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/key_proof_dialog.h"
#include "tunewright/widgets/window_buttons.h"

namespace tunewright {

ToolWindow::ToolWindow(QWidget* parent, DialogKeys keys) : QDialog(parent), keys_(keys) {
  setAttribute(Qt::WA_DeleteOnClose);
  show_caption_buttons(*this);
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
  if (keys_ == DialogKeys::keep_open && keep_open_on_dialog_key(event)) return;
  QDialog::keyPressEvent(event);
}

void ToolWindow::index_controls() { controls_ = numbered_controls(this); }

QWidget* ToolWindow::control_widget(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void bring_forward(QWidget& window) {
  if (window.isMinimized()) window.showNormal();
  window.raise();
  window.activateWindow();
}

}  // namespace tunewright
