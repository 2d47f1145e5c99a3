/*
 * Drives the axis-parameter page: it loads one axis's setup into values_, shows it in edits,
 * radios, checks and lists, takes edited values back, and writes them through the Apply sequence.
 * kBindings pairs control ids with AxisSetup members, so show_values and take_values walk one list
 * in one order. Two 100 ms timers run: one polls status through a worker and hands the results to
 * show_poll, the other steps the auto-diagnosis, which reaches the page through
 * DiagnosisPageWindow. loaded_ records which values no read gave, and Apply stays disabled until a
 * load is complete.
 */
#include "tunewright/tuning/param_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextCursor>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/protocol/status_bits.h"
#include "tunewright/number_text.h"
#include "tunewright/param_access.h"
#include "tunewright/read_failures.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/apply_params.h"
#include "tunewright/widgets/captions.h"
#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/data_exchange.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/key_proof_dialog.h"
#include "tunewright/widgets/link_events.h"
#include "tunewright/widgets/off_thread_controller.h"
#include "tunewright/widgets/program_state.h"
#include "ui_param_page.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr std::chrono::milliseconds kParamTimerPeriod{100};
constexpr const char* kParamSection = "Setting guide step1";

std::string guide_text(std::string_view key) { return lookup_text(kParamSection, key); }
QString guide_display(std::string_view key) { return to_display(guide_text(key)); }
std::string program_name() { return to_utf8(QCoreApplication::applicationName()); }

// One value of the page's data exchange: an edit bound to a member with its
// range, or a pair of radio buttons bound to the index of the checked one.
using Member = std::variant<float AxisSetup::*, double AxisSetup::*, std::int32_t AxisSetup::*>;
// second_radio is 0 for an edit. A nonzero value marks a radio pair, whose checked button gives
// the member's index: 0 for id, 1 for second_radio. Radio members must be the int32 alternative,
// because std::get throws otherwise. A range of nullopt means the exchange checks no range.
struct Binding {
  int id;
  Member member;
  std::optional<RealRange> range;
  int second_radio = 0;
};

// In the order of the exchange: a failing value stops it there.
const Binding kBindings[] = {
    {2020, &AxisSetup::resolution, RealRange{1e-9, 1}},
    {2024, &AxisSetup::decel_distance, RealRange{0.0001, 10000}},
    {2025, &AxisSetup::mapping_factor, RealRange{0.0001, 10000}},
    {2026, &AxisSetup::diagnosis_speed, RealRange{0.0001, 10000}},
    {1036, &AxisSetup::loop_mode, std::nullopt, 1037},
    {2029, &AxisSetup::follow_error_limit, RealRange{0.1, 20000}},
    {1039, &AxisSetup::homing_direction, std::nullopt, 1040},
    {1038, &AxisSetup::command_format, std::nullopt, 1041},
    {2030, &AxisSetup::inposition_window, RealRange{0.0001, 2000}},
    {2033, &AxisSetup::touch_search_speed, RealRange{0.5, 50}},
    {2034, &AxisSetup::touch_comeback_speed, RealRange{0.5, 500}},
    {2036, &AxisSetup::joystick_comeback_distance, RealRange{0.1, 50}},
    {2035, &AxisSetup::joystick_comeback_speed, RealRange{0.5, 50000}},
    {2037, &AxisSetup::probe_push_depth, RealRange{0.05, 20000}},
    {2038, &AxisSetup::inposition_time, RealRange{0, 2}},
    {1006, &AxisSetup::u_unit, std::nullopt, 1007},
    {2021, &AxisSetup::u_steps, RealRange{1, 200000}},
    {2039, &AxisSetup::jog_acceleration, RealRange{9, 63}},
    {1008, &AxisSetup::homing_signal, std::nullopt, 1009},
    {2032, &AxisSetup::home_offset, RealRange{-999999, 999999}},
    {2023, &AxisSetup::acceleration_time, RealRange{0.0001, 10000}},
    {2022, &AxisSetup::max_speed, std::nullopt},
    {2040, &AxisSetup::joystick_acceleration, RealRange{9, 45}},
    {1012, &AxisSetup::feedback_display, std::nullopt, 1011},
};

// Merges lambdas into one visitor, so std::visit picks the body by the member pointer's type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::optional<IntRange> int_range(const std::optional<RealRange>& range) {
  if (!range) return std::nullopt;
  // The casts truncate toward zero, so a range of {0.5, 50} becomes {0, 50}.
  return IntRange{static_cast<std::int64_t>(range->min), static_cast<std::int64_t>(range->max)};
}

// Millimetres that still give int32 counts at this resolution.
RealRange count_range(float resolution) {
  // At a resolution of 0.0001 the range is about ±214748.36 mm. fabs keeps a negative resolution
  // from swapping min and max. A zero resolution gives a range that accepts only 0.
  const double r = std::fabs(static_cast<double>(resolution));
  return {std::numeric_limits<std::int32_t>::min() * r, std::numeric_limits<std::int32_t>::max() * r};
}

