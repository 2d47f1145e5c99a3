/*
 * Drives the options page. read_options fills options_ and unread_ from the controller, and
 * show_options puts them into the controls, showing each unread parameter as missing. Save is
 * refused while ungiven finds an unread parameter not yet given; otherwise take_options copies the
 * controls back, write_more_options writes them without what left_out names, and a flash store
 * behind the wait dialog follows. The id arrays run parallel to the option tables, so index i
 * links a control, its parameter number and its slot in options_. reserve_kind_ picks which
 * reserve edit Set writes.
 */
#include "tunewright/tuning/more_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QRegularExpressionValidator>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "tunewright/read_failures.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/captions.h"
#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/data_exchange.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"
#include "ui_more_page.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

constexpr const char* kMoreSection = "More";

// Controls of the options, in the order of kRadioOptions, the backlash of
// X..U, kCheckOptions and the handwheel ratios.
constexpr std::array<std::array<int, 2>, 3> kRadioIds{{{1014, 1015}, {1555, 1011}, {1012, 1013}}};
constexpr std::array<int, 4> kBacklashIds{1556, 1557, 1025, 1026};
constexpr std::array<int, 7> kCheckIds{1550, 1518, 1552, 1028, 1029, 1010, 1547};
// Edit i shows parameter kHandwheelRatio1 + i, so 1006, the third, is kHandwheelRatio1 + 2.
constexpr std::array<int, 3> kHandwheelIds{1545, 1004, 1006};
constexpr IntRange kSensitivityRange{-1, 100};
// The backlash parameter number of axes 0 to 3, in the order of kBacklashIds; show_options and
// ungiven use it to find whether that axis's backlash went unread.
constexpr std::array<int, 4> kBacklashParams{
    proto::axis_param(0, proto::axis_offset::kBacklash), proto::axis_param(1, proto::axis_offset::kBacklash),
    proto::axis_param(2, proto::axis_offset::kBacklash), proto::axis_param(3, proto::axis_offset::kBacklash)};

}  // namespace

CMorePage::CMorePage(QWidget* parent)
    : CGuidePage(to_display(lookup_text(kMoreSection, "title")), parent), ui_(std::make_unique<Ui::CMorePage>()) {
  ui_->setupUi(this);
  // Digits only, the empty text included, so the edit takes no sign or decimal point.
  ui_->sensitivityEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_->sensitivityEdit));
  connect(ui_->saveButton, &QPushButton::clicked, this, &CMorePage::on_save);
  connect(ui_->refreshButton, &QPushButton::clicked, this, &CMorePage::read_options);
  connect(ui_->reserveReadButton, &QPushButton::clicked, this, &CMorePage::on_reserve_read);
  connect(ui_->reserveSetButton, &QPushButton::clicked, this, &CMorePage::on_reserve_set);
  // A half-ticked box (not read) becomes an ordinary one once clicked.
  for (const int id : kCheckIds) {
    auto* box = control<QCheckBox>(this, id);
    // A box is tristate only while its option is unread; once a click leaves it out of the half
    // state, it stays two-state and cannot go back to "not read".
    connect(box, &QCheckBox::clicked, this, [box] {
      if (box->checkState() != Qt::PartiallyChecked) box->setTristate(false);
    });
  }
  // The filter sees focus leaving the two reserve edits, which sets reserve_kind_.
  ui_->reserveIntegerEdit->installEventFilter(this);
  ui_->reserveFloatEdit->installEventFilter(this);
  // A value put into an edit that never had the focus counts as well: the
  // edit changed last is the one Set writes.
  connect(ui_->reserveIntegerEdit, &QLineEdit::textChanged, this, [this] { reserve_kind_ = ReserveKind::integer; });
  connect(ui_->reserveFloatEdit, &QLineEdit::textChanged, this, [this] { reserve_kind_ = ReserveKind::real; });
}

CMorePage::~CMorePage() = default;

// Runs once, on the page's first showing; Set writes the integer edit until the user leaves or
// changes the float edit.
void CMorePage::OnInitDialog() {
  set_texts();
  reserve_kind_ = ReserveKind::integer;
  read_options();
}

void CMorePage::set_texts() {
  set_captions(this, kMoreSection,
               {{"IO Module", 1558},
                {"Common", 1575},
                {"Smooth Glass", 1576},
                {"Network", 1559},
                {"No order", 1577},
                {"Order", 1578},
                {"Backlash", 1560},
                {"Relative", 1579},
                {"Absolute", 1580},
                {"reserve param setting", 1520},
                {"reserve index", 1521},
                {"reverse integer", 1522},
                {"reverse float", 1523},
                {"setting", 1068},
                {"read", 1069},
                {"IJK inverse", 1581},
                {"Auto rebound", 1582},
                {"Double Y Scale", 1583},
                {"Speed ratio", 1584},
                {"F1 enable Joystick", 1585},
                {"Speed limit", 1586},
                {"Curbs rebound", 1587},
                {"VelunarPro setting", 1568},
                {"VelunarPro sensitive", 1565},
                {"Auto sleep", 1566},
                {"Custom code", 1567},
                {"Handwheel ratio", 1569},
                {"Save", 1544},
                {"Update", 1540},
                {"Backlash value", {1561, 1562, 1563, 1564}, "XYZU"}});
}

