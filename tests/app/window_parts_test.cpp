// The wait dialog, the caption tables, the settings file, the rendered main
// window, and the single running copy (the built program started twice).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "movaris.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/ui/single_instance.h"
#include "tunewright/widgets/captions.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/program_state.h"
#include "tunewright/widgets/prompt.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_STORE_FLASH;
using movaris::sim::Fault;
using movaris::sim::Model;

class WaitDialog : public WindowTest {
 protected:
  // Runs the dialog modally; at_start runs once it shows.
  static std::chrono::milliseconds run(CDelayDialog& dialog, const std::function<void()>& at_start) {
    // A zero-delay single shot is queued now but fires only inside exec()'s event loop, so
    // at_start runs while the dialog is already open and modal.
    QTimer::singleShot(0, &dialog, at_start);
    const auto begin = std::chrono::steady_clock::now();
    dialog.exec();
    // The time from just before exec() until it returns, which is how long the dialog stayed open;
    // the tests shown here do not use it.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  }
};

// A clock whose tick count the test sets.
class SetClock : public FastClock {
 public:
  // The dialog reads time only through tick_count(), so its progress moves only when the test adds
  // to now; the start value of 1000 ms is where elapsed time is counted from.
  std::chrono::milliseconds now{1000};
  std::chrono::milliseconds tick_count() override { return now; }
};

TEST_F(WaitDialog, RunsItsTimeThenClosesByItselfWithoutReaching100) {
  SetClock time;
  // A 150 ms run timed by the test's clock.
  CDelayDialog dialog(nullptr, std::chrono::milliseconds(150), std::chrono::milliseconds(1), &time);
  EXPECT_EQ(dialog.windowTitle(), "保存提示");
  // Without a close box the user cannot dismiss the wait.
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint) << "no close box";
  bool open_at_149 = false;
  run(dialog, [&] {
    dialog.work_finished();  // the work ends first: the time still runs out
    // 90 of 150 ms is 60%.
    time.now += std::chrono::milliseconds(90);
    EXPECT_TRUE(wait_until([&] { return dialog.shown_percent() == 60; }));
    // 149 of 150 ms is 99.3%, shown as 99.
    time.now += std::chrono::milliseconds(59);
    EXPECT_TRUE(wait_until([&] { return dialog.shown_percent() == 99; }));
    open_at_149 = dialog.isVisible();
    EXPECT_EQ(ctl<QLabel>(&dialog, 1537)->text(), "99%");
    EXPECT_EQ(ctl<QProgressBar>(&dialog, 1536)->value(), 99);
    // This reaches the full 150 ms, so the dialog closes itself and exec() returns in run().
    time.now += std::chrono::milliseconds(1);
  });
  // Visibility is recorded inside the callback because after exec() returns the dialog is already
  // hidden.
  EXPECT_TRUE(open_at_149);
  EXPECT_FALSE(dialog.isVisible()) << "closed by itself once 150 ms had passed";
  // The bar stops at 99 and closes rather than showing 100.
  EXPECT_EQ(ctl<QProgressBar>(&dialog, 1536)->value(), 99) << "never 100";
}

TEST_F(WaitDialog, EnterEscapeAndCloseRequestsDoNothing) {
  // No clock is passed here, so this 10 ms run uses real time.
  CDelayDialog dialog(nullptr, std::chrono::milliseconds(10), std::chrono::milliseconds(2));
  bool visible_after_keys = false;
  run(dialog, [&] {
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Return);
    dialog.close();
    dialog.reject();
    QTest::qWait(30);  // past its run, but the work has not ended
    visible_after_keys = dialog.isVisible();
    // Both conditions now hold, the run time has passed and the work has ended, so the dialog
    // closes and exec() returns.
    dialog.work_finished();
  });
  EXPECT_TRUE(visible_after_keys);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(WaitDialog, SaveStarterStoresAndReturnsTheResults) {
  // The controller link must open, which returns 0, before a save can reach the simulator.
  ASSERT_EQ(movaris_initial(), 0);
  // Changes only the working copy of parameter 221, so that a stored flash value of 77 can only
  // come from the save.
  sim().with_model([](Model& m) { m.parameters.working()[221] = 77; });
  const FlashSaveResult saved = save_to_flash_with_wait_dialog(nullptr);
  EXPECT_TRUE(saved.ok());
  EXPECT_EQ(sim().with_model([](Model& m) { return m.parameters.flash()[221]; }), 77u);

  // From here on, every CMD_STORE_FLASH reply carries status 0xE6.
  sim().inject(Fault::status_byte(CMD_STORE_FLASH, 0xE6).always());
  const FlashSaveResult refused = save_to_flash_with_wait_dialog(nullptr);
  EXPECT_FALSE(refused.ok());
  // The refused save reports the controller's status byte unchanged.
  EXPECT_EQ(refused.store_result, 0xE6);
}

