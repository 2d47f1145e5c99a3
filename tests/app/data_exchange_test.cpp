// Taking values from edits: parsing, inclusive ranges, the framework's
// messages, focus on the failing edit, and nothing assigned after a failure.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "scripted_prompt.h"
#include "tunewright/widgets/data_exchange.h"
#include "tunewright/widgets/display_text.h"

namespace tunewright::testing {

namespace {

// window is declared before the edits, so it exists when they are created with it as parent; the
// window owns and deletes them.
struct Form {
  QWidget window;
  QLineEdit* first = new QLineEdit(&window);
  QLineEdit* second = new QLineEdit(&window);
  Form() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
  }
};

// kind picks the binding; min and max are cast to int64 for the integer kinds. An empty message
// means the value must pass, and taken is checked only then.
struct Case {
  const char* name;
  const char* text;
  enum { as_float, as_double, as_int, as_whole } kind;
  double min, max;
  const char* message;  // empty: passes
  double taken;
};

class DataExchangeCase : public ::testing::TestWithParam<Case> {};

TEST_P(DataExchangeCase, ParsesChecksAndReports) {
  const Case& c = GetParam();
  Form form;
  ScriptedPrompt prompt;
  form.first->setText(QString::fromUtf8(c.text));
  // The -7 values show whether commit assigned anything; a failure must leave them at -7.
  float f = -7.0f;
  double d = -7.0;
  std::int32_t i = -7;
  DataExchange values(&form.window, &prompt);
  if (c.kind == Case::as_float) values.real(form.first, f, RealRange{c.min, c.max});
  if (c.kind == Case::as_double) values.real(form.first, d, RealRange{c.min, c.max});
  if (c.kind == Case::as_int)
    values.integer(form.first, i, IntRange{static_cast<std::int64_t>(c.min), static_cast<std::int64_t>(c.max)});
  if (c.kind == Case::as_whole)
    values.real_whole(form.first, f, IntRange{static_cast<std::int64_t>(c.min), static_cast<std::int64_t>(c.max)});
  // Binding only records the edit; parsing, checking, the prompt and assignment all happen in
  // commit.
  const bool passed = values.commit();

  const double taken = c.kind == Case::as_float || c.kind == Case::as_whole ? f : c.kind == Case::as_double ? d : i;
  if (*c.message == '\0') {
    EXPECT_TRUE(passed);
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_DOUBLE_EQ(taken, c.taken);
  } else {
    EXPECT_FALSE(passed);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].notice.text, c.message);
    // The failing edit receives focus.
    EXPECT_EQ(form.window.focusWidget(), form.first);
    EXPECT_DOUBLE_EQ(taken, -7.0) << "nothing assigned";
  }
}

