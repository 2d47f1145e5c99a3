/*
 * Drives the PID-tuning page: the user picks an axis, edits gains and a test move, and watches two
 * chosen quantities on a chart. A RampMonitor runs the test and reports through the nested View,
 * which queues log text and captures onto the page's thread; there plot_capture draws them into
 * the series built by setup_oscope_chart. OnInitDialog fills the lists, reads the first speed and
 * the axis gains, builds the chart, then starts the 100 ms status timer and the monitor.
 * Controller calls that can wait go through wait_off_thread or OffThreadController.
 */
#include "tunewright/tuning/oscope_page.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <array>
#include <tuple>
#include <utility>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/read_failures.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/captions.h"
#include "tunewright/widgets/data_exchange.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/lamp.h"
#include "tunewright/widgets/modal_loops.h"
#include "tunewright/widgets/off_thread_controller.h"
#include "tunewright/widgets/program_state.h"
#include "ui_oscope_page.h"

namespace tunewright {

namespace mc = movaris::chart;
namespace proto = movaris::protocol;

namespace {

constexpr const char* kOscopeSection = "Setting guide step2";
constexpr std::chrono::milliseconds kOscopeTimerPeriod{100};
// X's homing speed: the speed the page offers first.
constexpr int kFirstSpeedParam = proto::axis_param(proto::kAxisX, proto::axis_offset::kHomingSpeed);
// The blue and red lists both offer these quantities in this order. Their indices reach the
// monitor through update_selection. The blue list starts on the first entry and the red list on
// the third.
constexpr const char* kQuantityKeys[] = {"planning speed", "actual speed", "follow error"};
constexpr int kBlueFirstEntry = 0;
constexpr int kRedFirstEntry = 2;

// Text and background of a quantity list, its field and its drop-down alike.
void colour_list(QComboBox* list, mc::COLORREF text, mc::COLORREF background) {
  QPalette palette = list->palette();
  for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
    palette.setColor(role, mc::to_qcolor(text));
  for (const auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
    palette.setColor(role, mc::to_qcolor(background));
  list->setPalette(palette);
  // The pop-up view gets the same palette, so the open drop-down shows the same colours as the
  // closed field.
  list->view()->setPalette(palette);
}

}  // namespace

// What the monitor shows, handed to the page's thread. Calls still queued
// when the page goes are dropped with it.
class OscopePage::View : public RampView {
 public:
  explicit View(OscopePage* page) : page_(page) {}
  // The text is converted on the calling thread, so only a QString crosses to the page's thread.
  void show_log(const std::string& text) override {
    QMetaObject::invokeMethod(
        page_, [page = page_, shown = to_display(text)] { page->show_log(shown); }, Qt::QueuedConnection);
  }
  // The capture is moved into the queued call. It is drawn into curves_, which OnInitDialog set
  // up, and both chart() and curves_ are read on the page's thread when the call runs.
  void plot(RampCurves curves) override {
    QMetaObject::invokeMethod(
        page_, [page = page_, curves = std::move(curves)] { plot_capture(*page->chart(), page->curves_, curves); },
        Qt::QueuedConnection);
  }