// The order of these lists is the index stored in driver_current and light_solution.
const char* const kDriverCurrents[] = {"0.08A", "0.15A", "0.30A", "0.45A", "0.75A", "1.15A"};
const char* const kLightSolutions[] = {"ZelLight_1_8", "ZelLight_5_8", "ZelLight_5_8_4", "ZelLight_3_8_Lift",
                                       "ZelLight_2_8"};

}  // namespace

// What the Apply sequence asks of the page.
class CParamPage::ApplyWindow : public ApplyPorts {
 public:
  explicit ApplyWindow(CParamPage* page) : page_(page) {}
  void show(const Notice& notice) override { theApp.prompt->message(page_, notice); }
  bool ask(const Notice& question) override {
    return theApp.prompt->message(page_, question, PromptButtons::yes_no) == PromptAnswer::yes;
  }
  FlashSaveResult store_to_flash() override { return save_to_flash_with_wait_dialog(page_); }

 private:
  CParamPage* page_;
};

// What the auto-diagnosis asks of the page.
class CParamPage::DiagnosisPageWindow : public DiagnosisWindow {
 public:
  explicit DiagnosisPageWindow(CParamPage* page) : page_(page) {}
  void apply_params() override { page_->apply_params(); }
  // values() hands over values_ as they are. take_values() first reads the controls and returns
  // nothing if any of them fails its check.
  AxisSetup values() override { return page_->values_; }
  std::optional<AxisSetup> take_values() override {
    if (!page_->take_values()) return std::nullopt;
    return page_->values_;
  }
  void show_values(const AxisSetup& values) override {
    page_->values_ = values;
    page_->show_values();
  }
  void set_edit_text(int id, const std::string& text) override { page_->edit(id)->setText(to_display(text)); }
  std::string edit_text(int id) override { return to_utf8(page_->edit(id)->text()); }
  void enable_edit(int id, bool enabled) override { page_->edit(id)->setEnabled(enabled); }
  void enable_run_controls(bool enabled) override {
    for (QWidget* c : std::initializer_list<QWidget*>{page_->ui_->applyButton, page_->ui_->axisCombo,
                                                      page_->ui_->diagnosisStartButton, page_->ui_->shortMoveSlider,
                                                      page_->ui_->openLoopRadio, page_->ui_->closeLoopRadio})
      c->setEnabled(enabled);
  }
  void show_log(const std::string& log) override {
    QPlainTextEdit* edit = page_->ui_->diagnosisLogEdit;
    edit->setPlainText(to_display(log));
    edit->moveCursor(QTextCursor::End);
  }
  void reload() override { page_->load_axis_params(); }
  bool soft_limit_extension() override { return page_->ui_->softLimitExtensionCheck->isChecked(); }
  // Repaints and the timers' ticks go on; clicks and keys wait for the step.
  void keep_alive() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

 private:
  CParamPage* page_;
};

