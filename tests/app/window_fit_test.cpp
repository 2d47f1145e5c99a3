// Every top-level window of the program, in both shipped languages, fits a
// 1366 x 768 laptop screen below a desktop panel and shows its texts whole:
// opened offscreen at 96 DPI with the program's fonts, after a load of the
// widest values the windows format from the simulator.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTimer>
#include <bit>
#include <fstream>
#include <sstream>

#include "movaris/sim/model.h"
#include "tunewright/demo/demo_window.h"
#include "tunewright/demo/joystick_dialog.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/ui/password_dialog.h"
#include "tunewright/widgets/delay_dialog.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;

// A 1366 x 768 screen less a desktop panel, and what a window manager adds
// around a window (the offscreen platform adds no title bar).
constexpr int kScreenWidth = 1366;
// Height left above the panel: expect_fits caps a window's frame height at it, and render paints
// the panel from this row down to 768, so the panel is 48 pixels tall.
constexpr int kFrameHeight = 720;
// Height of the bar render draws above the window; expect_fits also adds it to the client height
// when the frame geometry is smaller than that.
constexpr int kTitleBar = 32;
// Border width added left and right, and once below; with the title bar a 1000 x 600 window counts
// as 1004 x 634 (1000 + 2 * 2, 600 + 32 + 2).
constexpr int kBorder = 2;

// One parameter of the WindowFit suite: the name used in test names and failure output, the texts
// file SetUp copies in as Language.ini, and the suffix render appends to each PNG name.
struct Language {
  const char* name;
  const char* file;    // in resources/
  const char* suffix;  // of the render files
};

// Lets googletest print a Language parameter by its name in failure messages rather than as its
// raw bytes.
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

// Chinese has an empty suffix, so its renders are named laptop-<name>.png and the English ones
// laptop-<name>-en.png.
const Language kLanguages[] = {{"Chinese", "Language.ini", ""}, {"English", "Language.en.ini", "-en"}};

// The room a line edit gives its text: QLineEdit draws the text inside its
// contents rectangle less the text margins and 2 pixels each side, and
// scrolls it when it needs more, the cursor's pixel included.
int line_edit_room(const QLineEdit& edit) {
  // Rebuilds a frame option from the edit's own state, a frame width only when it has a frame and
  // the sunken state, so the style returns the contents rectangle for that look.
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = edit.contentsRect();
  option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents =
      edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).marginsRemoved(edit.textMargins());
  return contents.width() - 2 * 2 - 1;
}

// Room of a combo box: the width of its edit field as the style lays it out for this combo's
// editable and frame settings, less 2 pixels; any item wider than this counts as cut.
int combo_room(const QComboBox& combo) {
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = combo.isEditable();
  option.frame = combo.hasFrame();
  option.subControls = QStyle::SC_All;
  return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width() - 2;
}

// Text room of a push button: its width less the style's button margin and one frame width on each
// side; a 100-pixel button with margin 6 and frame 2 leaves 100 - 6 - 4 = 90.
int push_button_room(const QPushButton& button) {
  const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
  const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
  return button.width() - margin - 2 * frame;
}

// Names a widget in failure lines: its object name, then the controlId property in parentheses
// when that is set, e.g. "edit (1011)" for an edit with that id.
std::string name_of(const QWidget& widget) {
  const QVariant id = widget.property("controlId");
  return widget.objectName().toStdString() + (id.isValid() ? " (" + std::to_string(id.toInt()) + ")" : "");
}

