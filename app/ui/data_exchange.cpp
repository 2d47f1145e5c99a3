/*
 * Turns line-edit text into numbers for a dialog in two phases. Each real, integer or real_whole
 * call parses and range-checks one edit and, on success, queues an assignment to the bound
 * variable. commit then either runs all queued assignments or, when a check failed, shows that
 * failure's message, focuses and selects the edit, and assigns nothing. After the first recorded
 * failure, later calls skip their edits, so only that one is reported. An edit not visible to the
 * window fails silently: its value is dropped without stopping commit.
 */
#include "tunewright/ui/data_exchange.h"

#include <QLineEdit>
#include <cmath>
#include <limits>

#include "tunewright/number_text.h"
#include "tunewright/ui/app.h"
#include "tunewright/ui/display_text.h"

namespace tunewright {

namespace {

// The dialog framework's messages.
const char* const kNotAReal = "请输入一个数字。";
const char* const kNotAnInteger = "请输入一个整数。";
const char* const kRealRange = "请输入一个 %1 至 %2 之间的数字。";
const char* const kIntegerRange = "请输入一个 %1 至 %2 之间的整数。";

// These digit counts format the range bounds in messages, and a count of 6 also marks a float
// target inside take.
constexpr int kFloatDigits = 6;
constexpr int kDoubleDigits = 15;

}  // namespace

// A null prompt falls back to the application's prompt.
DataExchange::DataExchange(QWidget* window, Prompt* prompt)
    : window_(window), prompt_(prompt != nullptr ? prompt : theApp.prompt) {}

std::optional<double> DataExchange::take(QLineEdit* edit, Kind kind, const std::optional<RealRange>& range,
                                         int digits) {
  // Once a failure is recorded, later edits are neither parsed nor queued.
  if (failed_edit_ != nullptr || edit == nullptr) return std::nullopt;
  const std::string text = to_utf8(edit->text().trimmed());

  std::optional<double> value;
  if (kind == Kind::integer) {
    // Integers are parsed wide and kept only inside the int32 range, so 3000000000 is rejected as
    // not an integer instead of wrapping.
    if (const auto parsed = parse_int(text); parsed && *parsed >= std::numeric_limits<std::int32_t>::min() &&
                                             *parsed <= std::numeric_limits<std::int32_t>::max())
      value = static_cast<double>(*parsed);
  } else {
    value = parse_double(text);
    // A float member cannot hold what does not fit a float.
    if (value && digits == kFloatDigits && !std::isfinite(static_cast<float>(*value))) value.reset();
  }
  // Text that does not parse gets the integer or the real message, chosen by kind.
  if (!value) {
    if (seen(edit)) fail(edit, QString::fromUtf8(kind == Kind::integer ? kNotAnInteger : kNotAReal));
    return std::nullopt;
  }
  // Both bounds are inclusive.
  if (range && (*value < range->min || *value > range->max)) {
    if (seen(edit)) fail_range(edit, kind == Kind::integer, range->min, range->max, digits);
    return std::nullopt;
  }
  return value;
}

// Without a window every edit counts as seen; otherwise an edit hidden relative to the window
// records no failure.
bool DataExchange::seen(const QLineEdit* edit) const { return window_ == nullptr || edit->isVisibleTo(window_); }

void DataExchange::fail(QLineEdit* edit, const QString& text) {
  failed_edit_ = edit;
  failure_text_ = text;
}

void DataExchange::fail_range(QLineEdit* edit, bool integer, double min, double max, int digits) {
  // Integer bounds print as whole numbers and real bounds in general format with the member's
  // digits; they fill %1 and %2 of the message.
  const QString low =
      QString::fromStdString(integer ? format_int(static_cast<std::int64_t>(min)) : format_general(min, digits));
  const QString high =
      QString::fromStdString(integer ? format_int(static_cast<std::int64_t>(max)) : format_general(max, digits));
  fail(edit, QString::fromUtf8(integer ? kIntegerRange : kRealRange).arg(low, high));
}

DataExchange& DataExchange::real(QLineEdit* edit, float& value, std::optional<RealRange> range) {
  // The converted value is captured by copy, but value is captured by reference and must still
  // exist when commit runs.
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
  // The int32 bounds convert exactly to double, so take checks them with the same comparison as
  // reals.
  if (range) real_range = RealRange{static_cast<double>(range->min), static_cast<double>(range->max)};
  if (const auto taken = take(edit, Kind::integer, real_range, 0))
    assignments_.push_back([&value, v = static_cast<std::int32_t>(*taken)] { value = v; });
  return *this;
}

// Accepts any real but checks only its whole part. The value is narrowed to float, then truncated
// toward zero, so with range 0..10 the input 10.7 passes (whole part 10), -0.5 passes (whole part
// 0), and 11.2 fails with the integer range message.
DataExchange& DataExchange::real_whole(QLineEdit* edit, float& value, IntRange whole_range) {
  const auto taken = take(edit, Kind::real, std::nullopt, kFloatDigits);
  if (!taken) return *this;
  const float v = static_cast<float>(*taken);
  const double whole = std::trunc(static_cast<double>(v));
  if (whole < static_cast<double>(whole_range.min) || whole > static_cast<double>(whole_range.max)) {
    if (seen(edit))
      fail_range(edit, true, static_cast<double>(whole_range.min), static_cast<double>(whole_range.max), 0);
    return *this;
  }
  assignments_.push_back([&value, v] { value = v; });
  return *this;
}

bool DataExchange::commit() {
  if (failed_edit_ != nullptr) {
    // The message has an empty caption and the exclamation icon; nothing is assigned.
    prompt_->message(window_, Notice{to_utf8(failure_text_), "", NoticeIcon::exclamation});
    failed_edit_->setFocus(Qt::OtherFocusReason);
    failed_edit_->selectAll();
    return false;
  }
  for (const auto& assign : assignments_) assign();
  // Cleared after a successful commit, so the same object can take another round.
  assignments_.clear();
  return true;
}

// These helpers go the other way, putting a number into an edit with the shared number formatting.
void show_general(QLineEdit* edit, double value, int digits) {
  edit->setText(QString::fromStdString(format_general(value, digits)));
}

void show_fixed(QLineEdit* edit, double value, int decimals) {
  edit->setText(QString::fromStdString(format_fixed(value, decimals)));
}

void show_int(QLineEdit* edit, std::int64_t value) { edit->setText(QString::fromStdString(format_int(value))); }

}  // namespace tunewright
