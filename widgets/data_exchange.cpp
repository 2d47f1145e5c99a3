/*
 * Moves text typed into line edits into members, writing members only if every field passes. Each
 * real, integer, real_whole or radio call either queues an assignment or records the first
 * failure. Once a failure is recorded, later calls do nothing. commit then either reports that
 * failure on its field and writes nothing, or runs every queued assignment. The show functions
 * record the text and value put into an edit, so that a field the engineer left untouched gives
 * back the exact value shown instead of its rounded text.
 */
#include "tunewright/widgets/data_exchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <cmath>
#include <limits>

#include "tunewright/number_text.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright {

namespace {

// The dialog framework's messages.
const char* const kNotAReal = "请输入一个数字。";
// Failure texts. In the range forms, %1 and %2 receive the bounds as formatted by fail_range.
const char* const kNotAnInteger = "请输入一个整数。";
const char* const kRealRange = "请输入一个 %1 至 %2 之间的数字。";
const char* const kIntegerRange = "请输入一个 %1 至 %2 之间的整数。";

// Significant digits used to format real bounds. kFloatDigits also tells take that the member is a
// float.
constexpr int kFloatDigits = 6;
constexpr int kDoubleDigits = 15;

// Dynamic properties of an edit: what show_value put there.
const char* const kShownText = "shownText";
// shownValue holds the exact value behind the shown text; shownMissing marks a field emptied on
// purpose by show_missing.
const char* const kShownValue = "shownValue";
const char* const kShownMissing = "shownMissing";

// A QTabWidget keeps its pages in an inner QStackedWidget, so this is true for tab pages as well
// as plain stacked pages.
bool is_tab_page(const QWidget* widget) {
  return qobject_cast<const QStackedWidget*>(widget->parentWidget()) != nullptr;
}

}  // namespace

// A null prompt falls back to the application's prompt.
DataExchange::DataExchange(QWidget* window, Prompt* prompt, ShownValues shown)
    : window_(window), prompt_(prompt != nullptr ? prompt : theApp.prompt), shown_(shown) {}

std::optional<double> DataExchange::take(QLineEdit* edit, Kind kind, const std::optional<RealRange>& range,
                                         int digits) {
  if (failed_edit_ != nullptr || edit == nullptr) return std::nullopt;
  // Nothing to take: the member keeps its value, and the window, which knows
  // the value is missing, writes none.
  if (shows_missing(edit)) return std::nullopt;
  // With ShownValues::pass, an unchanged field returns its shown value before any parsing, so
  // neither the parse nor the range is checked.
  if (shown_ == ShownValues::pass)
    if (const auto shown = untouched_value(edit)) return shown;
  const std::string text = to_utf8(edit->text().trimmed());

  std::optional<double> value;
  // Text that parses but lies outside 32 bits, such as "3000000000", fails as not an integer.
  if (kind == Kind::integer) {
    if (const auto parsed = parse_int(text); parsed && *parsed >= std::numeric_limits<std::int32_t>::min() &&
                                             *parsed <= std::numeric_limits<std::int32_t>::max())
      value = static_cast<double>(*parsed);
  } else {
    value = parse_double(text);
    // A float member cannot hold what does not fit a float.
    if (value && digits == kFloatDigits && !std::isfinite(static_cast<float>(*value))) value.reset();
  }
  // A field the engineer cannot see never blocks the commit: its bad text just leaves the member
  // as it was.
  if (!value) {
    if (seen(edit)) fail(edit, QString::fromUtf8(kind == Kind::integer ? kNotAnInteger : kNotAReal));
    return std::nullopt;
  }
  if (range && (*value < range->min || *value > range->max)) {
    if (seen(edit)) fail_range(edit, kind == Kind::integer, range->min, range->max, digits);
    return std::nullopt;
  }
  // The range is checked on the parsed text, but an unchanged field still yields the exact shown
  // value. For example, 0.1234567 shown as "0.123" gives back 0.1234567.
  if (const auto shown = untouched_value(edit)) return shown;
  return value;
}

bool DataExchange::seen(const QLineEdit* edit) const {
  // Without a window, every field counts as visible.
  if (window_ == nullptr) return true;
  // Hidden by the window, not merely on a tab page behind another.
  for (const QWidget* w = edit; w != nullptr && w != window_; w = w->parentWidget())
    if (w->isHidden() && !is_tab_page(w)) return false;
  return true;
}

void DataExchange::fail(QLineEdit* edit, const QString& text) {
  failed_edit_ = edit;
  failure_text_ = text;
}

// Bounds are formatted as integers or with the given significant digits. For example, RealRange{0,
// 2.5} shows "0" and "2.5".
void DataExchange::fail_range(QLineEdit* edit, bool integer, double min, double max, int digits) {
  const QString low =
      QString::fromStdString(integer ? format_int(static_cast<std::int64_t>(min)) : format_general(min, digits));
  const QString high =
      QString::fromStdString(integer ? format_int(static_cast<std::int64_t>(max)) : format_general(max, digits));
  fail(edit, QString::fromUtf8(integer ? kIntegerRange : kRealRange).arg(low, high));
}

// The queued assignment holds a reference, so the member must outlive commit.
DataExchange& DataExchange::real(QLineEdit* edit, float& value, std::optional<RealRange> range) {
  if (const auto taken = take(edit, Kind::real, range, kFloatDigits))
    assignments_.push_back([&value, v = static_cast<float>(*taken)] { value = v; });
  return *this;
}