void CMorePage::read_options() {
  // Repeats the read for as long as something failed and the user answers yes to reading again;
  // the controls show each attempt's result before the question.
  while (true) {
    const OptionsRead read = read_more_options(*theApp.controller, options_);
    options_ = read.options;
    unread_ = read.failed;
    show_options();
    if (unread_.empty() || theApp.prompt->message(this, unread_question(unread_, to_utf8(title())),
                                                  PromptButtons::yes_no) != PromptAnswer::yes)
      return;
  }
}

void CMorePage::show_options() {
  const auto unread = [this](int number) { return unread_.contains(number); };
  // An unread parameter shows the missing marker instead of a value, so no stale number stands in
  // its edit.
  const auto show_edit = [&](QLineEdit* edit, int number, auto&& show) {
    if (unread(number))
      show_missing(edit);
    else
      show(edit);
  };
  // An unread radio option gets -1 in place of its value; ungiven then counts it as given only
  // once one of its two buttons is checked.
  for (std::size_t i = 0; i < kRadioIds.size(); ++i)
    show_radio({control<QAbstractButton>(this, kRadioIds[i][0]), control<QAbstractButton>(this, kRadioIds[i][1])},
               unread(kRadioOptions[i].number) ? -1 : options_.radios[i]);
  for (std::size_t i = 0; i < kBacklashIds.size(); ++i)
    show_edit(control<QLineEdit>(this, kBacklashIds[i]), kBacklashParams[i],
              [&](QLineEdit* edit) { show_general(edit, options_.backlash[i], 6); });
  for (std::size_t i = 0; i < kCheckIds.size(); ++i) {
    // Half-ticked: not read; a click gives the value.
    auto* box = control<QCheckBox>(this, kCheckIds[i]);
    // Only an unread option's box can be half-ticked; a read box stays two-state.
    box->setTristate(unread(kCheckOptions[i].number));
    if (unread(kCheckOptions[i].number))
      box->setCheckState(Qt::PartiallyChecked);
    else
      box->setChecked(options_.checks[i]);
  }
  for (std::size_t i = 0; i < kHandwheelIds.size(); ++i)
    show_edit(control<QLineEdit>(this, kHandwheelIds[i]), proto::param::kHandwheelRatio1 + static_cast<int>(i),
              [&](QLineEdit* edit) { show_int(edit, options_.handwheel_ratios[i]); });
  show_edit(ui_->sensitivityEdit, proto::param::kPressureSensitivity,
            [&](QLineEdit* edit) { show_int(edit, options_.sensitivity); });
  show_edit(ui_->lightSleepEdit, proto::param::kLightSleepTime,
            [&](QLineEdit* edit) { show_int(edit, options_.light_sleep); });
  show_edit(ui_->customerCodeEdit, proto::param::kCustomerCode,
            [&](QLineEdit* edit) { show_int(edit, options_.customer_code); });
}

UnreadParams CMorePage::ungiven() const {
  // True when the control of that parameter now holds a value: a checked radio, a box out of the
  // half state, or an edit no longer showing missing.
  const auto given = [this](int number) {
    for (std::size_t i = 0; i < kRadioOptions.size(); ++i)
      if (kRadioOptions[i].number == number)
        return control<QAbstractButton>(this, kRadioIds[i][0])->isChecked() ||
               control<QAbstractButton>(this, kRadioIds[i][1])->isChecked();
    for (std::size_t i = 0; i < kCheckOptions.size(); ++i)
      if (kCheckOptions[i].number == number)
        return control<QCheckBox>(this, kCheckIds[i])->checkState() != Qt::PartiallyChecked;
    for (std::size_t i = 0; i < kBacklashParams.size(); ++i)
      if (kBacklashParams[i] == number) return !shows_missing(control<QLineEdit>(this, kBacklashIds[i]));
    for (std::size_t i = 0; i < kHandwheelIds.size(); ++i)
      if (proto::param::kHandwheelRatio1 + static_cast<int>(i) == number)
        return !shows_missing(control<QLineEdit>(this, kHandwheelIds[i]));
    if (number == proto::param::kPressureSensitivity) return !shows_missing(ui_->sensitivityEdit);
    if (number == proto::param::kLightSleepTime) return !shows_missing(ui_->lightSleepEdit);
    // A number with no control here is never given, so it keeps Save refused until a read
    // succeeds.
    return false;
  };
  UnreadParams missing;
  for (const UnreadParam& read : unread_.list())
    if (read.number != proto::param::kCustomerCode && !given(read.number)) missing.add(read);
  return missing;
}

