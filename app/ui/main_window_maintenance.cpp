// The main window's maintenance buttons: backup, import, factory defaults and
// firmware update. The sequences themselves live in the core; here are the
// probes, file dialogs, messages, button states and the wait dialog.
#include <QPlainTextEdit>
#include <QPushButton>

#include "tunewright/controller.h"
#include "tunewright/ui/main_window.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/modal_loops.h"
#include "tunewright/widgets/program_state.h"
#include "ui_main_window.h"

namespace tunewright {

namespace {

const FileRequest kBackupFiles{QStringLiteral("Text Files(*.ini)"), QStringLiteral("ini"), QString()};
const FileRequest kFirmwareFiles{QStringLiteral("bin 文件 (*.bin)"), QStringLiteral("bin"), QStringLiteral("*.bin")};

}  // namespace

// Closes out a job on the GUI thread. While the wait dialog is open, the report is parked in
// pending_report_ and the dialog is told to finish. show_wait_dialog then calls back here after
// exec returns, so buttons and the report only come once the dialog is gone. Once closing_ is set,
// nothing runs, not even the report.
void CTunewrightDlg::end_job(std::function<void()> report) {
  if (closing_) return;
  if (wait_dialog_ != nullptr) {
    // Reported once the wait dialog has closed.
    pending_report_ = std::move(report);
    wait_dialog_->work_finished();
    return;
  }
  // Cleared before update_buttons so the buttons read the job as over.
  job_running_ = false;
  // Asked to close meanwhile: the close goes on without the report.
  if (close_requested_) {
    finish_close();
    return;
  }
  update_buttons();
  report();
}

// Runs the wait dialog modally. wait_dialog_ points at the stack object only while exec runs, and
// it is cleared before any parked report is handed back to end_job, which then takes its direct
// path.
void CTunewrightDlg::show_wait_dialog() {
  if (closing_) return;
  CDelayDialog dialog(this);
  wait_dialog_ = &dialog;
  {
    const ModalLoop counted;
    dialog.exec();
  }
  wait_dialog_ = nullptr;
  if (pending_report_) {
    // A moved-from std::function is left in an unspecified state, so pending_report_ is cleared
    // explicitly before anything checks it again.
    auto report = std::move(pending_report_);
    pending_report_ = nullptr;
    end_job(std::move(report));
  }
}

void CTunewrightDlg::on_backup() {
  Prompt& prompt = *theApp.prompt;
  if (!link_is_working(*theApp.controller)) {
    prompt.message(this, backup_no_link_notice());
    return;
  }
  // Buttons are locked before the save dialog opens, so nothing else starts while it is open.
  // Cancelling unlocks directly, without end_job, since no report is due.
  job_running_ = true;
  update_buttons();
  FileRequest request = kBackupFiles;
  request.file_name = QString::fromStdString(default_backup_file_name(controller_kind_, g_cpu_serial_word));
  const auto path = prompt.save_file(this, request);
  if (!path) {
    job_running_ = false;
    update_buttons();
    return;
  }
  // A refused target still ends through end_job, so the unlock and the notice keep one path.
  if (const BackupOutcome target = check_backup_target(*path); !target.ok()) {
    end_job([this, target] { theApp.prompt->message(this, backup_notice(target)); });
    return;
  }
  // The callback runs on the backup's worker and only queues on_backup_finished onto this window's
  // thread, with path and outcome captured by value.
  backup_.start(*path, [this, path = *path](const BackupOutcome& outcome) {
    QMetaObject::invokeMethod(
        this, [this, path, outcome] { on_backup_finished(path, outcome); }, Qt::QueuedConnection);
  });
}

void CTunewrightDlg::on_backup_finished(const std::filesystem::path& path, const BackupOutcome& outcome) {
  // Reads that failed twice are put to the engineer first; Yes writes the
  // text the reads gave, on the worker again. No writes nothing and says no more.
  if (outcome.status == BackupOutcome::Status::reads_failed && !closing_ && !close_requested_ &&
      theApp.prompt->message(this, backup_reads_failed_question(outcome), PromptButtons::yes_no) == PromptAnswer::yes) {
    // The write re-enters this method with its own outcome, so the job and its locked buttons stay
    // open until an outcome arrives that asks no question.
    backup_.start_writing(path, outcome.text, [this, path](const BackupOutcome& written) {
      QMetaObject::invokeMethod(
          this, [this, path, written] { on_backup_finished(path, written); }, Qt::QueuedConnection);
    });
    return;
  }
  // A reads_failed outcome that gets here means No was answered or a close is under way, so no
  // notice is shown.
  end_job([this, outcome] {
    if (outcome.status != BackupOutcome::Status::reads_failed) theApp.prompt->message(this, backup_notice(outcome));
  });
}

void CTunewrightDlg::on_import() {
  Prompt& prompt = *theApp.prompt;
  if (!link_is_working(*theApp.controller)) {
    prompt.message(this, import_no_link_notice());
    return;
  }
  job_running_ = true;
  update_buttons();
  const auto path = prompt.open_file(this, kBackupFiles);
  if (!path) {
    job_running_ = false;
    update_buttons();
    return;
  }
  if (const ImportOutcome refused = check_import_file(*path); !refused.ok()) {
    end_job([this, refused] { theApp.prompt->message(this, import_notice(refused)); });
    return;
  }
  // Both callbacks are queued onto this thread in the order they are posted. When the wait dialog
  // opens first, the outcome's end_job runs inside its exec loop, finds wait_dialog_ set, and
  // parks the report until the dialog closes.
  import_.start(
      *path,
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { show_wait_dialog(); }, Qt::QueuedConnection);
      },
      [this](const ImportOutcome& outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, outcome] { end_job([this, outcome] { theApp.prompt->message(this, import_notice(outcome)); }); },
            Qt::QueuedConnection);
      });
}