CParamPage::CParamPage(QWidget* parent)
    : CGuidePage(guide_display("Setting guide step1 title"), parent),
      ui_(std::make_unique<Ui::CParamPage>()),
      diagnosis_window_(std::make_unique<DiagnosisPageWindow>(this)),
      diagnosis_prompt_(*theApp.prompt, this),
      diagnosis_(
          DiagnosisPorts{*theApp.controller, diagnosis_prompt_, *theApp.clock, *theApp.beeper, *diagnosis_window_}) {
  ui_->setupUi(this);
  // Digits only: no sign or decimal point can be typed.
  ui_->jogAccelerationEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_->jogAccelerationEdit));

  poll_timer_.setInterval(kParamTimerPeriod);
  diagnosis_timer_.setInterval(kParamTimerPeriod);
  // Both timers call OnTimer with an id, so one handler serves both.
  connect(&poll_timer_, &QTimer::timeout, this, [this] { OnTimer(IDT_POLL); });
  connect(&diagnosis_timer_, &QTimer::timeout, this, [this] { OnTimer(IDT_DIAGNOSIS); });
  // A poll stopped by the outage starts again, as in a page opened anew.
  // A load the outage left incomplete is read again: Apply needs it whole.
  connect(&link_events(), &LinkEvents::controller_back, this, [this] {
    if (std::exchange(poll_lost_link_, false)) poll_timer_.start();
    // Skipped before the first load, after a whole load, and while the diagnosis runs.
    if (loaded_once_ && !loaded_complete_ && !diagnosis_.running()) {
      load_axis_params();
      layout_for_axis(values_.loop_mode);
    }
  });

  connect(ui_->applyButton, &QPushButton::clicked, this, &CParamPage::apply_params);
  connect(ui_->diagnosisStartButton, &QPushButton::clicked, this, &CParamPage::on_start_diagnosis);
  connect(ui_->diagnosisStopButton, &QPushButton::clicked, this, &CParamPage::on_stop_diagnosis);
  // activated: a choice by mouse or by keyboard alike.
  connect(ui_->axisCombo, &QComboBox::activated, this, &CParamPage::select_axis);
  connect(ui_->lightSolutionCombo, &QComboBox::activated, this, &CParamPage::capture_light_solution);
  // A change in either list marks the page modified so Apply writes it. activated on the light
  // list also stores the chosen index in values_.
  connect(ui_->lightSolutionCombo, &QComboBox::currentIndexChanged, this, &CParamPage::set_modified);
  connect(ui_->driverCurrentCombo, &QComboBox::currentIndexChanged, this, &CParamPage::set_modified);
  connect(ui_->pulseUnitRadio, &QRadioButton::clicked, this, &CParamPage::select_u_unit_pulses);
  connect(ui_->stepUnitRadio, &QRadioButton::clicked, this, &CParamPage::select_u_unit_steps);
  connect(ui_->openLoopRadio, &QRadioButton::clicked, this, [this] { loop_mode_clicked(0); });
  connect(ui_->closeLoopRadio, &QRadioButton::clicked, this, [this] { loop_mode_clicked(1); });
  connect(ui_->directionPulseRadio, &QRadioButton::clicked, this,
          [this] { choice_clicked(values_.command_format, 0); });
  connect(ui_->twoPulseRadio, &QRadioButton::clicked, this, [this] { choice_clicked(values_.command_format, 1); });
  connect(ui_->homeIndexRadio, &QRadioButton::clicked, this, [this] { choice_clicked(values_.homing_signal, 0); });
  connect(ui_->homeLimitRadio, &QRadioButton::clicked, this, [this] { choice_clicked(values_.homing_signal, 1); });
  // Unlike the other radios, a homing-direction click also takes every value into values_ at once.
  for (auto [radio, index] : {std::pair{ui_->homeNegativeRadio, 0}, std::pair{ui_->homePositiveRadio, 1}}) {
    connect(radio, &QRadioButton::clicked, this, [this, index] {
      choice_clicked(values_.homing_direction, index);
      take_values();
    });
  }
  connect(ui_->limitMaskCheck, &QCheckBox::clicked, this, &CParamPage::toggle_limit_mask);
  connect(ui_->motorDirectionCheck, &QCheckBox::clicked, this, &CParamPage::set_u_motor_direction);
  connect(ui_->realtimeClosedLoopCheck, &QCheckBox::clicked, this, &CParamPage::set_modified);
  connect(ui_->traceLogCheck, &QCheckBox::clicked, this, &CParamPage::set_modified);
  connect(ui_->shortMoveSlider, &QSlider::valueChanged, this, [this](int position) {
    set_modified();
    show_short_move_caption(position);
  });
  // Every edit with an id from 2020 to 2041 marks the page modified when its text changes. Ids
  // with no edit are skipped.
  for (int id = 2020; id <= 2041; ++id)
    if (QLineEdit* field = control<QLineEdit>(this, id))
      connect(field, &QLineEdit::textChanged, this, &CParamPage::set_modified);
  // Sets Apply from loaded_complete_ as it stands before any load.
  update_apply_button();
}

CParamPage::~CParamPage() {
  // The timers stop first, so no tick steps the diagnosis or starts a poll while the page is torn
  // down.
  poll_timer_.stop();
  diagnosis_timer_.stop();
  if (diagnosis_.running()) {
    // The page goes (the sheet closed, or destroyed for a firmware update)
    // while the diagnosis moves an axis: nothing else would stop it.
    Controller& controller = *theApp.controller;
    for (int axis = 0; axis < proto::kAxisCount; ++axis) controller.stop(axis, proto::stop_mode::kImmediately);
    controller.jog_stop();
  }
}

bool CParamPage::ready_to_close() {
  // Returns true when no diagnosis step is running. Otherwise it refuses and sets
  // close_after_step_, and a later diagnosis tick closes the window once the step has returned.
  if (!diagnosis_.stepping()) return true;
  // The page cannot go under the step: the step sees the run abandoned as
  // soon as its poll's events have run, and returns.
  diagnosis_.abandon();
  close_after_step_ = true;
  return false;
}

// Stops both timers and abandons any run. Unlike ready_to_close, it does not wait for a step to
// return.
void CParamPage::sheet_closing() {
  poll_timer_.stop();
  diagnosis_timer_.stop();
  diagnosis_.abandon();
}

QLineEdit* CParamPage::edit(int id) const { return control<QLineEdit>(this, id); }

bool CParamPage::timer_running(int id) const {
  // Any other id reports false.
  return id == IDT_POLL ? poll_timer_.isActive() : id == IDT_DIAGNOSIS && diagnosis_timer_.isActive();
}