// What a person cannot read whole in the window as it opens.
std::vector<std::string> cut_texts(const QWidget& window) {
  // One line per cut text, all collected, so one failure lists every offender in the window
  // instead of only the first.
  std::vector<std::string> found;
  // For word-wrapped labels the needed and room figures are heights; for every other case they are
  // widths.
  const auto report = [&](const QWidget& widget, const QString& text, int needed, int room) {
    std::ostringstream line;
    line << name_of(widget) << " \"" << text.toStdString() << "\" needs " << needed << " px, has " << room;
    found.push_back(line.str());
  };
  for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) {
    // Skips hidden edits and the line edit inside an editable combo box; the combo loop below
    // measures its items against the combo's own field.
    if (!edit->isVisibleTo(&window) || edit->parent()->inherits("QComboBox")) continue;
    const int needed = edit->fontMetrics().horizontalAdvance(edit->displayText());
    if (needed > line_edit_room(*edit)) report(*edit, edit->displayText(), needed, line_edit_room(*edit));
  }
  for (const QComboBox* combo : window.findChildren<QComboBox*>()) {
    if (!combo->isVisibleTo(&window)) continue;
    // Every item is measured, not only the current one, since any of them can be chosen once the
    // window is open.
    for (int i = 0; i < combo->count(); ++i) {
      const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
      if (needed > combo_room(*combo)) report(*combo, combo->itemText(i), needed, combo_room(*combo));
    }
  }
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
    const QSize hint = label->sizeHint();
    // A word-wrapping label is cut when the height it needs at its present width exceeds its
    // height; a label that does not wrap must fit its size hint in both width and height.
    if (label->wordWrap()) {
      if (label->heightForWidth(label->width()) > label->height())
        report(*label, label->text(), label->heightForWidth(label->width()), label->height());
    } else if (hint.width() > label->width() || hint.height() > label->height()) {
      report(*label, label->text(), hint.width(), label->width());
    }
  }
  for (const QPushButton* button : window.findChildren<QPushButton*>()) {
    if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
    // Measured with mnemonics shown, so an ampersand marker takes no width; the height is checked
    // against the whole button.
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (text.width() > push_button_room(*button) || text.height() > button->height())
      report(*button, button->text(), text.width(), push_button_room(*button));
  }
  // Push buttons are QAbstractButtons too and were handled above, so this loop keeps only check
  // boxes and radio buttons, whose size hint already includes the indicator beside the text.
  for (const QAbstractButton* box : window.findChildren<QAbstractButton*>()) {
    if (!box->isVisibleTo(&window) || box->text().isEmpty()) continue;
    if (!qobject_cast<const QCheckBox*>(box) && !qobject_cast<const QRadioButton*>(box)) continue;
    if (box->sizeHint().width() > box->width()) report(*box, box->text(), box->sizeHint().width(), box->width());
  }
  return found;
}

// Puts each entry on its own indented line after the failure's heading; an empty list gives an
// empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "\n  " + line;
  return text;
}

