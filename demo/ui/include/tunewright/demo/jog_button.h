// CMyButton: a push button that jogs while it is held down. A press sends
// the jog of its mode (jog.h), the release stops every jog. The jog also
// ends when the button loses the mouse without a release: the window is
// deactivated, the button is hidden, disabled or destroyed while held. An
// axis jog holds its axis while the button is held (jog.h): a press refused
// because another job holds the axis sends nothing, its release neither, and
// a box names the job. Calls go through theApp's controller on the
// user-interface thread.
#pragma once

#include <QPushButton>

#include "tunewright/demo/jog.h"

namespace tunewright {

class CMyButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CMyButton(QWidget* parent = nullptr);
  ~CMyButton() override;

  void set_speeds(const JogSpeeds& speeds) { JogSpeeds_ = speeds; }
  void set_mode(int mode) { JogMode_ = mode; }
  const JogSpeeds& speeds() const { return JogSpeeds_; }
  int mode() const { return JogMode_; }
  bool held() const { return held_; }

 protected:
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void OnLButtonDown();
  void OnLButtonUp();

  JogSpeeds JogSpeeds_;
  int JogMode_ = 0;
  bool held_ = false;
  MotionClaim claim_;
};

}  // namespace tunewright
