#include "tunewright/ui/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <thread>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/controller_report.h"
#include "tunewright/login.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/ui/app.h"
#include "tunewright/ui/delay_dialog.h"
#include "tunewright/ui/display_text.h"
#include "tunewright/ui/password_dialog.h"
#include "tunewright/ui/program_state.h"
#include "tunewright/ui/resources.h"
#include "ui_main_window.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr int kControllerKindParam = 1918;
constexpr int kEmergencyStop = 0x400;
constexpr int kLightLevelCount = 165;
constexpr int kStopDecelerate = 0;

std::string start_page(std::string_view key) { return lookup_text("Start Page", key); }

}  // namespace

std::string program_title() {
  return join("Kestrin/Movaris Tunewright V", format_int(TUNEWRIGHT_VERSION_MAJOR), ".",
              format_int(TUNEWRIGHT_VERSION_MINOR), ".", format_int(TUNEWRIGHT_VERSION_PATCH), ".",
              format_int(TUNEWRIGHT_VERSION_TWEAK));
}

CTunewrightDlg::CTunewrightDlg(QWidget* parent)
    : QDialog(parent),
      ui_((init_tunewright_resources(), std::make_unique<Ui::CTunewrightDlg>())),
      backup_(*theApp.controller, *theApp.clock),
      import_(*theApp.controller, *theApp.clock),
      defaults_(*theApp.controller, *theApp.clock),
      update_(*theApp.controller, *theApp.clock) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  timer_.setInterval(theApp.timings.poll_period);
  connect(&timer_, &QTimer::timeout, this, &CTunewrightDlg::OnTimer);
  connect(ui_->loginButton, &QPushButton::clicked, this, &CTunewrightDlg::on_login);
  connect(ui_->resetPasswordButton, &QPushButton::clicked, this, &CTunewrightDlg::open_password_reset);
  connect(ui_->backupButton, &QPushButton::clicked, this, &CTunewrightDlg::on_backup);
  connect(ui_->importButton, &QPushButton::clicked, this, &CTunewrightDlg::on_import);
  connect(ui_->defaultsButton, &QPushButton::clicked, this, &CTunewrightDlg::on_restore_defaults);
  connect(ui_->firmwareUpdateButton, &QPushButton::clicked, this, &CTunewrightDlg::start_firmware_update);
  connect(ui_->guideButton, &QPushButton::clicked, this, [this] { open_tuning_guide(this); });
}

CTunewrightDlg::~CTunewrightDlg() {
  closing_ = true;
  timer_.stop();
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
  std::string status = start_page("Try to connect ");
  const int rtn = movaris_initial();
  if (rtn != 0) {
    if (rtn == 31)
      status += start_page("Can not connect");
    else if (rtn == 32 || rtn == 64)
      status += start_page("Power failt");
    else
      status += join(start_page("Other Error"), " movaris_initial(),rtn=", format_int(rtn));
    set_status(std::move(status));
    return;
  }

  g_connected = 1;
  status += start_page("Initial success ") + "\r\n";
  read_param_i32(kControllerKindParam, &controller_kind_, *theApp.controller);
  const ReportReadings readings = read_report_readings(*theApp.controller);
  const ControllerReport report =
      controller_kind_ == kOlderControllerKind ? controller_report_older(readings) : controller_report(readings);
  g_firmware_version = report.firmware_version;
  if (report.fpga_version) g_fpga_version = *report.fpga_version;
  g_cpu_serial_word = report.cpu_serial_word;
  g_model_number = report.model_number;
  g_function_describe = report.function_describe;
  m_infoWords = readings.monitor;
  ui_->cpuSerialEdit->setText(to_single_line(report.serial_text));
  status += report.text;
  set_status(std::move(status));

  for (int axis = 0; axis < 4; ++axis) movaris_stop(axis, kStopDecelerate);
  const std::array<int, kLightLevelCount> lights_off{};
  movaris_set_light(lights_off.data());
  int flags = 0;
  movaris_get_motion_status(&flags);
  if ((flags & kEmergencyStop) != 0)
    theApp.prompt->message(this, {start_page("Emergency stop trigged report"), title_, NoticeIcon::exclamation});
  timer_.start();
}