// Each test runs once per entry of kLanguages, with that language's shipped texts in place before
// any window is made.
class WindowFit : public WindowTest, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The whole shipped file of the parameter's language is copied byte for byte into the test
    // folder as Language.ini.
    std::ifstream texts(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / GetParam().file);
    dir.write("Language.ini", std::string(std::istreambuf_iterator<char>(texts), {}));
  }

  // Parameters are 32-bit words: a float goes in as its bit pattern, an int as its
  // two's-complement word, so -1 becomes 0xFFFFFFFF.
  void set_float(int number, float value) { set_word(number, std::bit_cast<std::uint32_t>(value)); }
  void set_int(int number, std::int32_t value) { set_word(number, static_cast<std::uint32_t>(value)); }
  void set_word(int number, std::uint32_t word) {
    // Changes only the model's working array, never its flash copy.
    sim().with_model([&](Model& m) { m.parameters.working()[static_cast<std::size_t>(number)] = word; });
  }

  // The widest texts the windows' formats and ranges allow for X, Y and Z,
  // U in steps, and the global options.
  void script_wide_values() {
    // The same entries go to the blocks at 100, 200 and 300, one for each of X, Y and Z; k = 6
    // writes parameters 106, 206 and 306.
    for (int base : {100, 200, 300}) {
      const float resolution = 0.0005f;
      const float max_speed = 1234.56f;
      // Two entries are derived from the others: entry 4 is 1234.56 / 9999.99, about 0.1235, and
      // entry 3 is 9999.99 / 0.0005, about 19999980.
      for (const auto& [k, value] : {std::pair{0, resolution},
                                     {6, max_speed},
                                     {4, max_speed / 9999.99f},
                                     {35, 9999.99f},
                                     {3, 9999.99f / resolution},
                                     {41, 9999.99f},
                                     {18, 0.1f},
                                     {23, 1999.999f},
                                     {32, 9999.99f},
                                     {10, 1234.5678f},
                                     {13, 1234.5678f},
                                     {29, 9999.99f},
                                     {73, -0.123457f},
                                     {30, 0.01f}})
        set_float(base + k, value);
      // 2000000000 and -2000000000 lie near the int32 limits; the negative one is 11 characters
      // long.
      for (const auto& [k, value] :
           {std::pair{36, 2000000000}, {37, -2000000000}, {38, -1999998000}, {39, -1999998000}, {17, 1}, {16, 100}})
        set_int(base + k, value);
    }
    for (const auto& [number, value] : {std::pair{400, 0.001f},
                                        {406, 123.457f},
                                        {404, 0.0123457f},
                                        {403, 9999999.0f},
                                        {432, 9999.9999f},
                                        {81, 12.3457f},
                                        {82, 123.457f},
                                        {86, 12345.7f},
                                        {87, 12.3457f},
                                        {80, 19999.999f},
                                        {33, 1.23457f}})
      set_float(number, value);
    // Integer parameters outside the three axis blocks.
    for (const auto& [number, value] : {std::pair{49, 1}, {48, 200000}, {44, 63}, {1933, 45}}) set_int(number, value);
    sim().with_model([](Model& m) {
      for (int axis = 0; axis < 4; ++axis) {
        // The scale is 2000 counts per mm: 2469136 / 2000 = 1234.568, as the comment gives.
        m.set_scale_count(axis, -2469136);  // -1234.568 mm
        // -2147483647 is one above the int32 minimum, so it has the same 11 characters as the
        // minimum itself.
        m.set_command_count(axis, -2147483647);
      }
    });
  }

  // Shown and laid out as a person first sees it.
  static void settle(QWidget& window) {
    // Events are processed three times after show, so events posted while earlier ones are
    // handled, such as layout requests, arrive before anything is measured.
    window.show();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  void expect_fits(QWidget& window, const std::string& what) {
    settle(window);
    // The offscreen frame geometry has no decorations, so the frame counts as at least the client
    // size plus two borders across and a title bar and one border down.
    const QSize frame =
        window.frameGeometry().size().expandedTo(window.size() + QSize(2 * kBorder, kTitleBar + kBorder));
    EXPECT_LE(frame.width(), kScreenWidth) << what << " frame " << frame.width() << " x " << frame.height();
    EXPECT_LE(frame.height(), kFrameHeight) << what << " frame " << frame.width() << " x " << frame.height();
    const auto cut = cut_texts(window);
    EXPECT_TRUE(cut.empty()) << what << ":" << joined(cut);
    // A scroll area is there for larger desktop fonts: at 96 DPI the whole
    // layout shows without scrolling.
    for (const QScrollArea* scroll : window.findChildren<QScrollArea*>()) {
      if (!scroll->isVisibleTo(&window) || scroll->widget() == nullptr) continue;
      // The scrolled widget's minimum size hint against the viewport's size without scroll bars;
      // needing more in either direction means the area would have to scroll at 96 DPI.
      const QSize needed = scroll->widget()->minimumSizeHint();
      const QSize room = scroll->maximumViewportSize();
      EXPECT_TRUE(needed.width() <= room.width() && needed.height() <= room.height())
          << what << ": " << name_of(*scroll) << " needs " << needed.width() << " x " << needed.height() << ", has "
          << room.width() << " x " << room.height();
    }
  }

  // The window as it opens, on a 1366 x 768 desktop with a title bar above
  // it and the panel below.
  static void render(QWidget& window, const std::string& name) {
    settle(window);
    // The canvas is the full 768-pixel screen: a background, a title bar as wide as the window
    // plus both borders, the window's grab below it at kBorder, and last the panel from
    // kFrameHeight down, which covers any part of a window that is too tall.
    QImage screen(kScreenWidth, 768, QImage::Format_RGB32);
    screen.fill(QColor(72, 84, 100));
    QPainter painter(&screen);
    painter.fillRect(0, 0, window.width() + 2 * kBorder, kTitleBar, QColor(48, 52, 60));
    painter.setPen(Qt::white);
    // The title starts 12 pixels in and is centred vertically in the bar.
    painter.drawText(QRect(12, 0, window.width(), kTitleBar), Qt::AlignVCenter, window.windowTitle());
    painter.drawPixmap(kBorder, kTitleBar, window.grab());
    painter.fillRect(0, kFrameHeight, kScreenWidth, 768 - kFrameHeight, QColor(24, 26, 30));
    painter.end();
    QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
    // "laptop-": the other tests' renders show the windows at sizes of their own.
    const QString file = QString::fromLatin1(MOVARIS_SCREENSHOT_DIR "/laptop-") + QString::fromStdString(name) +
                         QString::fromLatin1(GetParam().suffix) + QStringLiteral(".png");
    // The folder is made first by mkpath; the test fails if the PNG cannot be written.
    ASSERT_TRUE(screen.save(file));
  }

  // Shown before OnInitDialog, unlike the fixture's open_window, then logged in through log_in,
  // which asserts that control 1003 is enabled.
  std::unique_ptr<CTunewrightDlg> logged_in_window() {
    auto window = std::make_unique<CTunewrightDlg>();
    window->show();
    window->OnInitDialog();
    log_in(*window);
    return window;
  }
};