// Once read, the customer code is written back as read; unread, it is left out so nothing unknown
// reaches the controller.
std::vector<int> CMorePage::left_out() const {
  if (unread_.contains(proto::param::kCustomerCode)) return {proto::param::kCustomerCode};
  return {};
}

bool CMorePage::take_options() {
  // A value as read from the controller goes back as read and never blocks.
  DataExchange exchange(this, nullptr, ShownValues::pass);
  for (std::size_t i = 0; i < kRadioIds.size(); ++i)
    exchange.radio({control<QAbstractButton>(this, kRadioIds[i][0]), control<QAbstractButton>(this, kRadioIds[i][1])},
                   options_.radios[i]);
  for (std::size_t i = 0; i < kBacklashIds.size(); ++i)
    exchange.real(control<QLineEdit>(this, kBacklashIds[i]), options_.backlash[i]);
  for (std::size_t i = 0; i < kHandwheelIds.size(); ++i)
    exchange.integer(control<QLineEdit>(this, kHandwheelIds[i]), options_.handwheel_ratios[i]);
  exchange.integer(ui_->sensitivityEdit, options_.sensitivity, kSensitivityRange)
      .integer(ui_->lightSleepEdit, options_.light_sleep);
  // A failed commit stops before the boxes are taken, so a refused Save leaves options_.checks as
  // they were.
  if (!exchange.commit()) return false;
  for (std::size_t i = 0; i < kCheckIds.size(); ++i) {
    auto* box = control<QCheckBox>(this, kCheckIds[i]);
    // Only a full tick counts; a half-ticked box cannot reach here, since ungiven refuses Save for
    // it first.
    options_.checks[i] = box->checkState() == Qt::Checked;
  }
  return true;
}

void CMorePage::on_save() {
  // A value nobody read or typed is never written: nothing is, until it is
  // read again or given.
  if (const UnreadParams missing = ungiven(); !missing.empty()) {
    if (theApp.prompt->message(this, unwritten_question(missing, to_utf8(title())), PromptButtons::yes_no) ==
        PromptAnswer::yes)
      read_options();
    return;
  }
  if (!take_options()) return;
  // Writes every option but the numbers left_out gives; the outcome gathers each failure.
  WriteOutcome outcome = write_more_options(*theApp.controller, options_, left_out());
  // The flash store runs after the writes, and its result joins the same outcome, so one notice
  // reports both.
  outcome.flash_save(save_to_flash_with_wait_dialog(this));
  if (!outcome.ok()) theApp.prompt->message(this, write_failures_notice(outcome, to_utf8(title())));
}

void CMorePage::on_reserve_read() {
  // A number that does not parse comes back empty with a refusal text, and nothing is read or
  // written.
  const ReserveNumber number = reserve_number(to_utf8(ui_->reserveNumberEdit->text()));
  if (!number.number) {
    theApp.prompt->message(this, number.refusal);
    return;
  }
  const ReserveRead read = reserve_read(*theApp.controller, *number.number);
  // Filling both edits is no choice of the user's.
  const ReserveKind kind = reserve_kind_;
  if (read.integer_text) ui_->reserveIntegerEdit->setText(QString::fromStdString(*read.integer_text));
  if (read.real_text) ui_->reserveFloatEdit->setText(QString::fromStdString(*read.real_text));
  reserve_kind_ = kind;
  // A failure still shows whichever of the two texts did arrive.
  if (read.failure) theApp.prompt->message(this, *read.failure);
}

void CMorePage::on_reserve_set() {
  const ReserveNumber number = reserve_number(to_utf8(ui_->reserveNumberEdit->text()));
  if (!number.number) {
    theApp.prompt->message(this, number.refusal);
    return;
  }
  // The message always shows what reserve_set returns, whether it wrote or not.
  const QLineEdit* value = reserve_kind_ == ReserveKind::real ? ui_->reserveFloatEdit : ui_->reserveIntegerEdit;
  theApp.prompt->message(this, reserve_set(*theApp.controller, *number.number, reserve_kind_, to_utf8(value->text())));
}

bool CMorePage::eventFilter(QObject* watched, QEvent* event) {
  // Set writes the value of the edit the user left last (or changed last).
  if (event->type() == QEvent::FocusOut) {
    if (watched == ui_->reserveIntegerEdit) reserve_kind_ = ReserveKind::integer;
    if (watched == ui_->reserveFloatEdit) reserve_kind_ = ReserveKind::real;
  }
  // The event still goes on to the edit, so focus handling is unchanged.
  return CGuidePage::eventFilter(watched, event);
}

}  // namespace tunewright
