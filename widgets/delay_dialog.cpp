#include "tunewright/widgets/delay_dialog.h"

#include <atomic>
#include <thread>

#include "tunewright/widgets/modal_loops.h"
#include "tunewright/widgets/program_state.h"
#include "tunewright/widgets/window_buttons.h"
#include "ui_delay_dialog.h"

namespace tunewright {

CDelayDialog::CDelayDialog(QWidget* parent)
    : CDelayDialog(parent, theApp.timings.wait_dialog, theApp.timings.progress_step) {}

CDelayDialog::CDelayDialog(QWidget* parent, std::chrono::milliseconds duration, std::chrono::milliseconds step,
                           Clock* clock)
    : KeyProofDialog(parent),
      ui_(std::make_unique<Ui::CDelayDialog>()),
      duration_(duration),
      clock_(clock != nullptr ? *clock : *theApp.clock) {
  ui_->setupUi(this);
  // A caption but no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  hide_window_buttons(*this);
  ui_->progressBar->setRange(0, 100);
  ticker_.setInterval(step);
  connect(&ticker_, &QTimer::timeout, this, &CDelayDialog::tick);
}

void CDelayDialog::showEvent(QShowEvent* event) {
  KeyProofDialog::showEvent(event);
  if (shown_at_) return;
  shown_at_ = clock_.tick_count();
  ticker_.start();
}

CDelayDialog::~CDelayDialog() = default;

void CDelayDialog::work_finished() {
  work_done_ = true;
  tick();
}

void CDelayDialog::tick() {
  // Work that ends before the dialog shows waits for its run all the same.
  if (!shown_at_) return;
  const auto elapsed = clock_.tick_count() - *shown_at_;
  if (elapsed < duration_) {
    // The bar never shows 100: the run ends once the time has passed.
    const int percent =
        static_cast<int>(static_cast<double>(elapsed.count()) / static_cast<double>(duration_.count()) * 100);
    if (percent != shown_percent_ || ui_->progressBar->value() != percent) {
      shown_percent_ = percent;
      ui_->progressBar->setValue(percent);
      ui_->percentLabel->setText(QString::number(percent) + QLatin1Char('%'));
    }
    return;
  }
  if (!work_done_ || finishing_) return;
  finishing_ = true;
  ticker_.stop();
  done(QDialog::Rejected);
}

void CDelayDialog::reject() {
  // Only the end of the run closes the dialog.
  if (finishing_) QDialog::reject();
}

FlashSaveResult save_to_flash_with_wait_dialog(QWidget* parent) {
  CDelayDialog dialog(parent);
  FlashSaveResult result;
  Controller& controller = *theApp.controller;
  Clock& clock = *theApp.clock;
  std::jthread worker([&] {
    result = flash_save_thread(controller, clock);
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { dialog.work_finished(); }, Qt::QueuedConnection);
  });
  // The dialog cannot end before the worker has posted its end, so it outlives
  // that call.
  {
    const ModalLoop counted;
    dialog.exec();
  }
  worker.join();
  return result;
}

}  // namespace tunewright