// Surrounding blanks are ignored and both bounds are inclusive. "1e40" fails as not a number
// because it overflows a float, even inside the range. Float bounds print with six significant
// digits (1e-09), double bounds with up to fifteen. An integer beyond int32 gets the
// not-an-integer message. real_whole checks only the whole part, so 30.75 passes at bound 30 while
// 29.9 fails.
INSTANTIATE_TEST_SUITE_P(
    Values, DataExchangeCase,
    ::testing::Values(
        Case{"FloatInRange", " 0.0005 ", Case::as_float, 1e-9, 1, "", 0.0005f},
        Case{"FloatAtUpperBound", "1", Case::as_float, 1e-9, 1, "", 1.0},
        Case{"FloatNotANumber", "abc", Case::as_float, 1e-9, 1, "请输入一个数字。", 0},
        Case{"FloatEmpty", "", Case::as_float, 1e-9, 1, "请输入一个数字。", 0},
        Case{"FloatTrailingGarbage", "1.5mm", Case::as_float, 0, 10, "请输入一个数字。", 0},
        Case{"FloatTooLargeForAFloat", "1e40", Case::as_float, -1e300, 1e300, "请输入一个数字。", 0},
        Case{"FloatOutOfRangeSixDigits", "2", Case::as_float, 1e-9, 1, "请输入一个 1e-09 至 1 之间的数字。", 0},
        Case{"FloatBoundsGeneralFormat", "0", Case::as_float, 0.0001, 10000, "请输入一个 0.0001 至 10000 之间的数字。",
             0},
        Case{"DoubleBoundsFifteenDigits", "0.05", Case::as_double, 0.1, 20000, "请输入一个 0.1 至 20000 之间的数字。",
             0},
        Case{"DoubleInRange", "5.123456789012", Case::as_double, 0.1, 20000, "", 5.123456789012},
        Case{"IntegerInRange", "63", Case::as_int, 9, 63, "", 63},
        Case{"IntegerOutOfRange", "64", Case::as_int, 9, 63, "请输入一个 9 至 63 之间的整数。", 0},
        Case{"IntegerNotAnInteger", "1.5", Case::as_int, 9, 63, "请输入一个整数。", 0},
        Case{"IntegerBeyondInt32", "4294967296", Case::as_int, -2147483648.0, 2147483647.0, "请输入一个整数。", 0},
        // A float whose whole part must lie in an integer range.
        Case{"WholePartAtLowerBound", "30.75", Case::as_whole, 30, 2100000, "", 30.75},
        Case{"WholePartJustBelow", "29.9", Case::as_whole, 30, 2100000, "请输入一个 30 至 2100000 之间的整数。", 0},
        Case{"WholePartAboveUpperBound", "2100001", Case::as_whole, 30, 2100000,
             "请输入一个 30 至 2100000 之间的整数。", 0},
        Case{"WholePartNegative", "-30", Case::as_whole, 30, 2100000, "请输入一个 30 至 2100000 之间的整数。", 0},
        Case{"WholePartNotANumber", "30s", Case::as_whole, 30, 2100000, "请输入一个数字。", 0}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

// The first edit is valid but stays unassigned because the second fails; focus goes to the second
// edit and only one message appears.
TEST(DataExchange, FirstFailureWinsAndEarlierValuesAreNotAssigned) {
  Form form;
  ScriptedPrompt prompt;
  form.first->setText("3");
  form.second->setText("x");
  float first = 0, second = 0;
  DataExchange values(&form.window, &prompt);
  values.real(form.first, first, RealRange{0, 10}).real(form.second, second, RealRange{0, 10});
  EXPECT_FALSE(values.commit());
  EXPECT_EQ(first, 0.0f);
  EXPECT_EQ(form.window.focusWidget(), form.second);
  ASSERT_EQ(prompt.messages.size(), 1u);
}

// A hidden edit that fails is skipped without a message and keeps its value; the visible one is
// still taken.
TEST(DataExchange, AHiddenEditNeverBlocksAndKeepsItsValueWhenItFails) {
  Form form;
  ScriptedPrompt prompt;
  form.first->setText("garbage");
  form.first->hide();
  form.second->setText("4");
  float hidden = 0.25f, shown = 0;
  DataExchange values(&form.window, &prompt);
  values.real(form.first, hidden, RealRange{0, 1}).real(form.second, shown, RealRange{0, 10});
  EXPECT_TRUE(values.commit());
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(hidden, 0.25f);
  EXPECT_EQ(shown, 4.0f);

  // A hidden edit that holds a good value is still taken.
  form.first->setText("0.5");
  // Each check uses a fresh DataExchange.
  DataExchange again(&form.window, &prompt);
  again.real(form.first, hidden, RealRange{0, 1});
  EXPECT_TRUE(again.commit());
  EXPECT_EQ(hidden, 0.5f);
}

TEST(DataExchange, ShownFormats) {
  QLineEdit edit;
  // show_general uses the given number of significant digits, switching to exponent form when
  // needed (1234567 → 1.23457e+06); show_fixed uses fixed decimals.
  show_general(&edit, 0.1f, 6);
  EXPECT_EQ(edit.text(), "0.1");
  show_general(&edit, 5.0, 15);
  EXPECT_EQ(edit.text(), "5");
  show_general(&edit, 1234567.0, 6);
  EXPECT_EQ(edit.text(), "1.23457e+06");
  show_fixed(&edit, 0.000999, 9);
  EXPECT_EQ(edit.text(), "0.000999000");
  show_int(&edit, -42);
  EXPECT_EQ(edit.text(), "-42");
}

// show_fixed stores the exact value beside its rounded text. While that text is unchanged, commit
// returns the stored value, but the range check still reads the text: 0.001 shown as 0.00 fails a
// range starting at 0.01.
TEST(DataExchange, AnUntouchedEditGivesBackTheValueItShowed) {
  Form form;
  ScriptedPrompt prompt;
  const float loaded = 200.0f / 300.0f;
  show_fixed(form.first, loaded, 2);
  show_fixed(form.second, 0.001, 2);
  ASSERT_EQ(form.first->text(), "0.67");
  float untouched = 0, range_checked = 0;
  DataExchange values(&form.window, &prompt);
  values.real(form.first, untouched, RealRange{0, 1}).real(form.second, range_checked, RealRange{0.01, 1});
  EXPECT_FALSE(values.commit()) << "the range check reads the text shown: 0.00";
  DataExchange again(&form.window, &prompt);
  again.real(form.first, untouched, RealRange{0, 1});
  EXPECT_TRUE(again.commit());
  EXPECT_EQ(untouched, loaded) << "not 0.67";

  form.first->setText("0.5");
  DataExchange edited(&form.window, &prompt);
  // Without a range, only the parse is checked.
  edited.real(form.first, untouched);
  EXPECT_TRUE(edited.commit());
  EXPECT_EQ(untouched, 0.5f);
  EXPECT_FALSE(untouched_value(form.first));
  // Typing the shown text back brings the stored value back.
  form.first->setText("0.67");
  EXPECT_EQ(untouched_value(form.first), static_cast<double>(loaded)) << "the shown text again";

  // show_value sets the text and the exact value separately.
  show_value(form.second, "50000", 49999.996);
  EXPECT_EQ(untouched_value(form.second), 49999.996);
}

TEST(DataExchange, ShownValuesThatPassAreNeitherCheckedNorChanged) {
  Form form;
  ScriptedPrompt prompt;
  show_fixed(form.first, 12000.0, 2);
  show_int(form.second, 0);
  float speed = 0;
  std::int32_t dead_band = 7;
  float sleep = 0;
  // With ShownValues::pass, an untouched shown value is taken as stored without a range check:
  // 12000 beyond 10000 and 0 below 1 both pass.
  DataExchange values(&form.window, &prompt, ShownValues::pass);
  values.real(form.first, speed, RealRange{0, 10000}).integer(form.second, dead_band, IntRange{1, 30});
  ASSERT_TRUE(values.commit());
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(speed, 12000.0f);
  EXPECT_EQ(dead_band, 0);
  show_general(form.first, 12.345);
  DataExchange whole(&form.window, &prompt, ShownValues::pass);
  whole.real_whole(form.first, sleep, IntRange{30, 2100000});
  ASSERT_TRUE(whole.commit());
  EXPECT_EQ(sleep, 12.345f);

  // What was typed is checked.
  form.first->setText("20000");
  // An edited text is range-checked even under pass.
  DataExchange typed(&form.window, &prompt, ShownValues::pass);
  typed.real(form.first, speed, RealRange{0, 10000});
  EXPECT_FALSE(typed.commit());
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个 0 至 10000 之间的数字。"});
}

TEST(DataExchange, RadioGroupsBindTheCheckedIndex) {
  QWidget window;
  auto* a = new QRadioButton(&window);
  auto* b = new QRadioButton(&window);
  // show_radio checks the button at the index; -1 leaves none checked, even in an exclusive pair.
  show_radio({a, b}, 1);
  EXPECT_TRUE(b->isChecked());
  show_radio({a, b}, -1);
  EXPECT_FALSE(a->isChecked() || b->isChecked()) << "an exclusive pair left with none checked";
  ScriptedPrompt prompt;
  std::int32_t index = 7;
  DataExchange none(&window, &prompt);
  // radio gives back the checked button's index, or -1 when none is checked.
  none.radio({a, b}, index);
  EXPECT_TRUE(none.commit());
  EXPECT_EQ(index, -1);
  a->click();
  DataExchange first(&window, &prompt);
  first.radio({a, b}, index);
  EXPECT_TRUE(first.commit());
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(a->autoExclusive()) << "exclusive again";
}

// Windows that split their groups into tabs: a field behind another tab is
// still one the engineer fills in.
TEST(DataExchange, AFieldOnATabBehindAnotherIsCheckedAndItsTabComesForward) {
  QWidget window;
  auto* tabs = new QTabWidget(&window);
  auto* front = new QWidget;
  auto* behind = new QWidget;
  tabs->addTab(front, "front");
  tabs->addTab(behind, "behind");
  auto* field = new QLineEdit(behind);
  auto* hidden_on_it = new QLineEdit(behind);
  hidden_on_it->hide();
  // The window is shown so that visibility is real: a field on the tab behind is not visible to
  // the window, unlike the edit hidden with hide().
  window.show();
  ASSERT_EQ(tabs->currentWidget(), front);
  ASSERT_FALSE(field->isVisibleTo(&window));

  field->setText("11");
  hidden_on_it->setText("garbage");
  ScriptedPrompt prompt;
  float value = 1, kept = 2;
  DataExchange values(&window, &prompt);
  values.real(hidden_on_it, kept, RealRange{0, 1}).real(field, value, RealRange{0, 10});
  // The explicitly hidden edit with garbage is skipped. The field behind the other tab is checked,
  // fails its range, stays unassigned, and its tab is brought forward.
  EXPECT_FALSE(values.commit());
  EXPECT_EQ(prompt.texts(), std::vector<std::string>{"请输入一个 0 至 10 之间的数字。"});
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(tabs->currentWidget(), behind) << "the failing field's tab is in front";
  EXPECT_TRUE(field->isVisible());
}

}  // namespace

}  // namespace tunewright::testing
