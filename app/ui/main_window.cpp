#include "tunewright/ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include "tunewright/demo/demo_window.h"
#include "tunewright/demo/joystick_dialog.h"
#include "tunewright/login.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/ui/password_dialog.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/link_events.h"
#include "tunewright/widgets/modal_loops.h"
#include "tunewright/widgets/program_state.h"
#include "tunewright/widgets/resources.h"
#include "tunewright/widgets/tool_window.h"
#include "tunewright/widgets/window_buttons.h"
#include "ui_main_window.h"

namespace tunewright {

std::string program_title() {
  return join("Kestrin/Movaris Tunewright V", format_int(TUNEWRIGHT_VERSION_MAJOR), ".",
              format_int(TUNEWRIGHT_VERSION_MINOR), ".", format_int(TUNEWRIGHT_VERSION_PATCH), ".",
              format_int(TUNEWRIGHT_VERSION_TWEAK));
}

CTunewrightDlg::CTunewrightDlg(QWidget* parent)
    : QDialog(parent),
      ui_((init_tunewright_resources(), std::make_unique<Ui::CTunewrightDlg>())),
      session_(*theApp.controller, *theApp.clock),
      backup_(*theApp.controller, *theApp.clock),
      import_(*theApp.controller, *theApp.clock),
      defaults_(*theApp.controller, *theApp.clock),
      update_(*theApp.controller, *theApp.clock) {
  ui_->setupUi(this);
  show_caption_buttons(*this);
  timer_.setInterval(theApp.timings.poll_period);
  connect(&timer_, &QTimer::timeout, this, &CTunewrightDlg::OnTimer);
  connect(ui_->loginButton, &QPushButton::clicked, this, &CTunewrightDlg::on_login);
  connect(ui_->resetPasswordButton, &QPushButton::clicked, this, &CTunewrightDlg::open_password_reset);
  connect(ui_->backupButton, &QPushButton::clicked, this, &CTunewrightDlg::on_backup);
  connect(ui_->importButton, &QPushButton::clicked, this, &CTunewrightDlg::on_import);
  connect(ui_->defaultsButton, &QPushButton::clicked, this, &CTunewrightDlg::on_restore_defaults);
  connect(ui_->firmwareUpdateButton, &QPushButton::clicked, this, &CTunewrightDlg::start_firmware_update);
  connect(ui_->demoButton, &QPushButton::clicked, this, &CTunewrightDlg::open_function_demo);
  connect(ui_->joystickButton, &QPushButton::clicked, this, &CTunewrightDlg::open_joystick_dialog);
  connect(ui_->guideButton, &QPushButton::clicked, this, [this] { open_tuning_guide(this); });
  connect(&modal_loops(), &ModalLoops::all_returned, this, [this] {
    if (close_deferred_ && !closing_) finish_close();
  });
}

CTunewrightDlg::~CTunewrightDlg() {
  closing_ = true;
  timer_.stop();
  poll_.drop();
  backup_.wait();
  import_.wait();
  defaults_.wait();
  update_.wait();
}

void CTunewrightDlg::OnInitDialog() {
  set_title_and_captions();
  reset_ui();
  connect_and_report();

  QFont banner;
  banner.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
  banner.setPixelSize(18);
  banner.setWeight(QFont::Black);
  banner.setStyleHint(QFont::SansSerif);
  ui_->bannerLabel->setFont(banner);
}

void CTunewrightDlg::set_title_and_captions() {
  title_ = program_title();
  setWindowTitle(QString::fromStdString(title_));
  const std::pair<QWidget*, const char*> captions[] = {
      {ui_->demoButton, "DemoButton "},
      {ui_->guideButton, "Wizard "},
      {ui_->joystickButton, "Joystick Calibration "},
      {ui_->backupButton, "Backup"},
      {ui_->importButton, "ImportBak "},
      {ui_->defaultsButton, "LoadDefault "},
      {ui_->cpuSerialLabel, "CPU SN "},
      {ui_->loginButton, "Login "},
      {ui_->resetPasswordButton, "Reset Password"},
      {ui_->firmwareUpdateButton, "Firmware Update"},
  };
  for (const auto& [widget, key] : captions) widget->setProperty("text", to_display(start_page(key)));
}

void CTunewrightDlg::reset_ui() {
  g_firmware_version = 0;
  g_cpu_serial_word = 0;
  g_connected = 0;
  g_function_describe = {};
  logged_in_ = false;
  reset_allowed_ = false;
  update_buttons();
  ui_->passwordEdit->setText(QString::fromStdString(format_int(theApp.settings().fae_password)));
  ui_->roleCombo->clear();
  ui_->roleCombo->addItem(to_display(start_page("FAE password")));
  ui_->roleCombo->addItem(to_display(start_page("Admin password")));
  ui_->roleCombo->setCurrentIndex(0);
}

void CTunewrightDlg::connect_and_report() {
  ReportReadings earlier;
  earlier.monitor = m_infoWords;
  earlier.model_number = g_model_number;
  StartUpOutcome outcome = session_.start(earlier);
  if (!outcome.connected()) {
    set_status(std::move(outcome.status));
    // Quietly again every reconnect period, as after an outage; the first
    // connection then does what the start-up does.
    next_attempt_ = std::chrono::steady_clock::now() + theApp.timings.reconnect_period;
    timer_.start();
    return;
  }

  connected_once_ = true;
  show_connected(outcome);
  if (session_.stop_axes_and_lights()) warn_emergency_stop();
  timer_.start();
}

void CTunewrightDlg::warn_emergency_stop() {
  // The poll waits for the box, as at start-up.
  const bool polling = timer_.isActive();
  timer_.stop();
  theApp.prompt->message(this, {start_page("Emergency stop trigged report"), title_, NoticeIcon::exclamation});
  if (polling && !closing_) timer_.start();
}

void CTunewrightDlg::show_connected(const StartUpOutcome& outcome) {
  g_connected = 1;
  controller_kind_ = outcome.controller_kind;
  const ControllerReport& report = outcome.report;
  g_firmware_version = report.firmware_version;
  if (report.fpga_version) g_fpga_version = *report.fpga_version;
  g_cpu_serial_word = report.cpu_serial_word;
  g_model_number = report.model_number;
  g_function_describe = report.function_describe;
  m_infoWords = outcome.readings.monitor;
  ui_->cpuSerialEdit->setText(to_single_line(report.serial_text));
  set_status(outcome.status);
}

void CTunewrightDlg::set_status(std::string text) {
  status_ = std::move(text);
  ui_->statusEdit->setPlainText(to_display(status_));
}

void CTunewrightDlg::scroll_status_to_end() {
  QScrollBar* bar = ui_->statusEdit->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void CTunewrightDlg::update_buttons() {
  const bool updating = update_running();
  const bool free = !updating && !job_running_ && !close_requested_;
  // What needs the controller waits while it is gone; the firmware update
  // sets the link up itself.
  const bool reachable = !link_lost_;
  for (QPushButton* tool : {ui_->demoButton, ui_->guideButton, ui_->joystickButton})
    tool->setEnabled(logged_in_ && !updating && !close_requested_ && reachable);
  ui_->backupButton->setEnabled(logged_in_ && free && reachable);
  ui_->importButton->setEnabled(logged_in_ && free && reachable);
  ui_->defaultsButton->setEnabled(logged_in_ && free && reachable);
  ui_->resetPasswordButton->setEnabled(reset_allowed_ && !updating && !close_requested_ && reachable);
  ui_->loginButton->setEnabled(!updating && !close_requested_ && reachable);
  ui_->firmwareUpdateButton->setEnabled(free);
}

void CTunewrightDlg::enable_tool_windows(bool enabled) {
  for (QWidget* tool : {theApp.m_pDemoDlg.data(), theApp.m_pGuideSheet.data(), theApp.m_pJoystickDlg.data()})
    if (tool != nullptr) tool->setEnabled(enabled);
}

void CTunewrightDlg::OnTimer() {
  if (m_updateRunning) {
    const std::string log = update_.log();
    if (log != shown_log_) show_update_log(log);
    return;
  }
  if (link_lost_ || !connected_once_) {
    try_reconnect();
    return;
  }
  // The rules go along as a copy: the reads decide on it whether the tick
  // goes on to the joystick, the result is applied to the window's own.
  poll_.run([this, rules = error_poll_] {
    const PollReading reading = session_.poll(rules);
    return PollWorker::Apply([this, reading] { apply_poll(reading); });
  });
}

void CTunewrightDlg::apply_poll(const PollReading& reading) {
  // A tick that was out when the update started: the update owns the link.
  if (closing_ || m_updateRunning) return;
  if (reading.link_lost) {
    lose_link();
    return;
  }
  switch (error_poll_.on_code(reading.code)) {
    case ErrorPoll::Step::end_tick:
      return;
    case ErrorPoll::Step::report:
      report_error(reading.code);
      break;
    case ErrorPoll::Step::read_joystick:
      break;
  }
  if (reading.joystick) g_joystick_raw = *reading.joystick;
}

void CTunewrightDlg::lose_link() {
  link_lost_ = true;
  g_connected = 0;
  error_poll_.on_code(0);
  // What the window showed stays (an update's last line, say) above the
  // not-connected line.
  set_status(join(status_, "\r\n", start_page("Can not connect")));
  scroll_status_to_end();
  next_attempt_ = std::chrono::steady_clock::now() + theApp.timings.reconnect_period;
  update_buttons();
  enable_tool_windows(false);
}

void CTunewrightDlg::try_reconnect() {
  const auto now = std::chrono::steady_clock::now();
  if (job_running_ || poll_.busy() || now < next_attempt_) return;
  next_attempt_ = now + theApp.timings.reconnect_period;
  ReportReadings earlier;
  earlier.monitor = m_infoWords;
  earlier.model_number = g_model_number;
  std::optional<std::pair<std::int32_t, AccessCode>> fae_login;
  if (fae_login_) fae_login.emplace(g_login_password, theApp.settings().access_code);
  const bool first = !connected_once_;
  poll_.run([this, earlier, fae_login, first] {
    const StartUpOutcome outcome = session_.reconnect(earlier, fae_login);
    // The first connection of a program started without the controller:
    // after the report, the start-up's stops and lights off.
    const bool emergency = first && outcome.connected() && session_.stop_axes_and_lights();
    return PollWorker::Apply([this, outcome, first, emergency] { apply_reconnect(outcome, first, emergency); });
  });
}

void CTunewrightDlg::apply_reconnect(const StartUpOutcome& outcome, bool first, bool emergency) {
  if (closing_ || m_updateRunning || !outcome.connected()) return;
  link_lost_ = false;
  connected_once_ = true;
  show_connected(outcome);
  update_buttons();
  enable_tool_windows(true);
  if (first && emergency) warn_emergency_stop();
  // The tool windows whose polls stopped at the outage poll again.
  emit link_events().controller_back();
}

void CTunewrightDlg::report_error(int code) {
  error_poll_.begin_report();
  const std::string text = error_text(code);
  if (error_text_silenced(text)) {
    error_poll_.end_report(code);
    return;
  }
  // Shown from the event loop rather than inside this tick, so the poll
  // keeps reading the joystick while the box is open.
  QMetaObject::invokeMethod(
      this,
      [this, code, text] {
        if (closing_) return;
        // Over the window in use: parented to the main window, the box
        // would bring it in front of the tool window the engineer works in.
        theApp.prompt->message(window_in_use(this), error_notice(text));
        error_poll_.end_report(code);
      },
      Qt::QueuedConnection);
}

void CTunewrightDlg::show_update_log(const std::string& log) {
  shown_log_ = log;
  set_status(log);
  scroll_status_to_end();
}

void CTunewrightDlg::bring_to_front() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
    modal->raise();
    modal->activateWindow();
  }
}

