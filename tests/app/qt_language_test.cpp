// Qt's own texts follow the program's language, and the main window's error
// boxes show over the window the engineer works in.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <fstream>

#include "movaris/sim/model.h"
#include "tunewright/ui/program.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;

// Each test installs Qt's translation through install_qt_translations and removes it in TearDown,
// so the next test starts again with Qt's own texts.
class QtLanguage : public WindowTest {
 protected:
  void TearDown() override {
    // translator_ is a QPointer, so it reads null if the translator was deleted elsewhere. It is
    // removed from the application before it is deleted.
    if (translator_ != nullptr) QCoreApplication::removeTranslator(translator_);
    delete translator_.data();
    WindowTest::TearDown();
  }

  // Copies a language file shipped in the source tree into the fixture directory as Language.ini,
  // which install then reads.
  void use_language_file(const char* file) {
    std::ifstream texts(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / file);
    dir.write("Language.ini", std::string(std::istreambuf_iterator<char>(texts), {}));
  }
  void install() { translator_ = install_qt_translations(); }

  // The button texts of a yes/no box of the program's own prompt, answered No.
  static QStringList yes_no_buttons() {
    QStringList texts;
    // The zero-delay timer fires inside the modal loop of message. There it records the Yes and No
    // texts and clicks No, so message returns. If no box is active, texts stays empty and the
    // caller's size assert fails.
    QTimer::singleShot(0, [&texts] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      texts << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
      box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(qt_prompt().message(nullptr, Notice{"?", "", NoticeIcon::question}, PromptButtons::yes_no),
              PromptAnswer::no);
    return texts;
  }

  QPointer<QTranslator> translator_;
};

TEST_F(QtLanguage, AYesNoBoxOfTheChineseProgramHasChineseButtons) {
  install();
  // No language file is written here, so install uses the fixture's own Language.ini, which this
  // test expects to name Chinese.
  ASSERT_NE(translator_, nullptr) << "Qt's Chinese translation is installed";
  const QStringList buttons = yes_no_buttons();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_TRUE(buttons[0].contains(QStringLiteral("是"))) << buttons[0].toStdString();
  EXPECT_TRUE(buttons[1].contains(QStringLiteral("否"))) << buttons[1].toStdString();

  QLineEdit edit;
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  // The first action of a line edit's standard context menu is Undo, so its text is checked for 撤.
  EXPECT_TRUE(menu->actions().constFirst()->text().contains(QStringLiteral("撤")))
      << "edit menus too: " << menu->actions().constFirst()->text().toStdString();
}

TEST_F(QtLanguage, TheEnglishProgramKeepsQtsEnglishButtons) {
  use_language_file("Language.en.ini");
  install();
  QStringList buttons = yes_no_buttons();
  ASSERT_EQ(buttons.size(), 2);
  // Qt puts '&' before a mnemonic letter, and it is removed before the compare.
  EXPECT_EQ(buttons[0].remove(QLatin1Char('&')), QStringLiteral("Yes"));
  EXPECT_EQ(buttons[1].remove(QLatin1Char('&')), QStringLiteral("No"));
}

TEST_F(QtLanguage, ALanguageFileThatNamesNoQtLanguageInstallsNothing) {
  // Declares that the missing "Qt language" key under Start Page is expected in this test.
  allow_missing_text("Start Page", "Qt language");
  dir.write("Language.ini", "[Start Page]\nLogin =Log in\n");
  install();
  EXPECT_EQ(translator_, nullptr);
  // A language name for which Qt has no translation leaves nothing installed either.
  dir.write("Language.ini", "[Start Page]\nQt language=xx_YY\n");
  install();
  EXPECT_EQ(translator_, nullptr) << "a language Qt has no translation for";
}

// A prompt that also notes which window each box was parented to.
class ParentNotingPrompt : public ScriptedPrompt {
 public:
  std::vector<QPointer<QWidget>> parents;

 protected:
  // Records the parent first and then defers to ScriptedPrompt, so the scripted answers stay the
  // same.
  PromptAnswer show_message(QWidget* parent, const Notice& notice, PromptButtons buttons) override {
    parents.emplace_back(parent);
    return ScriptedPrompt::show_message(parent, notice, buttons);
  }
};

class ErrorBoxParent : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Sends every box the program shows through noting, so its parent can be checked.
    theApp.prompt = &noting;
  }
  // Activation goes through the window system, so this waits up to five seconds for it.
  static bool active(QWidget* window) {
    return wait_until([window] { return QApplication::activeWindow() == window; }, std::chrono::seconds(5));
  }
  void raise_error(std::uint16_t code) {
    // Puts the code into the simulated controller's status, where the program's poll picks it up.
    sim().with_model([code](Model& m) { m.status.last_error = code; });
  }

  ParentNotingPrompt noting;
};

TEST_F(ErrorBoxParent, AControllerErrorShowsOverTheToolWindowInUse) {
  const auto window = open_window();
  window->show();
  log_in(*window);
  // 1004 is the main window's joystick button.
  click(window.get(), 1004);
  QWidget* joystick = theApp.m_pJoystickDlg.data();
  ASSERT_NE(joystick, nullptr);
  joystick->activateWindow();
  ASSERT_TRUE(active(joystick));

  raise_error(12);
  ASSERT_TRUE(wait_until([&] { return !noting.parents.empty(); })) << "the poll reported the error";
  EXPECT_EQ(noting.parents.front(), joystick) << "parented to the tool window, not the main window";
  EXPECT_EQ(QApplication::activeWindow(), joystick) << "the main window did not come to the front";
}

TEST_F(ErrorBoxParent, WithNoWindowInUseTheMainWindowOwnsTheBox) {
  const auto window = open_window();
  // The window is never shown, so no window is active when the error arrives.
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  raise_error(12);
  ASSERT_TRUE(wait_until([&] { return !noting.parents.empty(); }));
  EXPECT_EQ(noting.parents.front(), window.get());
}

}  // namespace
}  // namespace tunewright::testing