// Fills the controls before talking to the controller. If the first status read fails, it reports
// the error and returns with no load: Apply stays disabled and neither timer runs.
void CParamPage::OnInitDialog() {
  show_values();
  set_page_texts();
  fill_page_lists();
  // Filling the edits and lists fires set_modified, so the flag is reset afterwards.
  modified_ = false;
  int flags = 0;
  if (theApp.controller->get_motion_status(&flags) != 0) {
    theApp.prompt->message(this, {lookup_text("Start Page", "Communication error"), program_name()});
    return;
  }
  load_axis_params();
  layout_for_axis(values_.loop_mode);
  poll_timer_.start();
  diagnosis_timer_.start();
}

void CParamPage::set_page_texts() {
  set_captions(this, kParamSection,
               {{"Select current axis", 1446},
                {"Scale count", 1429},
                {"Command count", 1107},
                {"Axis param", 1447},
                {"Resolution", 1093},
                {"U steps", 1433},
                {"Unit_ShiftHolds", 1007},
                {"Unit_Pulse", 1006},
                {"Fact max speed", 1094},
                {"Acc time", 1044},
                {"Dec distance", 1045},
                {"Mapping scale", 1048},
                {"Diagnosis speed", 1095},
                {"Positive software limit", 1097},
                {"Negative software limit", 1098},
                {"Follow err limit", 1131},
                {"Inposition window", 1132},
                {"Short distance move Acceleration", 1336},
                {"Gentle", 1404},
                {"Rapidly", 1405},
                {"Inposition mode", 1415},
                {"Open loop", 1036},
                {"Close loop", 1037},
                {"Homing setting", 1466},
                {"Home speed", 1431},
                {"Home mode negative", 1039},
                {"Home mode positive", 1040},
                {"Zoom dir invert", 1419},
                {"Scale/Encoder Feedback", 1570},
                {"Have Scale/Encoder Feedback", 1011},
                {"No Scale/Encoder Feedback", 1012},
                {"Param apply", 1345},
                {"Diagnosis start", 1033},
                {"Diagnosis stop", 1034},
                {"Global param", 1448},
                {"Ring light solution", 1099},
                {"Auto touch search speed", 1136},
                {"Auto touch comeback speed", 1133},
                {"Joystick touch comeback speed", 1134},
                {"Joystick touch comeback distance", 1135},
                {"Probe push depth", 1137},
                {"Inposition complete time", 1138},
                {"Real time colse loop", 1420},
                {"Log enable", 1427},
                {"Stepping driver current", 1105},
                {"Disable Zoom limiter", 1428},
                {"homed_Z", 1008},
                {"homed_limit", 1009},
                {"Jog_acc", 1490},
                {"Joystick_acc", 1571},
                {"Home offset", 1513},
                {"Home preset pos", 1573},
                {"Quenlo", 1528}});
}

void CParamPage::fill_page_lists() {
  ui_->softLimitExtensionCheck->setChecked(true);
  diagnosis_.halt();
  // limit_polarity starts at 3 until toggle_limit_mask changes it. values_.axis follows the axis
  // list's first entry, X.
  values_.limit_polarity = 3;
  {
    const QSignalBlocker quiet(ui_->axisCombo);
    ui_->axisCombo->clear();
    ui_->axisCombo->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"), QStringLiteral("U")});
    ui_->axisCombo->setCurrentIndex(0);
  }
  values_.axis = kAxisX;
  ui_->lightSolutionCombo->clear();
  for (const char* key : kLightSolutions) ui_->lightSolutionCombo->addItem(guide_display(key));
  ui_->lightSolutionCombo->setCurrentIndex(0);
  ui_->driverCurrentCombo->clear();
  for (const char* current : kDriverCurrents) ui_->driverCurrentCombo->addItem(QString::fromLatin1(current));
  ui_->driverCurrentCombo->setCurrentIndex(0);
  // The slider's blocker lasts to the end of the function. Setting the range and value therefore
  // neither marks the page modified nor changes the caption.
  const QSignalBlocker quiet(ui_->shortMoveSlider);
  ui_->shortMoveSlider->setRange(1, 100);
  ui_->shortMoveSlider->setValue(1);
}

// Writes values_ into every bound control in kBindings order, choosing by member type: floats with
// precision 6, doubles with 15, and int32 values as integers.
void CParamPage::show_values() {
  for (const Binding& b : kBindings) {
    // A value no read gave shows as none: an empty edit, no radio ticked.
    const bool missing = std::visit([this](auto m) { return loaded_.is_missing(m); }, b.member);
    if (b.second_radio != 0) {
      show_radio({control<QAbstractButton>(this, b.id), control<QAbstractButton>(this, b.second_radio)},
                 missing ? -1 : values_.*std::get<std::int32_t AxisSetup::*>(b.member));
      continue;
    }
    QLineEdit* field = edit(b.id);
    if (missing) {
      show_missing(field);
      continue;
    }
    std::visit(Overloaded{[&](float AxisSetup::*m) { show_general(field, values_.*m, 6); },
                          [&](double AxisSetup::*m) { show_general(field, values_.*m, 15); },
                          [&](std::int32_t AxisSetup::*m) { show_int(field, values_.*m); }},
               b.member);
  }
}