// The measure: 96 DPI, and the fonts the install script brings (DejaVu for
// Latin text, WenQuanYi Micro Hei for Chinese).
TEST(WindowFitScreen, Is96DpiWithTheInstalledFonts) {
  // Text widths in pixels depend on the logical DPI and on the fonts, so this test pins the
  // measure under which the WindowFit results hold.
  EXPECT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
  const QStringList families = QFontDatabase::families();
  EXPECT_TRUE(families.contains(QStringLiteral("DejaVu Sans")));
  EXPECT_TRUE(families.contains(QStringLiteral("WenQuanYi Micro Hei")));
  // Checks the family the application font actually resolves to, not only the family it asks for,
  // since a missing family falls back to another.
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("DejaVu Sans"));
}

TEST_P(WindowFit, MainWindow) {
  // The wide values go into the simulator before the window opens and logs in.
  script_wide_values();
  auto window = logged_in_window();
  expect_fits(*window, "main window");
}

TEST_P(WindowFit, GuideSheetOnEveryPageAndAxis) {
  script_wide_values();
  auto window = logged_in_window();
  // Clicks control 1000 on the main window; the sheet it opens is then reached through theApp.
  click(window.get(), 1000);
  auto* sheet = qobject_cast<CGuideSheet*>(theApp.m_pGuideSheet.data());
  ASSERT_NE(sheet, nullptr);
  auto* axes = ctl<QComboBox>(sheet, 1332);
  for (int axis = 0; axis < 4; ++axis) {
    axes->setCurrentIndex(axis);
    // setCurrentIndex does not emit activated, which Qt sends only for user interaction, so it is
    // emitted here to reach the sheet's handler for a chosen axis.
    Q_EMIT axes->activated(axis);
    expect_fits(*sheet, "axis set-up " + axes->itemText(axis).toStdString());
    // Only the first and last axes are rendered, under names built from their lower-case item
    // texts.
    if (axis == 0 || axis == 3) render(*sheet, "guide-axis-" + axes->itemText(axis).toLower().toStdString());
  }
  // Page 0 was measured in the axis loop above; this walks the remaining pages.
  for (int page = 1; page < sheet->page_count(); ++page) {
    sheet->tabs()->setCurrentIndex(page);
    if (page == 1) {
      // Control numbers repeat across pages: the PID page's own position edit.
      const QWidget* pid = sheet->page(1);
      // Waits until control 1011 on the PID page itself has text, so the page is measured after
      // polling has filled it.
      ASSERT_TRUE(wait_until([&] { return !text(pid, 1011).isEmpty(); })) << "the PID page polled";
    }
    expect_fits(*sheet, "guide page " + std::to_string(page));
    // Page 1 renders as guide-pid; every later page writes the same guide-options file, so the
    // last page's image is the one kept.
    render(*sheet, page == 1 ? "guide-pid" : "guide-options");
  }
}

