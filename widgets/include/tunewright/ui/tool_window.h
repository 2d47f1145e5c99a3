// A tool window of the program (the demo window, the joystick-box window): a
// window of its own with a caption, minimise and close buttons, deleted when
// it is closed, that Enter and Escape leave open, and whose controls the
// code finds by their template numbers. User-interface thread only.
#pragma once

#include <unordered_map>

#include "tunewright/ui/key_proof_dialog.h"

namespace tunewright {

class ToolWindow : public KeyProofDialog {
  Q_OBJECT
 protected:
  explicit ToolWindow(QWidget* parent);

  // Once the controls exist (after setupUi): finds the numbered ones.
  void index_controls();
  // The control of a template number, or null.
  QWidget* control_widget(int id) const;
  template <class T>
  T* ctl(int id) const {
    return qobject_cast<T*>(control_widget(id));
  }

 private:
  std::unordered_map<int, QWidget*> controls_;
};

}  // namespace tunewright