// Reads every binding back into values_ in table order and commits. The list and check-box values
// are copied only after a successful commit, so a failed exchange leaves those four as they were.
bool CParamPage::take_values() {
  DataExchange exchange(this);
  for (const Binding& b : kBindings) {
    if (b.second_radio != 0) {
      exchange.radio({control<QAbstractButton>(this, b.id), control<QAbstractButton>(this, b.second_radio)},
                     values_.*std::get<std::int32_t AxisSetup::*>(b.member));
      continue;
    }
    QLineEdit* field = edit(b.id);
    std::visit(Overloaded{[&](float AxisSetup::*m) { exchange.real(field, values_.*m, b.range); },
                          [&](double AxisSetup::*m) { exchange.real(field, values_.*m, b.range); },
                          [&](std::int32_t AxisSetup::*m) { exchange.integer(field, values_.*m, int_range(b.range)); }},
               b.member);
  }
  if (!exchange.commit()) return false;
  values_.driver_current = ui_->driverCurrentCombo->currentIndex();
  values_.u_motor_direction = ui_->motorDirectionCheck->isChecked();
  values_.realtime_closed_loop = ui_->realtimeClosedLoopCheck->isChecked();
  values_.trace_log = ui_->traceLogCheck->isChecked();
  return true;
}

bool CParamPage::take_count_values() {
  // What the controller keeps in counts must be a number whose count fits.
  const RealRange counts = count_range(values_.resolution);
  // The home offset keeps its ±999999 limit unless the count range is narrower. At a resolution of
  // 0.0001 the count range is about ±214748.36, so that narrower range applies.
  const RealRange offset{std::max(-999999.0, counts.min), std::min(999999.0, counts.max)};
  DataExchange exchange(this);
  exchange.real(ui_->positiveSoftLimitEdit, values_.positive_soft_limit, counts)
      .real(ui_->negativeSoftLimitEdit, values_.negative_soft_limit, counts)
      .real(ui_->homeOffsetEdit, values_.home_offset, offset)
      .real(ui_->homePresetEdit, values_.home_preset, counts);
  return exchange.commit();
}

