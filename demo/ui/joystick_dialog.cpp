/*
 * Builds the joystick-box window from template 108 and ties its controls to the settings,
 * calibration and display helpers. Opening loads the settings, asking to read again while some
 * fail, shows them and starts the display timer. Each tick reads the box, lights the lamps, moves
 * the markers and widens the calibration with the raw values. unread_ steers the rest: a field
 * whose parameter is in it shows empty, Apply refuses or leaves it out, and a click that writes a
 * parameter drops it through given(). Handlers first take the typed fields, then write through
 * write_guarded, save to flash behind the wait dialog and report failures in one box.
 */
#include "tunewright/demo/joystick_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/job_watch.h"
#include "tunewright/read_failures.h"
#include "tunewright/text_join.h"
#include "tunewright/widgets/captions.h"
#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/data_exchange.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/link_events.h"
#include "tunewright/widgets/program_state.h"
#include "ui_joystick.h"

namespace tunewright {

namespace id = joystick_id;
namespace proto = movaris::protocol;

namespace {

// The pause on theApp.clock between the failure box and the restart question.
constexpr std::chrono::milliseconds kBeforeRestartQuestion{100};
constexpr const char* kRestartQuestion =
    "操纵盒方案切换以后，需重启控制器生效.\r\n点击【确定】按钮以后，控制器将重启, 请重新启动软件.";
constexpr const char* kRestartCaption = "提示";

// Captions from section "Joystick".
const std::vector<CaptionRow>& joystick_captions() {
  // Each row pairs a key of the Joystick section with the control number it captions. The last row
  // covers the three direction boxes at once, with an extra "XYZ" argument.
  static const std::vector<CaptionRow> list{
      {"joystick dormant", 1533},
      {"Deadband", 1317},
      {"Joystick solution", 1449},
      {"Jox6", 1037},
      {"Jox7", 1038},
      {"Jox8", 1039},
      {"Keyboad status", 1319},
      {"KEY_HiLow", 1459},
      {"KEY_GOTO", 1460},
      {"KEY_F1", 1461},
      {"KEY_ESTOP", 1462},
      {"Power", 1321},
      {"Power scheme", 1507},
      {"Power on manually", 1036},
      {"Auto power on", 1006},
      {"Auto power on once", 1007},
      {"Start Calibration", 1032},
      {"Look calibration data", 1035},
      {"Apply", 1331},
      {"Calibration help", 1322},
      {"Change dir", {id::kReversed[0], id::kReversed[1], id::kReversed[2]}, "XYZ"},
  };
  return list;
}

// A transparent square image with what draw paints on it.
template <class Draw>
QPixmap drawn_image(int size, Draw&& draw) {
  // Filled transparent first, so only what draw paints covers the area under the marker label.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return pixmap;
}

// The XY marker: a ring with cross hairs.
QPixmap xy_marker_image() {
  return drawn_image(kMarkerSize, [](QPainter& painter) {
    painter.setPen(QPen(QColor(0, 90, 200), 2));
    painter.setBrush(QColor(0, 120, 255, 60));
    // The coordinates are fixed and centred on 16: the ring spans 4 to 28 and the cross hairs 1 to
    // 31.
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    painter.drawLine(QPointF(16, 1), QPointF(16, 31));
    painter.drawLine(QPointF(1, 16), QPointF(31, 16));
  });
}

// The Z marker: a diamond that slides sideways.
QPixmap z_marker_image() {
  return drawn_image(kMarkerSize, [](QPainter& painter) {
    QPainterPath diamond;
    diamond.moveTo(16, 3);
    diamond.lineTo(29, 16);
    diamond.lineTo(16, 29);
    diamond.lineTo(3, 16);
    diamond.closeSubpath();
    painter.setPen(QPen(QColor(200, 100, 0), 2));
    painter.setBrush(QColor(255, 150, 0, 90));
    painter.drawPath(diamond);
  });
}

}  // namespace

CJoystickDialog::CJoystickDialog(QWidget* parent)
    : ToolWindow(parent),
      ui_(std::make_unique<Ui::CJoystickDialog>()),
      key_lamp_(QColor(0, 200, 0)),
      second_key_lamp_(QColor(220, 0, 0)) {
  // Controls are indexed right after setupUi. This comes before the handlers and OnInitDialog look
  // them up by number.
  ui_->setupUi(this);
  index_controls();
  timer_.setInterval(theApp.timings.joystick_poll);
  connect(&timer_, &QTimer::timeout, this, &CJoystickDialog::OnTimer);
  // A display stopped by the outage starts again, as in a window opened anew.
  connect(&link_events(), &LinkEvents::controller_back, this, [this] {
    // closed_ keeps a closed window from starting again, and a timer that is still running is left
    // alone.
    if (!closed_ && !timer_.isActive()) timer_.start();
  });
  connect_handlers();

  // theApp.m_pJoystickDlg is set only after the first load and show have finished.
  OnInitDialog();
  show();
  theApp.m_pJoystickDlg = this;
}

// close_display also runs when the window is destroyed without a close, so the timer stops and the
// registry entry is cleared.
CJoystickDialog::~CJoystickDialog() { close_display(); }

void CJoystickDialog::connect_handlers() {
  // Connects the clicked signal of the control with the given number to handler.
  const auto on_click = [this](int number, auto handler) {
    connect(ctl<QAbstractButton>(number), &QAbstractButton::clicked, this, handler);
  };
  on_click(id::kCalibrate, [this] { calibrate(); });
  on_click(id::kShowCalibration, [this] { show_calibration_data(); });
  on_click(id::kApply, [this] { apply_settings(); });
  // axis is captured by value, so each box toggles its own axis.
  for (int axis = 0; axis < kStickAxes; ++axis) on_click(id::kReversed[axis], [this, axis] { toggle_direction(axis); });
  // All four solution radios share one handler; take_fields finds which one is ticked.
  for (const int radio : id::kSolutions) on_click(radio, [this] { switch_solution(); });
  // A power scheme ticked by the engineer is given, read or not.
  for (const int radio : id::kPowerSchemes) on_click(radio, [this] { given(proto::param::kJoystickPower); });
}

void CJoystickDialog::OnInitDialog() {
  load_texts();
  // Every lamp starts off until the first tick shows the key words.
  for (int bit = 0; bit < 4; ++bit) {
    ctl<QLabel>(id::kSecondKeyLamps[bit])->setPixmap(second_key_lamp_.look(false));
    ctl<QLabel>(id::kKeyLamps[bit])->setPixmap(key_lamp_.look(false));
  }
  ctl<QLabel>(id::kXyMarker)->setPixmap(xy_marker_image());
  ctl<QLabel>(id::kZMarker)->setPixmap(z_marker_image());
  // Raised so the markers paint above the area boxes they move over.
  for (const int marker : {id::kXyMarker, id::kZMarker}) control_widget(marker)->raise();

  // The settings are loaded before the timer starts, so the first tick already finds the fields
  // filled.
  load_settings();
  timer_.start();
}

void CJoystickDialog::load_settings() {
  // Each round replaces settings_, unread_ and the calibration with a fresh read, so values given
  // or typed earlier are lost on a reread. The loop ends when nothing fails or the answer is not
  // yes.
  while (true) {
    take_loaded(load_joystick(*theApp.controller));
    if (unread_.empty()) return;
    if (theApp.prompt->message(this, unread_question(unread_, texts_.title), PromptButtons::yes_no) !=
        PromptAnswer::yes)
      return;
  }
}

void CJoystickDialog::take_loaded(const LoadedJoystick& loaded) {
  settings_ = loaded.settings;
  loaded_sleep_ms_ = loaded.sleep_ms;
  unread_ = loaded.failed;
  // The calibration is rebuilt from the values just read.
  calibration_ = JoystickCalibration(loaded.calibration);
  for (int axis = 0; axis < kStickAxes; ++axis) {
    auto* box = qobject_cast<QCheckBox*>(ctl<QAbstractButton>(id::kReversed[axis]));
    // Half-ticked: neither direction is known.
    const bool known = !unread_.contains(direction_write(axis, 1).number);
    // A known direction leaves the box two-state, so clicks cannot bring back the half-ticked
    // look.
    box->setTristate(!known);
    if (known)
      box->setChecked(settings_.direction[axis] == -1);
    else
      box->setCheckState(Qt::PartiallyChecked);
  }
  show_fields();
}

UnreadParams CJoystickDialog::unwritten_values() const {
  // An unread sleep or dead band counts as given once shows_missing no longer holds for its edit.
  // Every other parameter counts as not given.
  const auto edit_given = [this](int number) {
    if (number == proto::param::kJoystickSleep) return !shows_missing(ctl<QLineEdit>(id::kSleepEdit));
    if (number == proto::axis_param(0, proto::axis_offset::kJoystickDeadBand))
      return !shows_missing(ctl<QLineEdit>(id::kDeadBandEdit));
    return false;
  };
  const std::vector<int> sources = apply_sources();
  UnreadParams missing;
  for (const UnreadParam& read : unread_.list()) {
    // Only parameters that Apply's writes draw on can block Apply.
    if (std::find(sources.begin(), sources.end(), read.number) == sources.end()) continue;
    // An unread power scheme matters only while Apply would write P55; otherwise writes_of_apply
    // drops it anyway.
    if (read.number == proto::param::kJoystickPower && !power_written()) continue;
    if (edit_given(read.number)) continue;
    missing.add(read);
  }
  return missing;
}

bool CJoystickDialog::power_written() const {
  return !unread_.contains(proto::param::kJoystickSolution) && has_power_scheme(settings_.solution_index);
}

std::vector<ParamWrite> CJoystickDialog::writes_of_apply() const {
  std::optional<std::int32_t> sleep_as_loaded;
  // With the sleep edit untouched, apply_writes receives the milliseconds as read, which is
  // nullopt when the read failed. A touched edit passes nullopt.
  if (untouched_value(ctl<QLineEdit>(id::kSleepEdit))) sleep_as_loaded = loaded_sleep_ms_;
  std::vector<ParamWrite> writes = apply_writes(settings_, sleep_as_loaded);
  // What the engineer cannot give and no read gave stays out: the hidden
  // non-linearity, and the power scheme while the solution is unknown.
  const bool skip_non_linearity = shows_missing(ctl<QLineEdit>(id::kNonLinearityEdit));
  // Both conditions only remove writes; every other write from apply_writes is kept in its order.
  std::erase_if(writes, [&](const ParamWrite& write) {
    return (write.number == proto::param::kJoystickNonLinearity && skip_non_linearity) ||
           (write.number == proto::param::kJoystickPower && !power_written());
  });
  return writes;
}

void CJoystickDialog::given(int number) {
  // Rebuilds unread_ without every entry of that number. A number that is not listed leaves it
  // unchanged.
  UnreadParams rest;
  for (const UnreadParam& read : unread_.list())
    if (read.number != number) rest.add(read);
  unread_ = rest;
}

void CJoystickDialog::load_texts() {
  texts_ = JoystickTexts::load();
  set_captions(this, kJoystickSection, joystick_captions());
}

// ---- Data exchange.

namespace {

template <std::size_t N>
void tick_radio(const std::array<QAbstractButton*, N>& radios, std::int32_t index) {
  for (std::size_t i = 0; i < N; ++i) {
    // An exclusive radio refuses to be unticked: a value outside the group
    // leaves none ticked.
    const bool exclusive = radios[i]->autoExclusive();
    // For example, index -1 unticks the whole group: with exclusivity off, each setChecked(false)
    // sticks, and the flag is restored afterwards.
    radios[i]->setAutoExclusive(false);
    radios[i]->setChecked(static_cast<std::int32_t>(i) == index);
    radios[i]->setAutoExclusive(exclusive);
  }
}

template <std::size_t N>
std::optional<std::int32_t> ticked(const std::array<QAbstractButton*, N>& radios) {
  for (std::size_t i = 0; i < N; ++i)
    if (radios[i]->isChecked()) return static_cast<std::int32_t>(i);
  return std::nullopt;
}

}  // namespace

template <std::size_t N>
std::array<QAbstractButton*, N> CJoystickDialog::radios(const std::array<int, N>& ids) const {
  std::array<QAbstractButton*, N> buttons{};
  for (std::size_t i = 0; i < N; ++i) buttons[i] = ctl<QAbstractButton>(ids[i]);
  return buttons;
}

bool CJoystickDialog::take_fields() {
  // What the controller gave goes back as it came and never blocks a handler.
  DataExchange values(this, nullptr, ShownValues::pass);
  values.integer(ctl<QLineEdit>(id::kDeadBandEdit), settings_.dead_band, kDeadBandRange)
      .integer(ctl<QLineEdit>(id::kNonLinearityEdit), settings_.non_linearity, kNonLinearityRange)
      .real_whole(ctl<QLineEdit>(id::kSleepEdit), settings_.sleep_seconds, kSleepSecondsRange);
  // On a failed commit the radios are not taken either, so settings_ stays as it was.
  if (!values.commit()) return false;
  // A group with no radio ticked keeps the value the controller gave, so a
  // value the radios cannot show is written back as it was.
  if (const auto index = ticked(radios(id::kSolutions))) settings_.solution_index = *index;
  if (const auto index = ticked(radios(id::kPowerSchemes))) settings_.power_scheme = *index;
  return true;
}

void CJoystickDialog::show_fields() {
  const auto show = [this](int edit_id, int number, auto value, auto&& show_value) {
    auto* edit = ctl<QLineEdit>(edit_id);
    if (unread_.contains(number))
      show_missing(edit);
    else
      show_value(edit, value);
  };
  show(id::kDeadBandEdit, proto::axis_param(0, proto::axis_offset::kJoystickDeadBand), settings_.dead_band,
       [](QLineEdit* edit, std::int32_t value) { show_int(edit, value); });
  show(id::kNonLinearityEdit, proto::param::kJoystickNonLinearity, settings_.non_linearity,
       [](QLineEdit* edit, std::int32_t value) { show_int(edit, value); });
  show(id::kSleepEdit, proto::param::kJoystickSleep, settings_.sleep_seconds,
       [](QLineEdit* edit, float value) { show_general(edit, value); });
  // An index of -1 leaves every radio of the group unticked.
  tick_radio(radios(id::kSolutions), unread_.contains(proto::param::kJoystickSolution) ? -1 : settings_.solution_index);
  tick_radio(radios(id::kPowerSchemes), unread_.contains(proto::param::kJoystickPower) ? -1 : settings_.power_scheme);
}

// ---- Handlers.

void CJoystickDialog::apply_settings() {
  // A field that does not pass stops Apply before anything is checked or written.
  if (!take_fields()) return;
  // A value nobody read or typed is never written: nothing is, until it is
  // read again or given.
  if (const UnreadParams missing = unwritten_values(); !missing.empty()) {
    // A yes rereads everything and drops what was typed. Either way nothing is written this time.
    if (theApp.prompt->message(this, unwritten_question(missing, texts_.title), PromptButtons::yes_no) ==
        PromptAnswer::yes)
      load_settings();
    return;
  }
  // Directions are taken from the boxes only after the missing-value check has passed.
  for (int axis = 0; axis < kStickAxes; ++axis)
    settings_.direction[axis] = ctl<QAbstractButton>(id::kReversed[axis])->isChecked() ? -1 : 1;
  // The flash save is called even after a failed write, and its result joins the same outcome, so
  // one box reports both.
  WriteOutcome outcome = write_guarded(*theApp.controller, g_login_password, writes_of_apply());
  outcome.flash_save(save_to_flash_with_wait_dialog(this));
  tell_failures(outcome);
}

void CJoystickDialog::toggle_direction(int axis) {
  // The click counts even when another field does not pass.
  take_fields();
  auto* box = qobject_cast<QCheckBox*>(ctl<QAbstractButton>(id::kReversed[axis]));
  // A click on a half-ticked box (direction not read) gives the direction.
  const Qt::CheckState before = box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
  const bool was_known = !box->isTristate();
  box->setTristate(false);
  // With tristate off, a box still half-ticked becomes unticked, because only Checked stays
  // ticked.
  box->setChecked(box->checkState() == Qt::Checked);
  settings_.direction[axis] = box->isChecked() ? -1 : 1;
  const ParamWrite write = direction_write(axis, settings_.direction[axis]);
  WriteOutcome outcome = write_guarded(*theApp.controller, g_login_password, {write});
  outcome.flash_save(save_to_flash_with_wait_dialog(this));
  // The box shows what the controller holds: a direction it did not take
  // is no direction of its.
  if (outcome.write_failed(write.number)) {
    if (was_known) {
      box->setCheckState(before);
      // Negating turns -1 back into 1 and 1 back into -1, matching the restored box.
      settings_.direction[axis] = -settings_.direction[axis];
    } else {
      box->setTristate(true);
      box->setCheckState(Qt::PartiallyChecked);
    }
  } else {
    // The controller now holds the direction, so it no longer counts as unread.
    given(write.number);
  }
  tell_failures(outcome);
}

void CJoystickDialog::switch_solution() {
  if (!take_fields()) return;
  Controller& controller = *theApp.controller;
  // index is the radio just ticked, as taken by take_fields.
  const std::int32_t index = settings_.solution_index;
  WriteOutcome outcome = write_solution(controller, g_login_password, index);
  // Only a solution the controller took counts as given. The store and the restart question follow
  // either way.
  if (!outcome.write_failed(proto::param::kJoystickSolution)) given(proto::param::kJoystickSolution);
  outcome.flash_save(save_to_flash_with_wait_dialog(this));
  // Told before the question: after it the program may end.
  tell_failures(outcome);
  theApp.clock->sleep_for(kBeforeRestartQuestion);
  const Notice question{kRestartQuestion, kRestartCaption, NoticeIcon::exclamation};
  if (theApp.prompt->message(this, question, PromptButtons::ok_cancel) != PromptAnswer::ok) return;
  // The restart uses the mode that restart_mode_of gives for the new index.
  restart_controller(controller, restart_mode_of(index));
  // The program ends with its main window; the new solution needs a new start.
  if (QWidget* main = parentWidget()) main->window()->close();
}

void CJoystickDialog::calibrate() {
  if (!take_fields()) return;
  auto* button = ctl<QAbstractButton>(id::kCalibrate);
  // The same button starts a calibration and, while one is running, finishes it.
  if (!calibration_.running()) {
    // A refused start shows the refusal in a box, and the button keeps its text.
    if (const auto refused = calibration_.start()) {
      theApp.prompt->message(this, Notice{claim_refusal_text(*refused), "", NoticeIcon::exclamation});
      return;
    }
    button->setText(to_display(joystick_text("End Calibration")));
    show_message(joystick_text("Calibration Msg"));
    return;
  }
  // The three dead bands come from the field: not while it shows a value
  // nobody read or typed.
  std::optional<std::int32_t> dead_band = settings_.dead_band;
  // An empty dead band field hands finish nullopt instead of the stale value in settings_.
  if (shows_missing(ctl<QLineEdit>(id::kDeadBandEdit))) dead_band.reset();
  const CalibrationOutcome outcome = calibration_.finish(*theApp.controller, *theApp.clock, dead_band);
  // After a failed write or store it goes on: the button ends it again.
  if (!calibration_.running()) button->setText(to_display(joystick_text("Start Calibration")));
  switch (outcome.result) {
    case CalibrationOutcome::Result::read_failed:
      show_message(joystick_text("Calib read error"));
      break;
    // The box names the axes that were too narrow and what was measured; the message pane also
    // says the calibration failed.
    case CalibrationOutcome::Result::too_narrow:
      theApp.prompt->message(
          this, Notice{calibration_failure_text(outcome.narrow_axes, outcome.measured), "", NoticeIcon::none});
      show_message(joystick_text("Calib failure"));
      break;
    // The box lists each write that failed under the save error text.
    case CalibrationOutcome::Result::not_stored:
      theApp.prompt->message(
          this, Notice{join(joystick_text("Save param error"), "\r\n", write_failure_lines(outcome.writes)), "",
                       NoticeIcon::none});
      break;
    case CalibrationOutcome::Result::stored:
      show_message(joystick_text("Calib success"));
      break;
  }
}

void CJoystickDialog::show_calibration_data() { show_message(calibration_data_text(calibration_.values())); }

void CJoystickDialog::tell_failures(const WriteOutcome& outcome) {
  // Nothing is shown when every write and the store succeeded.
  if (!outcome.ok()) theApp.prompt->message(this, write_failures_notice(outcome, texts_.title));
}

void CJoystickDialog::show_message(const std::string& text) {
  ctl<QPlainTextEdit>(id::kMessages)->setPlainText(to_display(text));
}

// ---- Display.

void CJoystickDialog::OnTimer() {
  // The box is read anew on every tick.
  const JoystickReadings readings = read_joystick_box(*theApp.controller);
  // The direction group's title shows the supply level only when the read gave one; otherwise the
  // last title stays.
  if (readings.supply_level)
    ctl<QGroupBox>(id::kDirectionGroup)
        ->setTitle(to_display(direction_caption(joystick_text("joystick dir setting"), *readings.supply_level)));
  if (readings.message_result != 0) {
    // The display freezes until the controller is back (or the window is
    // opened anew). A calibration under way cannot see the stick any more:
    // it ends, every axis stopped, and says why.
    timer_.stop();
    // abort is true only when a calibration was under way; only then are the job's axes stopped
    // and the reason shown.
    if (calibration_.abort()) {
      const bool stopped = stop_job_axes(*theApp.controller);
      ctl<QAbstractButton>(id::kCalibrate)->setText(to_display(joystick_text("Start Calibration")));
      show_message(join(
          texts_.communication_error, "\r\n",
          job_end_text(failed_read(*theApp.controller, readings.message_result, "movaris_get_joystick_Msg"), stopped)));
      return;
    }
    show_message(texts_.communication_error);
    return;
  }
  show_readings(readings);
  setWindowTitle(to_single_line(raw_values_caption(texts_, g_joystick_raw)));
  // Each tick that read the box feeds the raw values from the main window's poll into the
  // calibration.
  calibration_.widen(g_joystick_raw);
}

void CJoystickDialog::show_readings(const JoystickReadings& readings) {
  const auto& [x, y, z] = readings.deflection;
  ctl<QLabel>(id::kXyText)->setText(to_display(xy_deflection_text(texts_, x, y)));
  ctl<QLabel>(id::kZText)->setText(to_display(z_deflection_text(texts_, z)));
  for (int bit = 0; bit < 4; ++bit) {
    // For example, a key word of 0b0101 lights lamps 0 and 2 and turns off 1 and 3.
    key_lamp_.show(ctl<QLabel>(id::kKeyLamps[bit]), ((readings.key_word >> bit) & 1) != 0);
    second_key_lamp_.show(ctl<QLabel>(id::kSecondKeyLamps[bit]), ((readings.second_key_word >> bit) & 1) != 0);
  }
  // Kept so that a resize can place the markers again without a new read.
  deflection_ = readings.deflection;
  move_indicators(deflection_);
  ctl<QGroupBox>(id::kKeyGroup)->setTitle(QString::fromStdString(key_code_text(readings.key_word)));
}

void CJoystickDialog::move_indicators(const std::array<int, 3>& deflection) {
  const auto area_of = [this](int number) {
    const QWidget* box = control_widget(number);
    // Each area's corner is mapped into this window's coordinates before the marker spot is worked
    // out.
    const QPoint corner = box->mapTo(this, QPoint(0, 0));
    return MarkerArea{corner.x(), corner.y(), box->width(), box->height()};
  };
  const MarkerSpot xy = xy_marker_spot(area_of(id::kXyArea), deflection[0], deflection[1]);
  const MarkerSpot z = z_marker_spot(area_of(id::kZArea), deflection[2]);
  control_widget(id::kXyMarker)->move(xy.left, xy.top);
  control_widget(id::kZMarker)->move(z.left, z.top);
}

void CJoystickDialog::resizeEvent(QResizeEvent* event) {
  ToolWindow::resizeEvent(event);
  // Resizing moves the area boxes, so the markers are placed again from the last deflection.
  move_indicators(deflection_);
}

// ---- Closing.

void CJoystickDialog::close_display() {
  // closed_ stops the controller_back connection from starting the timer again.
  closed_ = true;
  timer_.stop();
  // The registry is cleared only while it still points at this window.
  if (theApp.m_pJoystickDlg == this) theApp.m_pJoystickDlg = nullptr;
}

void CJoystickDialog::reject() {
  // The display stops before the base close runs.
  close_display();
  ToolWindow::reject();
}

}  // namespace tunewright