DataExchange& DataExchange::real(QLineEdit* edit, double& value, std::optional<RealRange> range) {
  if (const auto taken = take(edit, Kind::real, range, kDoubleDigits))
    assignments_.push_back([&value, v = *taken] { value = v; });
  return *this;
}

DataExchange& DataExchange::integer(QLineEdit* edit, std::int32_t& value, std::optional<IntRange> range) {
  std::optional<RealRange> real_range;
  // Every 32-bit bound is exact as a double.
  if (range) real_range = RealRange{static_cast<double>(range->min), static_cast<double>(range->max)};
  if (const auto taken = take(edit, Kind::integer, real_range, 0))
    assignments_.push_back([&value, v = static_cast<std::int32_t>(*taken)] { value = v; });
  return *this;
}

// Only the whole part is range-checked. With {0,10}, "10.9" truncates to 10 and passes, while "11"
// fails and reports the integer range.
DataExchange& DataExchange::real_whole(QLineEdit* edit, float& value, IntRange whole_range) {
  const auto taken = take(edit, Kind::real, std::nullopt, kFloatDigits);
  if (!taken) return *this;
  const float v = static_cast<float>(*taken);
  const double whole = std::trunc(static_cast<double>(v));
  // An untouched field under ShownValues::pass skips the range check.
  const bool passes = shown_ == ShownValues::pass && untouched_value(edit);
  if (!passes && (whole < static_cast<double>(whole_range.min) || whole > static_cast<double>(whole_range.max))) {
    if (seen(edit))
      fail_range(edit, true, static_cast<double>(whole_range.min), static_cast<double>(whole_range.max), 0);
    return *this;
  }
  assignments_.push_back([&value, v] { value = v; });
  return *this;
}

// Gives the index of the last checked button, or -1 if none is checked. It never fails.
DataExchange& DataExchange::radio(std::initializer_list<QAbstractButton*> group, std::int32_t& value) {
  if (failed_edit_ != nullptr) return *this;
  std::int32_t index = -1;
  std::int32_t i = 0;
  for (const QAbstractButton* button : group) {
    if (button->isChecked()) index = i;
    ++i;
  }
  assignments_.push_back([&value, index] { value = index; });
  return *this;
}

// The failing field's tab comes to the front, so that the engineer sees the
// field that takes the focus.
void DataExchange::bring_tab_forward(QWidget* field) const {
  // Walks every level up to the window, so nested tabs all come forward. A tab page's QTabWidget
  // is the parent of its inner stack.
  for (QWidget* w = field; w != nullptr && w != window_; w = w->parentWidget()) {
    if (!is_tab_page(w)) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
      tabs->setCurrentWidget(w);
    else
      qobject_cast<QStackedWidget*>(w->parentWidget())->setCurrentWidget(w);
  }
}

bool DataExchange::commit() {
  if (failed_edit_ != nullptr) {
    bring_tab_forward(failed_edit_);
    prompt_->message(window_, Notice{to_utf8(failure_text_), "", NoticeIcon::exclamation});
    failed_edit_->setFocus(Qt::OtherFocusReason);
    failed_edit_->selectAll();
    return false;
  }
  // Assignments run in call order, so a member bound twice ends with the later value.
  for (const auto& assign : assignments_) assign();
  // After a failure, neither the failure nor the queue is cleared.
  assignments_.clear();
  return true;
}

void show_value(QLineEdit* edit, const QString& text, double value) {
  edit->setText(text);
  edit->setProperty(kShownText, text);
  edit->setProperty(kShownValue, value);
  edit->setProperty(kShownMissing, false);
}

// Without shownText, untouched_value returns nothing for this edit.
void show_missing(QLineEdit* edit) {
  edit->clear();
  edit->setProperty(kShownText, QVariant());
  edit->setProperty(kShownMissing, true);
}

bool shows_missing(const QLineEdit* edit) {
  // The field counts as missing only while it stays empty; spaces alone still count as empty.
  return edit->property(kShownMissing).toBool() && edit->text().trimmed().isEmpty();
}

void show_general(QLineEdit* edit, double value, int digits) {
  show_value(edit, QString::fromStdString(format_general(value, digits)), value);
}

void show_fixed(QLineEdit* edit, double value, int decimals) {
  show_value(edit, QString::fromStdString(format_fixed(value, decimals)), value);
}

void show_int(QLineEdit* edit, std::int64_t value) {
  show_value(edit, QString::fromStdString(format_int(value)), static_cast<double>(value));
}

std::optional<double> untouched_value(const QLineEdit* edit) {
  const QVariant text = edit->property(kShownText);
  // The comparison uses the untrimmed text, so an added space makes the field count as touched.
  if (!text.isValid() || text.toString() != edit->text()) return std::nullopt;
  return edit->property(kShownValue).toDouble();
}

// An index matching no button, such as -1, leaves every button unchecked.
void show_radio(std::initializer_list<QAbstractButton*> group, int index) {
  int i = 0;
  for (QAbstractButton* button : group) {
    // An exclusive group never lets its checked button go, so none could be
    // left checked.
    QButtonGroup* buttons = button->group();
    const bool group_exclusive = buttons != nullptr && buttons->exclusive();
    const bool auto_exclusive = button->autoExclusive();
    // Exclusivity is lifted for each button's change and then restored as it was.
    if (buttons != nullptr) buttons->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(i++ == index);
    button->setAutoExclusive(auto_exclusive);
    if (buttons != nullptr) buttons->setExclusive(group_exclusive);
  }
}

}  // namespace tunewright