 private:
  OscopePage* page_;
};

OscopePage::OscopePage(QWidget* parent)
    : CGuidePage(to_display(lookup_text(kOscopeSection, "Setting guide step2 title")), parent),
      ui_(std::make_unique<Ui::OscopePage>()),
      view_(std::make_unique<View>(this)),
      ramp_(std::make_unique<RampMonitor>(*theApp.controller, *theApp.clock, *view_, to_utf8(title()))),
      lamp_(QColor(230, 0, 0)) {
  ui_->setupUi(this);
  timer_.setInterval(kOscopeTimerPeriod);
  connect(&timer_, &QTimer::timeout, this, &OscopePage::OnTimer);
  connect(ui_->saveButton, &QPushButton::clicked, this, &OscopePage::on_save);
  connect(ui_->startButton, &QPushButton::clicked, this, &OscopePage::on_start);
  connect(ui_->stopButton, &QPushButton::clicked, this, &OscopePage::on_stop);
  connect(ui_->clearErrorButton, &QPushButton::clicked, this, &OscopePage::on_clear_error);
  connect(ui_->backButton, &QPushButton::clicked, this, &OscopePage::on_back_to_start);
  // activated: a choice by mouse or by keyboard alike.
  connect(ui_->axisCombo, &QComboBox::activated, this, &OscopePage::on_axis_selected);
  // Changing either curve's quantity, or typing a speed or start position, resends the whole
  // selection to the monitor.
  for (QComboBox* list : {ui_->blueCombo, ui_->redCombo})
    connect(list, &QComboBox::currentIndexChanged, this, &OscopePage::update_selection);
  for (QLineEdit* edit : {ui_->speedEdit, ui_->startEdit})
    connect(edit, &QLineEdit::textChanged, this, &OscopePage::update_selection);
  colour_quantity_lists();
}

OscopePage::~OscopePage() {
  // The timer stops first, so OnTimer starts no new read while the monitor shuts down.
  timer_.stop();
  // The sheet closes or a firmware update takes the windows down: end the
  // test, stop its axis, and let the monitor finish before the page goes.
  ramp_->shutdown();
}

mc::CChartWindow* OscopePage::chart() const { return ui_->chart; }

// currentIndex is -1 while the list is empty, before OnInitDialog fills it, so the result is
// clamped to 0, which is X.
int OscopePage::axis() const { return std::max(0, ui_->axisCombo->currentIndex()); }

void OscopePage::OnInitDialog() {
  show_general(ui_->kpEdit, m_kp);
  show_general(ui_->kvffEdit, m_kvff);
  set_texts();
  {
    const QSignalBlocker quiet(ui_->axisCombo);
    ui_->axisCombo->clear();
    ui_->axisCombo->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    ui_->axisCombo->setCurrentIndex(0);
  }
  ui_->startEdit->setText(QStringLiteral("0"));
  ui_->targetEdit->setText(QStringLiteral("30"));
  // The speed field starts from X's homing speed. A failed read marks the field missing, and
  // on_start then refuses to run.
  if (const Read<float> speed = read_param_f32(*theApp.controller, kFirstSpeedParam))
    show_fixed(ui_->speedEdit, *speed, 6);
  else
    show_missing(ui_->speedEdit);
  ui_->accelerationEdit->setText(QStringLiteral("5"));
  // curves_ is set before the timer and the monitor start, because a queued plot draws into it.
  curves_ = setup_oscope_chart(*ui_->chart);
  ui_->logEdit->clear();
  // Reads the gains of X, the axis now selected, and sends the first selection.
  on_axis_selected();
  timer_.start();
  ramp_->start_monitor();
}

void OscopePage::set_texts() {
  set_captions(this, kOscopeSection,
               {{"Select current axis", 1101},
                {"coordinate", 1128},
                {"Follow err flag", 1111},
                {"running", 1001},
                {"Clear err flag", 1502},
                {"PID param set", 1125},
                {"Update controller", 1068},
                {"Test move", 1126},
                {"start pos", 1534},
                {"target pos", 1127},
                {"Move speed", 1130},
                {"acc", 1509},
                {"Start move", 1501},
                {"Stop move", 1073},
                {"back to start", 1530},
                {"object observation", 1510},
                {"blue observation", 1511},
                {"red observation", 1512}});
  for (QComboBox* list : {ui_->blueCombo, ui_->redCombo}) {
    // The blocker stops clear and the first addItem, which both move the current index, from
    // sending selections of half-filled lists.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const char* key : kQuantityKeys) list->addItem(to_display(lookup_text(kOscopeSection, key)));
  }
  ui_->blueCombo->setCurrentIndex(kBlueFirstEntry);
  ui_->redCombo->setCurrentIndex(kRedFirstEntry);
  // Sent explicitly because setting an index the list already has emits no signal.
  update_selection();
}

void OscopePage::colour_quantity_lists() {
  // The blue curve's list: red text on blue; the red curve's: blue on red.
  colour_list(ui_->blueCombo, 0x0000FF, 0xFF0000);
  colour_list(ui_->redCombo, 0xFF0000, 0x0000FF);
}

void OscopePage::update_selection() {
  ramp_->set_selection({axis(), ui_->blueCombo->currentIndex(), ui_->redCombo->currentIndex(),
                        to_utf8(ui_->speedEdit->text()), to_utf8(ui_->startEdit->text())});
}

void OscopePage::show_log(const QString& text) { ui_->logEdit->setPlainText(text); }

// Reads the axis's acceleration, kp and kvff, then shows each value or marks its field missing.
// When reads fail it asks whether to read again. It loops until every read succeeds or the user
// declines.
void OscopePage::on_axis_selected() {
  update_selection();
  while (true) {
    const PidValues values = read_pid_values(*theApp.controller, axis());
    for (const auto& [edit, value, decimals] :
         {std::tuple{ui_->accelerationEdit, values.acceleration, 2}, std::tuple{ui_->kpEdit, values.kp, 4},
          std::tuple{ui_->kvffEdit, values.kvff, 4}}) {
      if (value)
        show_fixed(edit, *value, decimals);
      else
        show_missing(edit);
    }
    // gains_unread_ is rebuilt on each pass from the failures other than acceleration, so
    // on_save's question names only the unread gains.
    gains_unread_ = UnreadParams{};
    for (const UnreadParam& read : values.failed.list())
      if (read.number != proto::axis_param(axis(), proto::axis_offset::kAcceleration)) gains_unread_.add(read);
    // Returns on success, or on any answer other than yes.
    if (values.failed.empty() || theApp.prompt->message(this, unread_question(values.failed, to_utf8(title())),
                                                        PromptButtons::yes_no) != PromptAnswer::yes)
      return;
  }
}

void OscopePage::on_save() {
  // A gain nobody read or typed is never written.
  if (shows_missing(ui_->kpEdit) || shows_missing(ui_->kvffEdit)) {
    // A yes rereads the axis so the missing gains can be filled in. Either way, this click writes
    // nothing.
    if (theApp.prompt->message(this, unwritten_question(gains_unread_, to_utf8(title())), PromptButtons::yes_no) ==
        PromptAnswer::yes)
      on_axis_selected();
    return;
  }
  // Gains outside their ranges (or no number at all) never reach the controller.
  DataExchange values(this);
  values.real(ui_->kpEdit, m_kp, RealRange{kKpMin, kKpMax}).real(ui_->kvffEdit, m_kvff, RealRange{kKvffMin, kKvffMax});
  // m_kp and m_kvff are used for the write only after commit has accepted both fields.
  if (!values.commit()) return;
  OffThreadController controller(*theApp.controller);
  WriteOutcome outcome = write_pid_gains(controller, axis(), m_kp, m_kvff, g_login_password);
  // The flash store's result is handed to the same outcome, so a single notice reports both write
  // and store failures.
  outcome.flash_save(save_to_flash_with_wait_dialog(this));
  if (!outcome.ok()) theApp.prompt->message(this, write_failures_notice(outcome, to_utf8(title())));
}

void OscopePage::on_start() {
  // Ignored while the monitor is busy with a test.
  if (ramp_->busy()) return;
  // No test at a speed or acceleration nobody read or typed.
  if (shows_missing(ui_->speedEdit) || shows_missing(ui_->accelerationEdit)) {
    theApp.prompt->message(this,
                           Notice{lookup_text("Read failures", "Not written"), to_utf8(title()), NoticeIcon::error});
    return;
  }
  RampInput input;
  DataExchange values(this);
  values.real(ui_->speedEdit, input.speed)
      .real(ui_->targetEdit, input.target)
      .real(ui_->accelerationEdit, input.acceleration);
  if (!values.commit()) return;
  // The selection is sent again, so the test captures the quantities chosen now.
  update_selection();
  // The monitor's start and stop are safe from any thread: they wait off the
  // page's.
  const RampStartOutcome outcome = wait_off_thread([&] { return ramp_->start(input); });
  if (outcome.notice) theApp.prompt->message(this, *outcome.notice);
}

void OscopePage::on_stop() {
  wait_off_thread([this] { ramp_->stop(); });
}

void OscopePage::on_clear_error() { OffThreadController(*theApp.controller).clear_status(axis()); }

void OscopePage::on_back_to_start() {
  // The speed must pass the exchange. The start position is taken as the leading number of its
  // text, without a range check.
  float speed = 0.0f;
  DataExchange values(this);
  values.real(ui_->speedEdit, speed);
  if (!values.commit()) return;
  OffThreadController(*theApp.controller)
      .single_move_to(axis(), speed, leading_double(to_utf8(ui_->startEdit->text())));
}

void OscopePage::OnTimer() {
  // Start and Stop follow the test, not the reads: a test that ended while
  // the controller was away leaves Start usable.
  ui_->startButton->setEnabled(!ramp_->busy());
  ui_->stopButton->setEnabled(ramp_->running());
  // The reads wait off the page's thread; ticks that come meanwhile are skipped.
  if (reading_) return;
  reading_ = true;
  Controller& controller = *theApp.controller;
  // status holds one word per axis, and position receives the three coordinates. The scale is read
  // only when the status read returned 0.
  std::array<int, 4> status{};
  std::array<double, 3> position{};
  int status_result = 0;
  int scale_result = 0;
  wait_off_thread([&] {
    status_result = controller.get_axis_status(status.data());
    if (status_result == 0) scale_result = controller.get_scale(&position[0], &position[1], &position[2]);
  });
  // reading_ is cleared before any early return below, so a failed read does not block later
  // ticks.
  reading_ = false;
  // The failure text replaces the log until a later tick reads successfully.
  if (status_result != 0) {
    show_log(to_display("通讯出错,请检查电源/USB数据线连接."));
    read_failed_ = true;
    return;
  }
  if (const int result = scale_result; result != 0) {
    show_log(to_display(join("坐标读取失败，返回值为", format_int(result))));
    read_failed_ = true;
    return;
  }
  // The failure text stood in for the log: the log comes back with the link.
  if (std::exchange(read_failed_, false)) show_log(to_display(ramp_->test_log()));
  const int a = axis();
  const int word = status[static_cast<std::size_t>(a)];
  const QString shown = QString::fromStdString(format_fixed(position[static_cast<std::size_t>(a)], 6));
  // Only the selected axis is shown. The text is set only when it changes, so the edit is not
  // rewritten every 100 ms.
  if (ui_->positionEdit->text() != shown) ui_->positionEdit->setText(shown);
  const bool complete = (word & proto::axis_status::kMotionComplete) != 0;
  lamp_.show(ui_->followErrorLamp, (word & proto::axis_status::kFollowingError) != 0);
  lamp_.show(ui_->motionLamp, complete);
  // The axis can be changed only while the current axis reports motion complete, so the selection
  // never leaves an axis that is moving.
  ui_->axisCombo->setEnabled(complete);
}

}  // namespace tunewright
