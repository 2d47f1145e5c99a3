// The main window (template 102): connects at start-up and shows the
// controller report, polls the controller's last error and the raw joystick
// every 100 ms, logs the FAE or administrator in, and starts the maintenance
// work: password reset, backup, import, factory defaults, firmware update.
// A thin window: its controller work is a ControllerSession's and the
// sequences' (backup, import, defaults, update), all through theApp's
// Controller port and Clock; the window shows what they return.
//
// When the poll finds the controller gone, the window adds the "Can not
// connect" line to its status, turns off every button that needs the
// controller and the open tool windows, and tries to connect again every
// reconnect period, quietly. Once the controller answers it shows the report
// again and everything comes back as it was, the login included, and tells
// the tool windows (link_events.h) so that their polls start again. A
// program started without a controller tries the same way; its first
// connection also makes the start-up's stops and the emergency-stop check.
//
// Threads: the window and its slots run on the user-interface thread. The
// poll's reads and the reconnection run on the poll worker (PollWorker) and
// their results are applied here. The backup, import, factory-defaults and
// firmware-update sequences run on workers owned by the window (joined before
// it dies); their callbacks post back to this thread. The update log is
// copied from the sequence under its lock by the poll. Message boxes and file
// dialogs go through theApp.prompt.
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tunewright/backup_file.h"
#include "tunewright/controller_session.h"
#include "tunewright/error_poll.h"
#include "tunewright/factory_defaults.h"
#include "tunewright/firmware_update.h"
#include "tunewright/monitor_block.h"
#include "tunewright/param_import.h"
#include "tunewright/widgets/poll_worker.h"

namespace Ui {
class CTunewrightDlg;
}

namespace tunewright {

class CDelayDialog;

// "Kestrin/Movaris Tunewright V<major>.<minor>.<patch>.<tweak>" of the product version.
std::string program_title();

class CTunewrightDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CTunewrightDlg(QWidget* parent = nullptr);
  ~CTunewrightDlg() override;

  // Start-up: title and captions, the state before login, the connection,
  // the report, and the poll when connected.
  void OnInitDialog();

  const std::string& m_titleText() const { return title_; }
  // The status text (edit 1005) as the program built it, with "\r\n".
  const std::string& status_text() const { return status_; }
  std::int32_t m_controllerKind() const { return controller_kind_; }
  bool poll_running() const { return timer_.isActive(); }
  // A tick's reads (or a reconnection) are out on the poll worker.
  bool poll_busy() const { return poll_.busy(); }
  // The poll found the controller gone and it has not answered since.
  bool link_lost() const { return link_lost_; }
  // A firmware update is under way: its image is read or its sequence runs.
  bool update_running() const { return m_updateRunning || loading_image_; }
  // The close was asked for and waits until no window runs a box, a wait
  // dialog or a wait for the controller any more.
  bool close_waits_for_loops() const { return close_deferred_; }

  // One tick of the 100 ms poll: starts its reads on the poll worker (none
  // while the previous tick's are out); their result is applied later.
  void OnTimer();
  // A later start asked for this window: restore, raise and activate it and
  // its active modal dialog.
  void bring_to_front();

  // Button handlers.
  void on_login();
  void open_password_reset();
  void on_backup();
  void on_import();
  void on_restore_defaults();
  void start_firmware_update();
  // Open the function demo or the joystick-box window, or bring the open one
  // to the front.
  void open_function_demo();
  void open_joystick_dialog();

  // Escape, the close box and every other close: the close sequence, once a
  // running maintenance sequence has ended.
  void reject() override;

 private:
  void set_title_and_captions();
  void reset_ui();
  void connect_and_report();
  void show_connected(const StartUpOutcome& outcome);
  void set_status(std::string text);
  void scroll_status_to_end();
  void show_update_log(const std::string& log);
  void update_buttons();
  void enable_tool_windows(bool enabled);
  void apply_poll(const PollReading& reading);
  void report_error(int code);
  void lose_link();
  void try_reconnect();
  // first: the program had not been connected yet; emergency: its start-up
  // stops found the emergency stop active.
  void apply_reconnect(const StartUpOutcome& outcome, bool first, bool emergency);
  void warn_emergency_stop();
  bool confirm_close();
  void finish_close();

  // A maintenance job (backup, import, defaults) has ended; report shows
  // its outcome, after the wait dialog when one is open.
  void end_job(std::function<void()> report);
  // The job is about to store to flash: the wait dialog runs until it ends.
  void show_wait_dialog();
  // The image file has been read (or refused): the update starts, or the
  // reason is shown.
  void on_image_loaded(const ImageLoad& load);
  void begin_firmware_update(std::vector<std::uint8_t> image);
  void on_update_finished(const UpdateOutcome& outcome);
  // The backup's reads (or its writing) have ended: asks about reads that
  // failed twice, then reports.
  void on_backup_finished(const std::filesystem::path& path, const BackupOutcome& outcome);

  std::unique_ptr<Ui::CTunewrightDlg> ui_;
  ControllerSession session_;
  QTimer timer_;
  std::string title_;
  std::string status_;
  std::int32_t controller_kind_ = 0;
  MonitorBlock m_infoWords;
  ErrorPoll error_poll_;

  bool logged_in_ = false;        // backup, import, defaults
  bool fae_login_ = false;        // renewed when the controller comes back
  bool reset_allowed_ = false;    // password reset
  bool link_lost_ = false;        // the poll found the controller gone
  bool connected_once_ = false;   // false until the first connection
  bool job_running_ = false;      // backup, import or defaults
  bool m_updateRunning = false;   // firmware update
  bool loading_image_ = false;    // its image is read
  bool close_requested_ = false;  // the close waits for a running sequence
  bool close_deferred_ = false;   // and then for the loops of the windows
  bool closing_ = false;
  // The next reconnection while the controller is gone.
  std::chrono::steady_clock::time_point next_attempt_;
  std::string shown_log_;

  CDelayDialog* wait_dialog_ = nullptr;
  std::function<void()> pending_report_;

  // Last: the workers are joined before anything they report to goes.
  PollWorker poll_;
  ParameterBackup backup_;
  ParamImport import_;
  FactoryDefaults defaults_;
  FirmwareUpdate update_;
};

}  // namespace tunewright
