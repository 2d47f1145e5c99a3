/*
 * Turns the button's pressed and released signals into a jog press and a jog release on theApp's
 * controller. held_ makes each press end in at most one release, whether through the released
 * signal, a disable, a deactivated window, a hide or destruction.
 */
#include "tunewright/demo/jog_button.h"

#include <QEvent>

#include "tunewright/widgets/program_state.h"

namespace tunewright {

CMyButton::CMyButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  connect(this, &QPushButton::pressed, this, &CMyButton::OnLButtonDown);
  connect(this, &QPushButton::released, this, &CMyButton::OnLButtonUp);
}

CMyButton::~CMyButton() { OnLButtonUp(); }

void CMyButton::OnLButtonDown() {
  held_ = true;
  jog_press(*theApp.controller, JogMode_, JogSpeeds_);
}

void CMyButton::OnLButtonUp() {
  // The destructor and the lost-mouse paths may run after the released signal has already stopped
  // the jog, so a second release is dropped here.
  if (!held_) return;
  held_ = false;
  jog_release(*theApp.controller);
}

void CMyButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  const bool lost = (event->type() == QEvent::EnabledChange && !isEnabled()) ||
                    (event->type() == QEvent::ActivationChange && !isActiveWindow());
  if (lost && held_) {
    setDown(false);
    OnLButtonUp();
  }
}

void CMyButton::hideEvent(QHideEvent* event) {
  if (held_) {
    setDown(false);
    OnLButtonUp();
  }
  QPushButton::hideEvent(event);
}

}  // namespace tunewright