TEST(CaptionTable, GivesEachControlItsTextWithTheAxisLetterAndSkipsWhatIsMissing) {
  TempDir dir;
  dir.enter();
  // A caption table in the working folder; the lower-case section name "sheet" used below must
  // find [Sheet].
  dir.write("Language.ini", "[Sheet]\nSpeed=speed\nStop=stop\n");
  QWidget window;
  // set_captions finds controls by their controlId property among the window's children, so each
  // control needs both the parent and the id.
  const auto numbered = [&](QWidget* control, int id) {
    control->setParent(&window);
    control->setProperty("controlId", id);
    return control;
  };
  auto* x = qobject_cast<QGroupBox*>(numbered(new QGroupBox, 10));
  auto* y = qobject_cast<QLabel*>(numbered(new QLabel, 11));
  auto* plain = qobject_cast<QLabel*>(numbered(new QLabel, 12));
  auto* stop = qobject_cast<QPushButton*>(numbered(new QPushButton, 20));
  // 99 is no control of the window: nothing to caption.
  set_captions(&window, "sheet", {{"Speed", {10, 11, 99}, "XY"}, {"Stop", 20}, {"Speed", {12}}});
  EXPECT_EQ(x->title(), "X speed");
  EXPECT_EQ(y->text(), "Y speed");
  EXPECT_EQ(plain->text(), "speed") << "no letter: the text alone";
  EXPECT_EQ(stop->text(), "stop");
}

TEST(ProgramSettings, DefaultsComeFromTheProgramAndAUserFileOverridesValidValues) {
  TempDir dir;
  // An empty path reads no file and gives the built-in values.
  const ProgramSettings defaults = load_program_settings(QString());
  EXPECT_EQ(defaults.fae_password, 8406);
  EXPECT_EQ(defaults.access_code, (AccessCode{1297044050u, 1230131283u, 1414743362u, 538976307u}));

  const auto file = dir.write("Tunewright.conf", "[Controller]\nFaePassword=1234\nAccessCode=1, 2, 3, 4294967295\n");
  const ProgramSettings own = load_program_settings(QString::fromStdString(file.string()));
  EXPECT_EQ(own.fae_password, 1234);
  // 4294967295 is the largest 32-bit value, and it is accepted.
  EXPECT_EQ(own.access_code, (AccessCode{1, 2, 3, 4294967295u}));

  // "12ab" is not a number, and three values are one short of four, so each field falls back to
  // its default on its own.
  const auto bad = dir.write("Bad.conf", "[Controller]\nFaePassword=12ab\nAccessCode=1, 2, 3\n");
  const ProgramSettings kept = load_program_settings(QString::fromStdString(bad.string()));
  EXPECT_EQ(kept.fae_password, defaults.fae_password);
  EXPECT_EQ(kept.access_code, defaults.access_code);
}

struct RenderCase {
  const char* name;
  const char* language_file;  // in resources/
  const char* image;
};

class MainWindowRender : public WindowTest, public ::testing::WithParamInterface<RenderCase> {};

// The connected, logged-in main window in each shipped language; every
// caption fits its control.
TEST_P(MainWindowRender, ConnectedMainWindow) {
  // The language file is copied into the working folder as Language.ini, which is where the window
  // reads its captions.
  std::ifstream texts(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / GetParam().language_file);
  dir.write("Language.ini", std::string(std::istreambuf_iterator<char>(texts), {}));
  // Shown first, then started, as the program does.
  const auto window = std::make_unique<CTunewrightDlg>();
  window->resize(540, 700);
  window->show();
  // OnInitDialog runs after show(), in the same order as the program.
  window->OnInitDialog();
  log_in(*window);
  // Twice: the texts change the controls' size hints, which resize the window.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  const auto* password = ctl<QWidget>(window.get(), 1413);
  // The password box must have room for at least ten bullet characters.
  EXPECT_GE(password->width(), password->fontMetrics().horizontalAdvance(QStringLiteral("●")) * 10);
  const auto* roles = ctl<QComboBox>(window.get(), 1497);
  // Each role must fit with 20 px to spare for the drop-down arrow and the margins.
  for (int i = 0; i < roles->count(); ++i)
    EXPECT_GE(roles->width(), roles->fontMetrics().horizontalAdvance(roles->itemText(i)) + 20) << i;
  for (const int id : {1001, 1000, 1004, 1003, 1006, 1002, 1407, 1014, 1540, 1408}) {
    const auto* control = ctl<QWidget>(window.get(), id);
    EXPECT_GE(control->width(), control->sizeHint().width()) << id;
    EXPECT_GE(control->height(), control->sizeHint().height()) << id;
  }

  QDir().mkpath(MOVARIS_SCREENSHOT_DIR);
  const QString file = QString::fromLatin1(MOVARIS_SCREENSHOT_DIR "/") + QString::fromLatin1(GetParam().image);
  // grab() renders the window offscreen into a pixmap that is saved as the screenshot.
  ASSERT_TRUE(window->grab().save(file));
  // Reading the file back shows that a real image was written, not an empty one.
  EXPECT_GT(QImage(file).width(), 300);
}