// Reads the selected axis's setup into loaded_: the values, which members no read gave, and
// whether the load was complete. values_ is replaced by the loaded values, so edits not yet
// applied are lost.
void CParamPage::load_axis_params() {
  const bool linear = values_.axis != kAxisU;
  // Only a linear axis's unit label is set here. Each U branch below sets its own.
  if (linear) ui_->maxSpeedUnit->setText(QStringLiteral("mm/s"));
  loaded_ = load_axis_setup(*theApp.controller, values_);
  loaded_once_ = true;
  values_ = loaded_.values;
  loaded_complete_ = loaded_.complete;
  const auto missing = [this](AxisMember member) { return loaded_.is_missing(member); };
  const auto show_fixed_value = [&](QLineEdit* field, float AxisSetup::*member, int decimals) {
    if (missing(member))
      show_missing(field);
    else
      show_fixed(field, values_.*member, decimals);
  };
  const auto show_check = [&](QCheckBox* box, bool AxisSetup::*member) {
    // Half-ticked: not read.
    box->setTristate(missing(member));
    if (missing(member))
      box->setCheckState(Qt::PartiallyChecked);
    else
      box->setChecked(values_.*member);
  };

  // -1 leaves a list with no selection when its value was not read.
  ui_->lightSolutionCombo->setCurrentIndex(missing(&AxisSetup::light_solution) ? -1 : values_.light_solution);
  ui_->driverCurrentCombo->setCurrentIndex(missing(&AxisSetup::driver_current) ? -1 : values_.driver_current);
  show_check(ui_->realtimeClosedLoopCheck, &AxisSetup::realtime_closed_loop);
  show_check(ui_->traceLogCheck, &AxisSetup::trace_log);
  if (!linear) show_check(ui_->motorDirectionCheck, &AxisSetup::u_motor_direction);
  show_values();

  // A linear axis rewrites some edits that show_values just filled, now with fixed decimal counts,
  // for example 9 decimals for resolution.
  if (linear) {
    show_fixed_value(ui_->resolutionEdit, &AxisSetup::resolution, 9);
    show_fixed_value(ui_->accelerationTimeEdit, &AxisSetup::acceleration_time, 2);
    show_fixed_value(ui_->decelDistanceEdit, &AxisSetup::decel_distance, 2);
    show_fixed_value(ui_->mappingEdit, &AxisSetup::mapping_factor, 6);
    show_fixed_value(ui_->positiveSoftLimitEdit, &AxisSetup::positive_soft_limit, 2);
    show_fixed_value(ui_->negativeSoftLimitEdit, &AxisSetup::negative_soft_limit, 2);
    show_fixed_value(ui_->inpositionWindowEdit, &AxisSetup::inposition_window, 4);
    show_fixed_value(ui_->homingSpeedEdit, &AxisSetup::homing_speed, 2);
    show_fixed_value(ui_->homeOffsetEdit, &AxisSetup::home_offset, 6);
    show_fixed_value(ui_->homePresetEdit, &AxisSetup::home_preset, 6);
    {
      const QSignalBlocker quiet(ui_->shortMoveSlider);
      // Blocked so the load does not mark the page modified. The caption is set directly below
      // instead.
      ui_->shortMoveSlider->setValue(values_.short_move_acceleration);
    }
    show_short_move_caption(values_.short_move_acceleration);
    // When the controller refused the loop mode, the title shows the refused value instead of the
    // stored one, and the user is told below.
    const std::int32_t loop_mode = loaded_.refused_loop_mode.value_or(values_.loop_mode);
    ui_->loopModeBox->setTitle(guide_display("Inposition mode") + (missing(&AxisSetup::loop_mode)
                                                                       ? QStringLiteral(":")
                                                                       : QStringLiteral(":%1").arg(loop_mode)));
    if (loaded_.refused_loop_mode)
      theApp.prompt->message(this, {guide_text("Diagnosis inposition mode err"), guide_text("Annotate")});
  } else if (values_.u_unit == kUnitPulses) {
    ui_->maxSpeedUnit->setText(guide_display("Unit_Pulse_Per_second"));
    // Whole pulses, rounded; the value behind them stays as read.
    for (const auto& [field, member] : {std::pair{ui_->maxSpeedEdit, &AxisSetup::max_speed},
                                        std::pair{ui_->homingSpeedEdit, &AxisSetup::homing_speed}}) {
      if (missing(member))
        show_missing(field);
      else
        show_value(field, QString::number(static_cast<std::int64_t>(values_.*member + 0.5f)), values_.*member);
    }
    // In pulses, the mapping field shows 1.
    show_general(ui_->mappingEdit, 1.0);
  } else {
    ui_->maxSpeedUnit->setText(guide_display("Unit_ShiftHolds_Per_second"));
    show_fixed_value(ui_->homingSpeedEdit, &AxisSetup::homing_speed, 4);
    show_fixed_value(ui_->mappingEdit, &AxisSetup::mapping_factor, 3);
  }
  show_fixed_value(ui_->probePushDepthEdit, &AxisSetup::probe_push_depth, 3);
  // Showing the values fired set_modified. Clearing the flag makes a fresh load count as
  // unmodified, and Apply is enabled only if the load was complete.
  modified_ = false;
  update_apply_button();
}

void CParamPage::show_short_move_caption(int value) {
  ui_->shortMoveBox->setTitle(guide_display("Short distance move Acceleration") + QString::number(value));
}

// Hides every axis-dependent control, so layout_for_axis can then show just the set for the axis.
void CParamPage::hide_axis_controls() {
  set_controls_visible(
      this, {1093, 2020, 1422, 1428, 1419, 1107, 1349, 1383, 1433, 2021, 1006, 1007, 2028, 1415, 1037, 1036, 1430,
             1429, 1348, 1045, 2024, 1423, 1097, 1425, 1098, 1426, 2027, 2029, 1371, 2030, 1373, 1131, 1132, 1336,
             1346, 1404, 1405, 1039, 1040, 1008, 1009, 1095, 2026, 1424, 1048, 2025, 1416, 1038, 1041},
      false);
}

// U shows its unit radios, its mapping field, its resolution row relabelled as unit select, and
// its homing direction. It adds the steps field only in the steps unit. Linear axes show the full
// set.
void CParamPage::layout_for_axis(int loop_mode) {
  hide_axis_controls();
  if (values_.axis == kAxisU) {
    set_controls_visible(this, {1006, 1007, 1048, 2025, 1093, 1039, 1040}, true);
    ui_->resolutionLabel->setText(guide_display("U unit select"));
    if (values_.u_unit == kUnitSteps) set_controls_visible(this, {1433, 2021}, true);
    ui_->motorDirectionCheck->setVisible(true);
    return;
  }
  ui_->resolutionLabel->setText(guide_display("Resolution"));
  set_controls_visible(this, {1429, 1348, 1430, 1107, 1349, 1093, 2020, 1422, 1045, 2024, 1423, 1048, 2025,
                              1095, 2026, 1424, 1097, 1425, 1098, 1426, 2027, 2028, 1037, 1036, 1415, 1336,
                              1346, 1404, 1405, 1466, 1431, 2031, 1432, 1039, 1040, 1008, 1009},
                       true);
  // Following-error and in-position controls appear only in loop modes 1 and 2.
  if (loop_mode == 1 || loop_mode == 2) set_controls_visible(this, {1131, 2029, 1371, 1132, 2030, 1373}, true);
  ui_->diagnosisStartButton->setEnabled(true);
  // The pulses unit of U locks the mapping factor; a linear axis has its own.
  ui_->mappingEdit->setEnabled(true);
}

