// Administrator password reset (template 162): shows the CPU serial number,
// takes the reset code issued for it and the new password. Modal; Enter and
// Escape do nothing, the close box ends it.
#pragma once

#include <memory>
#include <string>

#include "tunewright/widgets/key_proof_dialog.h"

namespace Ui {
class CPasswordDialog;
}

namespace tunewright {

class CPasswordDialog : public KeyProofDialog {
  Q_OBJECT
 public:
  explicit CPasswordDialog(QWidget* parent = nullptr);
  ~CPasswordDialog() override;

  // Button 1068.
  void on_set();

 private:
  std::unique_ptr<Ui::CPasswordDialog> ui_;
  std::string m_caption;
};

}  // namespace tunewright
