// A dialog that Enter and Escape leave open: it ends only by its own code or
// through its close box where it has one. The wait dialog and the password
// dialog are such dialogs. Used on the user-interface thread only.
#pragma once

#include <QDialog>

namespace tunewright {

class KeyProofDialog : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tunewright
