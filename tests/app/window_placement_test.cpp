// Where the tool windows and the file dialogs open on a desktop of three
// screens side by side (the offscreen platform with the screens of
// desktop_screens.json: a 1366 x 768 laptop, a 1920 x 1080 monitor, an
// 800 x 600 screen): each belongs to the main window and opens whole on the
// screen the main window is on, in both languages, with room for the title
// bar and border that a window manager adds; a window larger than that
// screen opens at its top-left corner, never above or left of it.
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "tunewright/widgets/program_state.h"
#include "tunewright/widgets/tool_window.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

// Before the program's QApplication is made: these screens, whatever
// platform the environment names.
[[maybe_unused]] const bool kDesktopOfThreeScreens = [] {
  return qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MOVARIS_SOURCE_DIR "/tests/app/desktop_screens.json");
}();

// What a window manager draws around a window, as the layout tests measure
// it. The offscreen platform draws no title bar.
constexpr int kTitleBar = 32;
constexpr int kBorder = 2;

// The frame as a window manager makes it: its top-left corner where the
// program put the window's frame, the window below a title bar and inside a
// border.
QRect managed_frame(const QWidget& window) {
  return {window.frameGeometry().topLeft(), window.size().grownBy(QMargins(kBorder, kTitleBar, kBorder, kBorder))};
}

QScreen* screen_named(const char* name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == QLatin1String(name)) return screen;
  return nullptr;
}

struct Language {
  const char* name;
  const char* file;  // in resources/
};

// Where the main window stands on which screen.
enum class Spot { centre, top_left, bottom_right };

struct Desk {
  const char* name;
  const char* screen;
  Spot spot;
  bool everything_fits;  // the screen has room for every tool window
};

struct Case {
  Language language;
  Desk desk;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.language.name << " " << c.desk.name; }

const Language kLanguages[] = {{"Chinese", "Language.ini"}, {"English", "Language.en.ini"}};
const Desk kDesks[] = {
    {"LaptopCentre", "Laptop", Spot::centre, true},
    {"LaptopTopLeft", "Laptop", Spot::top_left, true},
    {"LaptopBottomRight", "Laptop", Spot::bottom_right, true},
    {"MonitorBottomRight", "Monitor", Spot::bottom_right, true},
    {"SmallScreen", "Small", Spot::centre, false},
};

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Language& language : kLanguages)
    for (const Desk& desk : kDesks) cases.push_back({language, desk});
  return cases;
}

struct Opening {
  const char* name;
  QSize size;
  QRect owner_frame;
  QRect available;
  QPoint corner;  // where the frame opens
};

// A window manager's frame of 2 px borders and a 32 px title bar.
const QMargins kFrame(2, 32, 2, 2);

TEST(OpeningPosition, CentresOverTheOwnerAndKeepsTheWholeFrameOnTheScreen) {
  const QRect laptop(0, 0, 1366, 768);
  // A monitor right of it with a 28 px panel along its top.
  const QRect monitor(1366, 28, 1920, 1052);
  const Opening cases[] = {
      {"centred over the owner", {400, 300}, {483, 184, 400, 400}, laptop, {480, 216}},
      {"owner at the right edge", {600, 400}, {1000, 300, 366, 400}, laptop, {762, 282}},
      {"owner at the bottom edge", {600, 400}, {400, 600, 400, 168}, laptop, {297, 334}},
      {"owner at the top-left corner", {600, 400}, {0, 0, 200, 100}, laptop, {0, 0}},
      {"as wide as the screen less the borders", {1362, 300}, {483, 184, 400, 400}, laptop, {0, 216}},
      {"wider than the screen", {1400, 300}, {483, 184, 400, 400}, laptop, {0, 216}},
      {"taller than the screen", {400, 800}, {483, 184, 400, 400}, laptop, {480, 0}},
      {"larger than the screen", {1400, 800}, {966, 368, 400, 400}, laptop, {0, 0}},
      {"below the monitor's panel", {600, 400}, {2000, 28, 400, 100}, monitor, {1897, 28}},
      {"right edge of the monitor", {600, 400}, {3086, 500, 200, 200}, monitor, {2682, 382}},
      {"larger than the monitor", {2000, 1100}, {2000, 300, 400, 300}, monitor, {1366, 28}},
  };
  for (const Opening& c : cases)
    EXPECT_EQ(opening_position(c.size, kFrame, c.owner_frame, c.available), c.corner) << c.name;
}