// The case name becomes the test's suffix, for example
// Languages/MainWindowRender.ConnectedMainWindow/English.
INSTANTIATE_TEST_SUITE_P(Languages, MainWindowRender,
                         ::testing::Values(RenderCase{"Chinese", "Language.ini", "main-window.png"},
                                           RenderCase{"English", "Language.en.ini", "main-window-en.png"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(MessageBoxCaption, ANarrowBoxIsWidenedToItsCaption) {
  // One short caption and one long caption.
  for (const char* caption : {"错误提示", "Kestrin/Movaris Tunewright V1.0.0.0"}) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(caption), QStringLiteral("ErrMsg5: **"), QMessageBox::Ok);
    fit_to_caption(box);
    box.show();
    QCoreApplication::processEvents();
    // The title bar font is taken as the bold font of the title bar class, since the box's own
    // title bar cannot be measured.
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    EXPECT_GE(box.width(), QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 100) << caption;
    box.hide();
  }
}

class SingleCopy : public WindowTest {};

TEST_F(SingleCopy, ALaterStartRestoresAndRaisesTheMinimisedWindow) {
  // Including the process id keeps this name apart from other test runs going on at the same time.
  const QString name = QStringLiteral("tunewright-inprocess-%1").arg(QCoreApplication::applicationPid());
  SingleInstance first(name);
  ASSERT_TRUE(first.acquire());
  const auto window = open_window();
  // A request from a later start reaches the window only through this connection.
  QObject::connect(&first, &SingleInstance::showRequested, window.get(), &CTunewrightDlg::bring_to_front);
  window->showMinimized();
  ASSERT_TRUE(window->isMinimized());

  SingleInstance second(name);
  EXPECT_FALSE(second.acquire()) << "the name is taken";
  // This returns true once the request has been delivered to the first instance; its signal then
  // restores the minimised window.
  EXPECT_TRUE(second.ask_first_to_show());
  EXPECT_TRUE(wait_until([&] { return !window->isMinimized(); }));
  EXPECT_TRUE(window->isVisible());
}

// Starts the built program with its own instance name, from a folder that
// holds Language.ini, against this test's simulator.
class SecondStart : public WindowTest {
 protected:
  std::unique_ptr<QProcess> start_program() {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each copy started by this test uses the same name, so the second one finds the first.
    env.insert("TUNEWRIGHT_INSTANCE", instance);
    // The lock file is created under TMPDIR, which is how the test below finds it in dir.
    env.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Any settings the program reads or writes stay inside the test folder.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(QString::fromStdString(dir.path().string()));
    process->setProgram(TUNEWRIGHT_PROGRAM);
    process->start();
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
  }

  QString instance = QStringLiteral("tunewright-test-%1").arg(QCoreApplication::applicationPid());
};

TEST_F(SecondStart, AsksTheFirstToShowItsWindowAndEnds) {
  auto first = start_program();
  const auto lock = dir / (instance.toStdString() + ".lock");
  // The lock and data.txt together show that the first copy has claimed the name and opened its
  // log.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(lock) && std::filesystem::exists(dir / "data.txt"); }));
  ASSERT_TRUE(wait_until([&] { return !frames("CMD_READ_IDENTITY").empty(); })) << "the first copy connected";
  // The log is overwritten with a known line, so any write by the second copy would show up.
  std::ofstream(dir / "data.txt") << "burn-in cycle 1\n";

  auto second = start_program();
  // The second copy must end on its own within 20 s.
  ASSERT_TRUE(second->waitForFinished(20000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(read_bytes(dir / "data.txt"), "burn-in cycle 1\n") << "the second copy leaves the log alone";
  EXPECT_TRUE(wait_until(
      [&] { return first->readAllStandardError().contains("Another start of the program asked for this window."); }));
  EXPECT_EQ(first->state(), QProcess::Running);

  // The first copy does not end by itself, so the test stops it.
  first->terminate();
  first->waitForFinished(10000);
}

}  // namespace
}  // namespace tunewright::testing