void CParamPage::select_axis() {
  // The list index is the axis, 0 to 3 for X, Y, Z and U. Home offset, home preset and feedback
  // controls are shown only for X, Y and Z.
  values_.axis = ui_->axisCombo->currentIndex();
  const bool u = values_.axis == kAxisU;
  set_controls_visible(this, {1513, 2032, 1514, 1573, 2041, 1574, 1570, 1012, 1011}, !u);
  load_axis_params();
  // The unit of the axis just read, not of the one shown before.
  ui_->homingSpeedUnit->setText(!u                              ? QStringLiteral("mm/s")
                                : values_.u_unit == kUnitPulses ? guide_display("Unit_Pulse_Per_second")
                                                                : guide_display("Unit_ShiftHolds_Per_second"));
  // Laid out after the load, using the loop mode just read.
  layout_for_axis(values_.loop_mode);
}

void CParamPage::select_u_unit_pulses() { select_u_unit(kUnitPulses); }

void CParamPage::select_u_unit_steps() { select_u_unit(kUnitSteps); }

void CParamPage::select_u_unit(std::int32_t unit) {
  // Written at once, without authentication or a store.
  values_.u_unit = unit;
  write_param_i32(*theApp.controller, proto::param::kUAxisUnits, unit);
  // Reloaded right after the write, so the page shows the values under the new unit. Edits not yet
  // applied are lost.
  load_axis_params();
  const bool steps = unit == kUnitSteps;
  ui_->mappingEdit->setEnabled(steps);
  ui_->maxSpeedUnit->setText(guide_display(steps ? "Unit_ShiftHolds_Per_second" : "Unit_Pulse_Per_second"));
  set_controls_visible(this, {1433, 2021}, steps);
  ui_->homingSpeedUnit->setText(guide_display(steps ? "Unit_ShiftHolds_Per_second" : "Unit_Pulse_Per_second"));
}

// Uses the status word from the last poll, and a positive limit wins over a negative one. With
// neither limit active, the box is unticked and nothing is written. Otherwise the polarity bit for
// that limit is toggled and written at once.
void CParamPage::toggle_limit_mask() {
  set_modified();
  const int status = axis_status_[static_cast<std::size_t>(values_.axis)];
  std::int32_t bit = 0;
  if ((status & proto::axis_status::kPositiveLimit) != 0)
    bit = proto::limit_polarity::kPositive;
  else if ((status & proto::axis_status::kNegativeLimit) != 0)
    bit = proto::limit_polarity::kNegative;
  if (bit == 0) {
    ui_->limitMaskCheck->setChecked(false);
    return;
  }
  std::int32_t& polarity = values_.limit_polarity;
  polarity = toggled_limit_polarity(polarity, bit);
  write_param_i32(*theApp.controller, proto::axis_param(values_.axis, proto::axis_offset::kLimitPolarity), polarity);
}

void CParamPage::set_u_motor_direction() {
  set_modified();
  // Written at once: ticked sends 1, unticked sends -1.
  write_param_i32(*theApp.controller, proto::axis_param(values_.axis, proto::axis_offset::kMotorDirection),
                  ui_->motorDirectionCheck->isChecked() ? 1 : -1);
}

void CParamPage::capture_light_solution() { values_.light_solution = ui_->lightSolutionCombo->currentIndex(); }

void CParamPage::choice_clicked(std::int32_t stored, int index) {
  // The click itself does not change the stored value: that happens when the
  // values are next taken.
  if (stored != index) set_modified();
}

void CParamPage::loop_mode_clicked(int index) {
  choice_clicked(values_.loop_mode, index);
  // Following-error and in-position controls show only for closed loop, index 1.
  set_controls_visible(this, {1131, 2029, 1371, 1132, 2030, 1373}, index == 1);
}

void CParamPage::update_apply_button() {
  ui_->applyButton->setEnabled(loaded_complete_);
  // A disabled Apply says why: the values it would write were not all read.
  QString why;
  if (!loaded_complete_) {
    std::string lines = failed_read_lines(loaded_.failed);
    // A failed in-position precision read adds a line with its return code after the other
    // failures. The line is separated by CRLF when other failures are listed.
    if (loaded_.precision_result != 0)
      lines = join(lines, lines.empty() ? "" : "\r\n",
                   "movaris_get_inposition_precision (rtn=", format_int(loaded_.precision_result), ")");
    why = to_display(fill_in(guide_text("Apply not loaded"), {lines}));
  }
  // An empty tip clears the reason once a load is complete.
  ui_->applyButton->setToolTip(why);
}