class WindowPlacement : public WindowTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::ifstream texts(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / GetParam().language.file);
    dir.write("Language.ini", std::string(std::istreambuf_iterator<char>(texts), {}) + extra_texts());
    screen = screen_named(GetParam().desk.screen);
    ASSERT_NE(screen, nullptr) << "the offscreen platform runs with desktop_screens.json";
    window = open_window();
    log_in(*window);
    place_main_window();
  }
  void TearDown() override {
    theApp.close_tool_windows();
    window.reset();
    WindowTest::TearDown();
  }

  void place_main_window() {
    window->show();
    QCoreApplication::processEvents();
    const QRect room = screen->availableGeometry();
    const QRect frame = managed_frame(*window);
    QPoint corner = room.center() - QPoint(frame.width() / 2, frame.height() / 2);
    if (GetParam().desk.spot == Spot::top_left) corner = room.topLeft();
    if (GetParam().desk.spot == Spot::bottom_right)
      corner = room.bottomRight() - QPoint(frame.width() - 1, frame.height() - 1);
    window->move(corner);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->screen(), screen) << "the main window stands on " << GetParam().desk.screen;
  }

  // The whole frame on the main window's screen; where it cannot fit, at the
  // screen's top-left corner.
  void expect_placed(const QWidget& tool, const std::string& what) {
    const QRect room = screen->availableGeometry();
    const QRect frame = managed_frame(tool);
    const auto where = [&] {
      std::ostringstream text;
      text << what << " frame (" << frame.left() << ", " << frame.top() << ", " << frame.right() + 1 << ", "
           << frame.bottom() + 1 << ") on " << GetParam().desk.screen << " (" << room.left() << ", " << room.top()
           << ", " << room.right() + 1 << ", " << room.bottom() + 1 << ")";
      return text.str();
    };
    if (GetParam().desk.everything_fits) {
      EXPECT_TRUE(room.contains(frame)) << where();
      return;
    }
    if (frame.width() <= room.width()) {
      EXPECT_TRUE(frame.left() >= room.left() && frame.right() <= room.right()) << where();
    } else {
      EXPECT_EQ(frame.left(), room.left()) << where();
    }
    if (frame.height() <= room.height()) {
      EXPECT_TRUE(frame.top() >= room.top() && frame.bottom() <= room.bottom()) << where();
    } else {
      EXPECT_EQ(frame.top(), room.top()) << where();
    }
  }

  QWidget* open_tool(int button, const QPointer<QWidget>& registered) {
    click(window.get(), button);
    QCoreApplication::processEvents();
    EXPECT_TRUE(registered) << button;
    return registered.data();
  }

  // The dialog that the program's own prompt opens, as it stands once shown;
  // then cancelled.
  struct Seen {
    QWindow* transient_parent = nullptr;
    bool placed = false;
  };
  Seen file_dialog(bool save) {
    Seen seen;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      seen.transient_parent = dialog->windowHandle()->transientParent();
      expect_placed(*dialog, save ? "save dialog" : "open dialog");
      seen.placed = true;
      dialog->reject();
    });
    const FileRequest request{QStringLiteral("Text Files(*.ini)"), QStringLiteral("ini"), QStringLiteral("a.ini")};
    const auto chosen =
        save ? qt_prompt().save_file(window.get(), request) : qt_prompt().open_file(window.get(), request);
    EXPECT_FALSE(chosen) << "cancelled";
    return seen;
  }

  QScreen* screen = nullptr;
  std::unique_ptr<CTunewrightDlg> window;
};

TEST_P(WindowPlacement, ToolWindowsOpenWholeOnTheMainWindowsScreen) {
  const struct {
    const char* name;
    int button;
    const QPointer<QWidget>& registered;
  } tools[] = {{"guide", 1000, theApp.m_pGuideSheet},
               {"demo", 1001, theApp.m_pDemoDlg},
               {"joystick box", 1004, theApp.m_pJoystickDlg}};
  for (const auto& tool : tools) {
    QWidget* open = open_tool(tool.button, tool.registered);
    ASSERT_NE(open, nullptr) << tool.name;
    EXPECT_EQ(open->screen(), screen) << tool.name;
    EXPECT_EQ(open->windowHandle()->transientParent(), window->windowHandle()) << tool.name;
    expect_placed(*open, tool.name);
  }
}

TEST_P(WindowPlacement, FileDialogsOpenWholeOverTheMainWindow) {
  for (const bool save : {true, false}) {
    const Seen seen = file_dialog(save);
    ASSERT_TRUE(seen.placed) << (save ? "save" : "open") << " dialog shown";
    EXPECT_EQ(seen.transient_parent, window->windowHandle());
  }
}

INSTANTIATE_TEST_SUITE_P(Desks, WindowPlacement, ::testing::ValuesIn(all_cases()), [](const auto& param_info) {
  return std::string(param_info.param.language.name) + param_info.param.desk.name;
});

}  // namespace
}  // namespace tunewright::testing