TEST_P(WindowFit, FunctionDemo) {
  script_wide_values();
  auto window = logged_in_window();
  // Control 1001 on the main window opens the demo window, reached afterwards through theApp.
  click(window.get(), 1001);
  QWidget* demo = theApp.m_pDemoDlg.data();
  ASSERT_NE(demo, nullptr);
  // Waits until polling has filled control 1057 before anything is measured.
  ASSERT_TRUE(wait_until([&] { return !text(demo, 1057).isEmpty(); })) << "polled";
  expect_fits(*demo, "demo");
  // Each tab of the column that groups share.
  auto* tabs = demo->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  // Tabs are walked from last to first, so the loop ends with tab 0 current before the checks and
  // the final render; tab index 2 renders as demo-tab-3.
  for (int tab = tabs->count() - 1; tab >= 0; --tab) {
    tabs->setCurrentIndex(tab);
    expect_fits(*demo, "demo tab " + tabs->tabText(tab).toStdString());
    if (tab > 0) render(*demo, "demo-tab-" + std::to_string(tab + 1));
  }
  // Controls 1216 and 1001 must be visible in the demo, with no scroll area anywhere between them
  // and the demo window.
  for (const int line : {1216, 1001}) {
    const QWidget* shown = ctl<QWidget>(demo, line);
    EXPECT_TRUE(shown->isVisibleTo(demo)) << line;
    for (const QWidget* above = shown->parentWidget(); above != demo; above = above->parentWidget())
      EXPECT_EQ(qobject_cast<const QScrollArea*>(above), nullptr) << line << " shown without scrolling";
  }
  render(*demo, "demo");
}

TEST_P(WindowFit, JoystickBoxWindow) {
  script_wide_values();
  auto window = logged_in_window();
  click(window.get(), 1004);
  QWidget* joystick = theApp.m_pJoystickDlg.data();
  ASSERT_NE(joystick, nullptr);
  // Keeps the text from before the joystick's timer has run, so the wait can tell when the timer
  // has replaced it.
  const QString template_text = text(joystick, 1318);
  ASSERT_TRUE(wait_until([&] { return text(joystick, 1318) != template_text; })) << "its timer wrote the display";
  expect_fits(*joystick, "joystick box");
  render(*joystick, "joystick");
}

TEST_P(WindowFit, PasswordAndWaitDialogs) {
  // No wide values here; both dialogs are made as children of the logged-in main window and get
  // the same checks.
  auto window = logged_in_window();
  CPasswordDialog password(window.get());
  expect_fits(password, "password dialog");
  // The wait dialog is measured while its work is still pending; work_finished is called only
  // after the check.
  CDelayDialog wait(window.get(), std::chrono::milliseconds(50), std::chrono::milliseconds(5));
  expect_fits(wait, "wait dialog");
  wait.work_finished();
}

// Test names end in the language, e.g. Languages/WindowFit.MainWindow/English.
INSTANTIATE_TEST_SUITE_P(Languages, WindowFit, ::testing::ValuesIn(kLanguages),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tunewright::testing