void CTunewrightDlg::on_login() {
  const std::string typed = to_utf8(ui_->passwordEdit->text());
  g_login_password = static_cast<std::int32_t>(leading_int(typed));
  Controller& controller = *theApp.controller;
  switch (ui_->roleCombo->currentIndex()) {
    case 0: {
      const int rtn = check_password(controller, g_login_password);
      if (rtn != 0) {
        theApp.prompt->message(this, fae_login_notice(rtn, title_));
        return;
      }
      send_access_code(controller, kAccessCodeWord, theApp.settings().access_code);
      fae_login_ = true;
      break;
    }
    case 1: {
      const AdminLogin login = admin_login(controller, typed);
      if (!login.accepted) {
        theApp.prompt->message(this, admin_login_notice(login, title_));
        return;
      }
      break;
    }
    default:
      return;
  }
  logged_in_ = true;
  reset_allowed_ = true;
  update_buttons();
}

void CTunewrightDlg::open_function_demo() {
  open_or_raise<Cdemo>(theApp.m_pDemoDlg, [this] { return new Cdemo(this); });
}

void CTunewrightDlg::open_joystick_dialog() {
  open_or_raise<CJoystickDialog>(theApp.m_pJoystickDlg, [this] { return new CJoystickDialog(this); });
}

void CTunewrightDlg::open_password_reset() {
  CPasswordDialog dialog(this);
  dialog.exec();
}

bool CTunewrightDlg::confirm_close() {
  if (!update_running()) return true;
  const Notice question{lookup_text("Start page", "Close during update"), title_, NoticeIcon::question};
  return theApp.prompt->message(this, question, PromptButtons::ok_cancel) == PromptAnswer::ok;
}

void CTunewrightDlg::reject() {
  if (closing_ || close_requested_ || !confirm_close()) return;
  close_requested_ = true;
  // A running sequence talks to the controller: the close follows its end
  // (end_job, on_update_finished) instead of waiting for it here.
  if (job_running_ || m_updateRunning) {
    update_buttons();
    return;
  }
  finish_close();
}

void CTunewrightDlg::finish_close() {
  // A box, wait dialog or wait of a window is still on the stack: the window
  // that runs it must outlive it. The close goes on once every one has
  // returned (the buttons stay off meanwhile).
  if (modal_loops().running() != 0) {
    close_deferred_ = true;
    return;
  }
  close_deferred_ = false;
  closing_ = true;
  timer_.stop();
  poll_.drop();
  // The tool windows end their work (a diagnosis stops every axis) while the
  // link is still there.
  theApp.close_tool_windows();
  session_.close(theApp.timings.close_pause);
  QDialog::reject();
}

}  // namespace tunewright