void CTunewrightDlg::set_status(std::string text) {
  status_ = std::move(text);
  ui_->statusEdit->setPlainText(to_display(status_));
}

void CTunewrightDlg::update_buttons() {
  const bool free = !m_updateRunning && !job_running_;
  // The tool windows come with later work.
  for (QPushButton* tool : {ui_->demoButton, ui_->joystickButton}) tool->setEnabled(false);
  ui_->guideButton->setEnabled(logged_in_ && !m_updateRunning);
  ui_->backupButton->setEnabled(logged_in_ && free);
  ui_->importButton->setEnabled(logged_in_ && free);
  ui_->defaultsButton->setEnabled(logged_in_ && free);
  ui_->resetPasswordButton->setEnabled(reset_allowed_ && !m_updateRunning);
  ui_->loginButton->setEnabled(!m_updateRunning);
  ui_->firmwareUpdateButton->setEnabled(free);
}

void CTunewrightDlg::OnTimer() {
  if (m_updateRunning) {
    const std::string log = update_.log();
    if (log != shown_log_) show_update_log(log);
    return;
  }
  int code = 0;
  // A failed read counts as no error.
  if (movaris_get_last_err(&code) != 0) code = 0;
  switch (error_poll_.on_code(code)) {
    case ErrorPoll::Step::end_tick:
      return;
    case ErrorPoll::Step::report:
      report_error(code);
      break;
    case ErrorPoll::Step::read_joystick:
      break;
  }
  read_joystick();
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
        theApp.prompt->message(this, error_notice(text));
        error_poll_.end_report(code);
      },
      Qt::QueuedConnection);
}

void CTunewrightDlg::read_joystick() {
  const std::array<std::uint8_t, 4> request{};
  // A failed read leaves the last reply in the buffer.
  theApp.controller->super_command(proto::pass_through_code(proto::CMD_READ_JOYSTICK_ADC), 0, 6, request.data(),
                                   m_rxBuffer.data());
  for (std::size_t i = 0; i < g_joystick_raw.size(); ++i)
    g_joystick_raw[i] = static_cast<int>(proto::get_u16_be(m_rxBuffer.data() + 2 * i));
}

void CTunewrightDlg::show_update_log(const std::string& log) {
  shown_log_ = log;
  set_status(log);
  QScrollBar* bar = ui_->statusEdit->verticalScrollBar();
  bar->setValue(bar->maximum());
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
      const int rtn = check_password(g_login_password, controller);
      if (rtn != 0) {
        theApp.prompt->message(this, fae_login_notice(rtn, title_));
        return;
      }
      send_access_code(kAccessCodeWord, theApp.settings().access_code, controller);
      break;
    }
    case 1: {
      const AdminLogin login = admin_login(typed, controller);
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

void CTunewrightDlg::open_password_reset() {
  CPasswordDialog dialog(this);
  dialog.exec();
}

bool CTunewrightDlg::confirm_close() {
  if (!m_updateRunning) return true;
  const Notice question{
      "固件更新正在进行。关闭程序前会等待更新结束。确定要关闭吗?\n"
      "A firmware update is running. The program waits for it to end before it closes. Close anyway?",
      title_, NoticeIcon::question};
  return theApp.prompt->message(this, question, PromptButtons::ok_cancel) == PromptAnswer::ok;
}

void CTunewrightDlg::reject() {
  if (closing_ || !confirm_close()) return;
  closing_ = true;
  // Sequences that talk to the controller end before the link is closed.
  update_.wait();
  backup_.wait();
  import_.wait();
  defaults_.wait();
  timer_.stop();
  send_access_code(kAccessCodeWord, kLockingCode, *theApp.controller);
  movaris_close();
  std::this_thread::sleep_for(theApp.timings.close_pause);
  QDialog::reject();
}

}  // namespace tunewright