void CParamPage::apply_params() {
  // Nothing happens unless something was edited since the last load and that load was whole.
  // Linear axes also check the soft limits, home offset and home preset against the count range.
  if (!modified_ || !loaded_complete_) return;
  if (!take_values()) return;
  if (values_.axis != kAxisU && !take_count_values()) return;
  // An untouched homing-speed edit gives back the value behind it as read, so rounded pulse text
  // is not written back. Typed text is parsed by its leading number.
  values_.homing_speed = static_cast<float>(
      untouched_value(ui_->homingSpeedEdit).value_or(leading_double(to_utf8(ui_->homingSpeedEdit->text()))));

  const ApplyInput input{values_, &loaded_, g_login_password, theApp.settings().access_code, program_name()};
  ApplyWindow window(this);
  // The writes wait off the page's thread; the status poll waits for them,
  // so that only Apply's frames go out meanwhile.
  const bool polling = poll_timer_.isActive();
  poll_timer_.stop();
  OffThreadController controller(*theApp.controller);
  const ApplyOutcome outcome = tunewright::apply_params(controller, input, window);
  // Restarted only if the poll was running before and no poll result has marked the link lost; in
  // that case controller_back restarts it.
  if (polling && !poll_lost_link_) poll_timer_.start();
  // Not saved (told by the sequence): the edits and the modified flag stay,
  // so that Apply can run again once the controller answers.
  if (outcome.end != ApplyEnd::applied) return;
  if (outcome.feedback_display) values_.feedback_display = *outcome.feedback_display;
  modified_ = false;
  g_demo_refresh_pending = 1;
  // After a successful Apply the page reloads, so it shows what the controller now holds.
  load_axis_params();
}

void CParamPage::OnTimer(int id) {
  if (id == IDT_DIAGNOSIS) {
    // A step runs only in loop modes below 2. The axis index picks the XYZ or the U stepper.
    if (values_.loop_mode < 2) {
      const DiagnosisStep step = values_.axis < kAxisU ? diagnosis_step_xyz() : diagnosis_step_u();
      if (step.settings_changed) g_demo_refresh_pending = 1;
    }
    // count_tick runs on every diagnosis tick, whatever the loop mode.
    diagnosis_.count_tick();
    // The outermost tick, once the step that refused the close has returned.
    if (close_after_step_ && !diagnosis_.stepping()) {
      close_after_step_ = false;
      window()->close();
    }
    return;
  }
  if (id != IDT_POLL) return;
  // The reads wait for the controller: they run on the poll worker, and the
  // page shows them when they are back (a tick is skipped while one is out).
  poll_worker_.run([controller = theApp.controller, axis = values_.axis, loop_mode = values_.loop_mode, this] {
    const AxisPollView view = poll_axis(*controller, axis, loop_mode);
    return PollWorker::Apply([this, view] { show_poll(view); });
  });
}

// A lost link halts the diagnosis and stops the poll, and poll_lost_link_ lets controller_back
// restart it. Each field is updated only when the poll got its value.
void CParamPage::show_poll(const AxisPollView& view) {
  axis_status_ = view.axis_status;
  if (view.link_lost) {
    diagnosis_.halt();
    poll_timer_.stop();
    poll_lost_link_ = true;
  }
  if (view.last_error) g_last_error = *view.last_error;
  if (view.scale_position) show_fixed(ui_->scaleCountEdit, *view.scale_position, 6);
  if (view.command_count) show_int(ui_->commandCountEdit, *view.command_count);
  // An active limit unticks the mask box.
  if (view.limit_active && ui_->limitMaskCheck->isChecked()) ui_->limitMaskCheck->setChecked(false);
}

DiagnosisStep CParamPage::diagnosis_step_xyz() { return xyz_diagnosis_.step(); }

DiagnosisStep CParamPage::diagnosis_step_u() { return u_diagnosis_.step(); }

void CParamPage::on_start_diagnosis() {
  // The run gets the password, access code, firmware version and program name as they are when
  // Start is clicked.
  diagnosis_.set_context({g_login_password, theApp.settings().access_code, g_firmware_version, program_name()});
  diagnosis_.on_start_diagnosis();
}

void CParamPage::on_stop_diagnosis() { diagnosis_.on_stop_diagnosis(); }

void CParamPage::keyPressEvent(QKeyEvent* event) {
  // Keys for which keep_open_on_dialog_key returns true never reach the base class's handler.
  if (!keep_open_on_dialog_key(event)) CGuidePage::keyPressEvent(event);
}

}  // namespace tunewright
