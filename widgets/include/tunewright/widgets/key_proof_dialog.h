// A dialog that Enter and Escape leave open: it ends only by its own code or
// through its close box where it has one. The wait dialog and the password
// dialog are such dialogs. Used on the user-interface thread only.
#pragma once

#include <QDialog>

class QKeyEvent;

namespace tunewright {

// Takes Enter and Escape (true: accepted, nothing else to do), for windows
// that are not dialogs but sit in one.
bool keep_open_on_dialog_key(QKeyEvent* event);

class KeyProofDialog : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tunewright