void CTunewrightDlg::on_restore_defaults() {
  Prompt& prompt = *theApp.prompt;
  if (!link_is_working(*theApp.controller)) {
    prompt.message(this, defaults_no_link_notice(title_));
    return;
  }
  // Cancel leaves the buttons and job state untouched.
  if (prompt.message(this, defaults_question(), PromptButtons::ok_cancel) != PromptAnswer::ok) return;
  job_running_ = true;
  update_buttons();
  defaults_.start(
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { show_wait_dialog(); }, Qt::QueuedConnection);
      },
      [this](const DefaultsOutcome& outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
              end_job([this, outcome] { theApp.prompt->message(this, defaults_notice(outcome, title_)); });
            },
            Qt::QueuedConnection);
      });
}

void CTunewrightDlg::start_firmware_update() {
  Prompt& prompt = *theApp.prompt;
  theApp.close_tool_windows();
  const auto path = prompt.open_file(this, kFirmwareFiles);
  if (!path) {
    prompt.message(this, firmware_cancel_notice(title_));
    return;
  }
  // The braced list is built before the loop, so both checks always run. Only the first failing
  // check's notice is shown.
  for (const FileCheck& check :
       {check_firmware_file(*path, title_), check_firmware_file_name(*path, g_firmware_version, title_)}) {
    if (!check.ok) {
      prompt.message(this, check.notice);
      return;
    }
  }
  set_status(path->string());
  if (!firmware_parity_matches(*path, g_firmware_version, g_fpga_version)) {
    prompt.message(this, firmware_parity_notice(title_));
    return;
  }
  // Read on the update's worker, as the import reads its file: the window
  // keeps answering whatever the file is.
  job_running_ = true;
  // Cleared again in on_image_loaded, whatever the load gave.
  loading_image_ = true;
  update_buttons();
  update_.load(*path, title_, [this](const ImageLoad& load) {
    QMetaObject::invokeMethod(
        this, [this, load] { on_image_loaded(load); }, Qt::QueuedConnection);
  });
}

void CTunewrightDlg::on_image_loaded(const ImageLoad& load) {
  loading_image_ = false;
  if (!load.ok) {
    end_job([this, notice = load.notice] { theApp.prompt->message(this, notice); });
    return;
  }
  // The update starts from the report, after end_job has cleared job_running_. A close requested
  // during the load therefore ends the job without ever starting the update. The lambda is mutable
  // so the image can be moved on.
  end_job([this, image = load.image]() mutable { begin_firmware_update(std::move(image)); });
}

void CTunewrightDlg::begin_firmware_update(std::vector<std::uint8_t> image) {
  m_updateRunning = true;
  update_buttons();
  show_update_log("\r\n准备开始更新...\r\n");
  update_.start(std::move(image), [this](const UpdateOutcome& outcome) {
    QMetaObject::invokeMethod(
        this, [this, outcome] { on_update_finished(outcome); }, Qt::QueuedConnection);
  });
}

void CTunewrightDlg::on_update_finished(const UpdateOutcome& outcome) {
  if (closing_) return;
  // Cleared before the close check, so a pending close finishes with no update marked as running,
  // and the log is not shown.
  m_updateRunning = false;
  if (close_requested_) {
    finish_close();
    return;
  }
  show_update_log(outcome.log);
  // The controller runs new firmware: a new login is needed. The update
  // connected again itself.
  if (outcome.ok()) {
    logged_in_ = false;
    fae_login_ = false;
    if (link_lost_) {
      link_lost_ = false;
      g_connected = 1;
    }
  }
  update_buttons();
}

}  // namespace tunewright
