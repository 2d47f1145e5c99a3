#include "tunewright/ui/key_proof_dialog.h"

#include <QKeyEvent>

namespace tunewright {

// Swallows Return, Enter and Escape so QDialog never turns them into accept or reject; every other
// key gets QDialog's own handling.
void KeyProofDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace tunewright
