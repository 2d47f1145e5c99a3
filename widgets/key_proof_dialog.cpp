/*
 * Lets a dialog ignore Enter, Return and Escape: keep_open_on_dialog_key accepts those keys and
 * reports them, and KeyProofDialog passes every other key to QDialog.
 */
#include "tunewright/widgets/key_proof_dialog.h"

#include <QKeyEvent>

namespace tunewright {

bool keep_open_on_dialog_key(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return true;
    default:
      return false;
  }
}

void KeyProofDialog::keyPressEvent(QKeyEvent* event) {
  if (!keep_open_on_dialog_key(event)) QDialog::keyPressEvent(event);
}

}  // namespace tunewright
