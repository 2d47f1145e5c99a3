// Taking a window's values from its controls, and putting them back.
//
// One pass binds each edit to a member with an optional inclusive range:
//
//   DataExchange values(this);
//   values.real(edit(2020), resolution_, RealRange{1e-9, 1})
//         .integer(edit(2021), steps_, IntRange{1, 200000});
//   if (!values.commit()) return;  // message shown, focus on the failing edit
//
// commit() assigns every member only when every value passed; otherwise it
// shows the message of the first failure ("请输入一个数字。" and the others of
// the dialog framework, bounds with 6 significant digits for float members
// and 15 for double members), puts the focus on that edit, selects its text
// and assigns nothing; a failing edit on a tab page behind another brings
// its page to the front. An edit that the user cannot see (hidden itself or
// inside a hidden part of the window; a tab page behind another does not
// count) never blocks: its member keeps its value when the text does not
// pass. An edit that still holds the text a
// show_* call put there gives back the value that call showed, not its
// rounded text, so a value the user did not touch goes back as it came. The
// checks still read that text, unless the window lets shown values pass
// (ShownValues::pass): a value loaded from the controller then never blocks
// a handler, and only what the user typed is checked. An edit left empty by
// show_missing is skipped. Radio groups bind to
// the index of the checked button, -1 when none is. User-interface thread
// only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "tunewright/value_range.h"
#include "tunewright/widgets/prompt.h"

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace tunewright {

// Whether a value still shown as a show_* call put it is checked.
enum class ShownValues { checked, pass };

class DataExchange {
 public:
  // window: what the message box belongs to and what "visible" is measured
  // against. prompt: theApp's when not given.
  explicit DataExchange(QWidget* window, Prompt* prompt = nullptr, ShownValues shown = ShownValues::checked);

  DataExchange& real(QLineEdit* edit, float& value, std::optional<RealRange> range = std::nullopt);
  DataExchange& real(QLineEdit* edit, double& value, std::optional<RealRange> range = std::nullopt);
  DataExchange& integer(QLineEdit* edit, std::int32_t& value, std::optional<IntRange> range = std::nullopt);
  // A float whose whole part (truncated toward zero) must lie in range; out
  // of it fails with the integer range message.
  DataExchange& real_whole(QLineEdit* edit, float& value, IntRange whole_range);
  // The index of the checked button of the group, -1 when none is.
  DataExchange& radio(std::initializer_list<QAbstractButton*> group, std::int32_t& value);

  // True (and every member assigned) when no visible edit failed.
  bool commit();
  // The failure message, empty while none (for tests and logs).
  const QString& failure() const { return failure_text_; }

 private:
  enum class Kind { real, integer };
  // Parsed value of the edit, or nothing when the edit failed or is skipped.
  std::optional<double> take(QLineEdit* edit, Kind kind, const std::optional<RealRange>& range, int digits);
  bool seen(const QLineEdit* edit) const;
  void bring_tab_forward(QWidget* field) const;
  void fail(QLineEdit* edit, const QString& text);
  void fail_range(QLineEdit* edit, bool integer, double min, double max, int digits);

  QWidget* window_;
  Prompt* prompt_;
  ShownValues shown_;
  std::vector<std::function<void()>> assignments_;
  QLineEdit* failed_edit_ = nullptr;
  QString failure_text_;
};

// Putting values into edits: the formats the windows show. Each records the
// value it showed for the data exchange.
// The text, standing for value.
void show_value(QLineEdit* edit, const QString& text, double value);
// printf "%.<digits>g" (the data exchange writes floats with 6 digits and
// doubles with 15).
void show_general(QLineEdit* edit, double value, int digits = 6);
// printf "%.<decimals>f".
void show_fixed(QLineEdit* edit, double value, int decimals);
// printf "%d".
void show_int(QLineEdit* edit, std::int64_t value);
// The value a show_* call put into the edit, while it still holds that text.
std::optional<double> untouched_value(const QLineEdit* edit);
// An empty edit for a value the controller did not give. While it stays
// empty the exchange skips it (its member keeps its value, nothing fails).
void show_missing(QLineEdit* edit);
// The edit still shows a missing value: nothing was typed into it.
bool shows_missing(const QLineEdit* edit);

// Checks button index of the group (none for -1 or an index outside it).
void show_radio(std::initializer_list<QAbstractButton*> group, int index);

}  // namespace tunewright
