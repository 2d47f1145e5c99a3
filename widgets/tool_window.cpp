#include "tunewright/ui/tool_window.h"

#include "tunewright/ui/control_id.h"
#include "tunewright/ui/window_buttons.h"

namespace tunewright {

ToolWindow::ToolWindow(QWidget* parent) : KeyProofDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  show_caption_buttons(*this);
}

void ToolWindow::index_controls() { controls_ = numbered_controls(this); }

QWidget* ToolWindow::control_widget(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

}  // namespace tunewright
