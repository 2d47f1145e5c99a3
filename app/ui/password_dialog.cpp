/*
 * Resets the administrator password from a reset code. The constructor fills the CPU serial field
 * when reading the info words returns 0, and the Set button checks the code and the new password,
 * in that order, before sending them to the controller.
 */
#include "tunewright/ui/password_dialog.h"

#include <QPushButton>

#include "tunewright/accessory_commands.h"
#include "tunewright/login.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"
#include "ui_password_dialog.h"

namespace tunewright {

CPasswordDialog::CPasswordDialog(QWidget* parent)
    : KeyProofDialog(parent), ui_(std::make_unique<Ui::CPasswordDialog>()) {
  ui_->setupUi(this);
  connect(ui_->setButton, &QPushButton::clicked, this, &CPasswordDialog::on_set);
  m_caption = lookup_text("Start Page", "Reset password");
  std::string serial;
  if (read_info_words(*theApp.controller, &serial) == 0) ui_->cpuSerialEdit->setText(to_single_line(serial));
}

CPasswordDialog::~CPasswordDialog() = default;

void CPasswordDialog::on_set() {
  Prompt& prompt = *theApp.prompt;
  const std::string code_text = to_utf8(ui_->resetCodeEdit->text());
  if (code_text.empty()) {
    prompt.message(this, reset_code_missing_notice(m_caption));
    return;
  }
  const ResetCode code = parse_reset_code(code_text);
  // Only a code with exactly four separators goes on. Any other count stops before the password is
  // parsed.
  if (code.separators != 4) {
    prompt.message(this, reset_code_error_notice(m_caption));
    return;
  }
  const auto password = parse_new_password(to_utf8(ui_->newPasswordEdit->text()));
  if (!password) {
    prompt.message(this, new_password_error_notice(m_caption));
    return;
  }
  // Only code.first is sent; the result of set_admin_password picks the notice.
  prompt.message(this, reset_notice(set_admin_password(*theApp.controller, code.first, *password), m_caption));
}

}  // namespace tunewright
