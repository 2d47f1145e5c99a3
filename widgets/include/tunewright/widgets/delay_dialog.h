// The wait dialog shown while the controller stores its parameters in flash
// (template 156): a progress bar that runs for three seconds. It closes only
// when that time has passed and the save worker has finished; Enter, Escape
// and the window's close request do nothing, and under a window manager it
// shows a caption without close, minimise or maximise buttons. Its time
// runs from when it shows, on theApp's clock.
#pragma once

#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/flash_save.h"
#include "tunewright/widgets/key_proof_dialog.h"

namespace Ui {
class CDelayDialog;
}

namespace tunewright {

class CDelayDialog : public KeyProofDialog {
  Q_OBJECT
 public:
  // Duration and step default to theApp's timings, the clock to theApp's.
  explicit CDelayDialog(QWidget* parent);
  CDelayDialog(QWidget* parent, std::chrono::milliseconds duration, std::chrono::milliseconds step,
               Clock* clock = nullptr);
  ~CDelayDialog() override;

  // The save worker has ended: the dialog closes once its time has passed.
  void work_finished();
  // The percentage shown now.
  int shown_percent() const { return shown_percent_; }
  // Ends the dialog only once its run is over.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void tick();

  std::unique_ptr<Ui::CDelayDialog> ui_;
  std::chrono::milliseconds duration_;
  Clock& clock_;
  std::optional<std::chrono::milliseconds> shown_at_;
  QTimer ticker_;
  bool work_done_ = false;
  bool finishing_ = false;
  int shown_percent_ = 0;
};

// The save-to-flash starter: runs flash_save_thread on a worker of its own
// and shows the wait dialog modally beside it until both have ended. The
// caller reports a failed save (the results say which step failed).
FlashSaveResult save_to_flash_with_wait_dialog(QWidget* parent);

}  // namespace tunewright
