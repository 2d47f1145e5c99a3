// The maintenance buttons driven as an engineer does: backup, import,
// factory defaults and firmware update, with the file dialogs and boxes
// answered by the test.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include "movaris/sim/parameters.h"
#include "named_pipe.h"
#include "tunewright/backup_file.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/delay_dialog.h"
#include "tunewright/widgets/program_state.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_FLASH_WRITE_BLOCK;
using movaris::protocol::CMD_READ_STATUS;
using movaris::protocol::CMD_STORE_FLASH;
using movaris::protocol::pass_through_code;
using movaris::sim::Fault;
using movaris::sim::Model;

// Each test starts with the main window opened, shown and logged in; TearDown destroys the window
// before the base fixture's own TearDown runs.
class Maintenance : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window = open_window();
    window->show();
    log_in(*window);
  }
  void TearDown() override {
    window.reset();
    WindowTest::TearDown();
  }
  // Waits, within wait_until's limit, for at least n recorded boxes; more may be present by then.
  bool message_count_reaches(std::size_t n) {
    return wait_until([&] { return prompt.messages.size() >= n; });
  }
  // Writes a backup of the simulator's present parameters straight through ParameterBackup, not
  // through the button, for tests that need a valid file to import.
  std::filesystem::path make_backup() {
    const auto file = dir / "backup.ini";
    ParameterBackup backup(*theApp.controller, clock);
    EXPECT_TRUE(backup.run(file).ok());
    return file;
  }
  // Working copy of parameter n, read through the model.
  std::uint32_t working(int n) {
    return sim().with_model([n](Model& m) { return m.parameters.working()[static_cast<std::size_t>(n)]; });
  }
  // Flash copy of parameter n, which only a store to flash changes.
  std::uint32_t stored(int n) {
    return sim().with_model([n](Model& m) { return m.parameters.flash()[static_cast<std::size_t>(n)]; });
  }

  std::unique_ptr<CTunewrightDlg> window;
};

TEST_F(Maintenance, BackupWritesTheChosenFileAndReportsSuccess) {
  const auto file = dir / "saved.ini";
  // The queued path answers the next file dialog.
  prompt.files.push_back(file);
  click(window.get(), 1003);
  // Checked straight after the click: the backup is still running, so the button must already be
  // off.
  EXPECT_FALSE(enabled(window.get(), 1003)) << "disabled while the backup runs";
  ASSERT_TRUE(message_count_reaches(1));
  ASSERT_EQ(prompt.requests.size(), 1u);
  // The file dialog is offered this default name and filter.
  EXPECT_EQ(prompt.requests[0].file_name.toStdString(), "MovarisPlus Param-169552957.ini");
  EXPECT_EQ(prompt.requests[0].filter.toStdString(), "Text Files(*.ini)");
  EXPECT_EQ(prompt.messages[0].notice, (Notice{"操作成功.", "参数备份", NoticeIcon::information}));
  // A written backup starts with this header line, ending in CRLF.
  EXPECT_TRUE(read_bytes(file).starts_with(";MovarisP Backup V1.1\r\n"));
  EXPECT_TRUE(enabled(window.get(), 1003));
}

TEST_F(Maintenance, ClosingDuringABackupWaitsForItWithoutBlockingTheWindow) {
  // Raw command 39 is held for 300 ms, so the close comes while the backup is still reading.
  controller.pause_code = 39;  // the backup's first read
  controller.pause = std::chrono::milliseconds(300);
  prompt.files.push_back(dir / "saved.ini");
  click(window.get(), 1003);
  // The journal is cleared after the click, so it holds only what follows.
  sim().clear_journal();
  const auto asked = std::chrono::steady_clock::now();
  window->close();
  // 250 ms is less than the 300 ms pause, so a close that waited for the backup inside the call
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(250)) << "close returns at once";
  EXPECT_TRUE(window->isVisible()) << "the backup still runs";
  // While the close is pending, controls 1407, 1540 and 1003 stay disabled.
  for (const int id : {1407, 1540, 1003}) EXPECT_FALSE(enabled(window.get(), id)) << id;

  ASSERT_TRUE(wait_until([&] { return !window->isVisible(); }));
  EXPECT_TRUE(prompt.messages.empty()) << "closing drops the backup's report";
  EXPECT_TRUE(read_bytes(dir / "saved.ini").ends_with(";End")) << "the backup completed";
  const auto journal = sim().journal();
  // From the first CMD_ACCESS_CODE onward no CMD_READ_PARAM may appear, so the access code must
  // follow the backup's last read.
  const auto lock =
      std::find_if(journal.begin(), journal.end(), [](const auto& entry) { return entry.name == "CMD_ACCESS_CODE"; });
  ASSERT_NE(lock, journal.end());
  EXPECT_TRUE(std::none_of(lock, journal.end(), [](const auto& entry) { return entry.name == "CMD_READ_PARAM"; }))
      << "the controller is locked after the backup's last read";
}

TEST_F(Maintenance, CancelledBackupWritesNothingAndSaysNothing) {
  // No path is queued in prompt.files, so the file dialog is cancelled.
  click(window.get(), 1003);
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompt.messages.empty());
  // Passes when the folder is empty, or when the default-named file is absent from it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()) ||
              !std::filesystem::exists(dir / "MovarisPlus Param-169552957.ini"));
  EXPECT_TRUE(enabled(window.get(), 1003));
}

TEST_F(Maintenance, ABackupWithAReadThatFailsTwiceAsksAndNoWritesNothing) {
  // Parameter 1900 is made unknown to the simulator, so its read fails and the question names it
  // with the returned code.
  sim().with_model([](Model& m) { m.parameters.unknown = {1900}; });
  const auto file = dir / "saved.ini";
  prompt.files.push_back(file);
  // No is queued as the answer to the question box.
  prompt.answers.push_back(PromptAnswer::no);
  click(window.get(), 1003);
  // Waits for the button to come back on, then processes events so that any box after No would be
  // recorded before counting.
  ASSERT_TRUE(wait_until([&] { return enabled(window.get(), 1003); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(prompt.messages.size(), 1u) << "the question, and nothing after No";
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::yes_no);
  EXPECT_EQ(prompt.messages[0].notice.caption, "参数备份");
  EXPECT_EQ(prompt.messages[0].notice.icon, NoticeIcon::question);
  EXPECT_NE(prompt.messages[0].notice.text.find("读取 P1900 失败（rtn=228）"), std::string::npos)
      << prompt.messages[0].notice.text;
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Maintenance, ABackupWithAReadThatFailsTwiceIsWrittenOnYes) {
  sim().with_model([](Model& m) { m.parameters.unknown = {1900}; });
  const auto file = dir / "saved.ini";
  prompt.files.push_back(file);
  prompt.answers.push_back(PromptAnswer::yes);
  click(window.get(), 1003);
  ASSERT_TRUE(message_count_reaches(2));
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::yes_no);
  EXPECT_EQ(prompt.messages[1].notice, (Notice{"操作成功.", "参数备份", NoticeIcon::information}));
  // With Yes the file is still written, through its trailer line.
  const std::string bytes = read_bytes(file);
  EXPECT_NE(bytes.find(";Hardware function config:.0.1"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\r\n;End"));
  EXPECT_TRUE(enabled(window.get(), 1003));
}

// The parameter is the shipped texts file to load.
class UnwritableBackupFolder : public Maintenance, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnwritableBackupFolder, NamesTheChosenFileAndTheReasonInTheUsersLanguage) {
  const bool english = std::string_view(GetParam()) == "Language.en.ini";
  // Overwrites Language.ini with the shipped file of this language plus the fixture's extra_texts.
  dir.write("Language.ini",
            read_bytes(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / GetParam()) + extra_texts());
  // The folder does not exist; the test also checks that the backup does not create it.
  const auto file = dir / "no such folder" / "saved.ini";
  prompt.files.push_back(file);
  click(window.get(), 1003);
  ASSERT_TRUE(message_count_reaches(1));
  EXPECT_EQ(
      prompt.messages[0].notice,
      (Notice{english ? join("Backup failed, the file cannot be written: ", file.string(), ": no such file or folder")
                      : join("参数备份失败，文件无法写入：", file.string(), "：文件或文件夹不存在"),
              "参数备份", NoticeIcon::error}));
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
  EXPECT_TRUE(enabled(window.get(), 1003));
}

INSTANTIATE_TEST_SUITE_P(Languages, UnwritableBackupFolder, ::testing::Values("Language.ini", "Language.en.ini"),
                         [](const auto& param_info) {
                           return std::string(std::string_view(param_info.param) == "Language.ini" ? "Chinese"
                                                                                                   : "English");
                         });

// expected gets the window title, since the defaults box uses it as the caption.
struct NoLinkCase {
  const char* name;
  int button;
  std::function<Notice(const std::string& window_title)> expected;
};

class NoLink : public Maintenance, public ::testing::WithParamInterface<NoLinkCase> {};

TEST_P(NoLink, TheProbeStopsTheButtonBeforeAnyDialog) {
  // Every status read is dropped, so the button's link probe fails before any file dialog.
  sim().inject(Fault::drop(CMD_READ_STATUS).always());
  click(window.get(), GetParam().button);
  // Checked straight after the click with no wait, so the refusal must already be recorded when
  // click returns.
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice, GetParam().expected(window->m_titleText()));
  EXPECT_TRUE(prompt.requests.empty()) << "no file dialog";
  EXPECT_TRUE(enabled(window.get(), GetParam().button));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, NoLink,
    ::testing::Values(NoLinkCase{"Backup", 1003,
                                 [](const std::string&) {
                                   return Notice{"请检查通讯连接！", "参数备份", NoticeIcon::error};
                                 }},
                      NoLinkCase{"Import", 1006,
                                 [](const std::string&) {
                                   // The import's caption comes from the Setting guide step1
                                   // section, its message from the start page texts.
                                   return Notice{start_page("Communication error"),
                                                 lookup_text("Setting guide step1", "Annotate "), NoticeIcon::error};
                                 }},
                      NoLinkCase{"Defaults", 1002,
                                 [](const std::string& title) {
                                   return Notice{start_page("Communication error"), title, NoticeIcon::error};
                                 }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Watches the wait dialog through its show and hide events, and notes how
// many flash stores the simulator had received when it closed.
struct WaitDialogWatch : QObject {
  // Installed on the application object, so it sees the events of every object, including wait
  // dialogs made later; the destructor removes it again.
  explicit WaitDialogWatch(movaris::sim::Server& server) : sim(server) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~WaitDialogWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

  movaris::sim::Server& sim;
  bool seen = false;
  bool open = false;
  std::size_t stores_when_closed = 0;

  // Counts the journal's CMD_STORE_FLASH entries only on the first Hide after a Show; returning
  // false lets every event reach its object unchanged.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (qobject_cast<CDelayDialog*>(object) != nullptr) {
      if (event->type() == QEvent::Show) seen = open = true;
      if (event->type() == QEvent::Hide && open) {
        open = false;
        const auto journal = sim.journal();
        stores_when_closed = static_cast<std::size_t>(std::count_if(
            journal.begin(), journal.end(), [](const auto& entry) { return entry.name == "CMD_STORE_FLASH"; }));
      }
    }
    return false;
  }
};

TEST_F(Maintenance, ImportWritesStoresAndAsksForAPowerCycleAfterTheWaitDialog) {
  const auto file = make_backup();
  // P221 is changed after the backup, so the import has to write the file's value back.
  sim().with_model([](Model& m) { m.parameters.working()[221] = 5; });
  prompt.files.push_back(file);
  WaitDialogWatch watch(sim());
  click(window.get(), 1006);
  EXPECT_FALSE(enabled(window.get(), 1006));
  ASSERT_TRUE(message_count_reaches(1));
  EXPECT_TRUE(watch.seen);
  // The box must come after the dialog's Hide has been seen.
  EXPECT_FALSE(watch.open) << "the box comes after the wait dialog has closed";
  EXPECT_EQ(prompt.messages[0].notice,
            (Notice{start_page("Please turn the power back") + "...", "提示", NoticeIcon::exclamation}));
  EXPECT_NE(working(221), 5u) << "P221 written back from the file";
  EXPECT_EQ(stored(221), working(221)) << "stored to flash";
  EXPECT_TRUE(enabled(window.get(), 1006));
}

TEST_F(Maintenance, WaitDialogStaysOpenUntilTheStoreHasEnded) {
  const auto file = make_backup();
  // The store takes far longer than the wait dialog's own run.
  controller.pause_code = 91;
  controller.pause = std::chrono::milliseconds(400);
  prompt.files.push_back(file);
  WaitDialogWatch watch(sim());
  click(window.get(), 1006);
  ASSERT_TRUE(message_count_reaches(1));
  EXPECT_TRUE(watch.seen);
  // Exactly one store had been recorded when the dialog hid.
  EXPECT_EQ(watch.stores_when_closed, 1u) << "closed only after the store, long past its 60 ms run";
  EXPECT_EQ(prompt.messages[0].notice.text, start_page("Please turn the power back") + "...");
}

TEST_F(Maintenance, AFailedStoreIsReportedInsteadOfSuccess) {
  const auto file = make_backup();
  // Every store reply carries this status byte, so the import has to report an error.
  sim().inject(Fault::status_byte(CMD_STORE_FLASH, 0xE6).always());
  prompt.files.push_back(file);
  click(window.get(), 1006);
  ASSERT_TRUE(message_count_reaches(1));
  const Notice& notice = prompt.messages[0].notice;
  EXPECT_TRUE(notice.text.starts_with(start_page("Communication error"))) << notice.text;
  EXPECT_EQ(notice.icon, NoticeIcon::error);
}

TEST_F(Maintenance, ImportOfAFileThatIsNoBackupWritesNothing) {
  // The header differs from a real backup only in the case of its first letter, and must still be
  // refused.
  prompt.files.push_back(dir.write("other.ini", ";movarisP Backup V1.1\r\nP221=5\r\n"));
  sim().clear_journal();
  click(window.get(), 1006);
  ASSERT_TRUE(message_count_reaches(1));
  EXPECT_EQ(prompt.messages[0].notice.text, "File not be matched. Import failed!\n文件不匹配,参数导入失败!");
  // Not a single parameter write was sent.
  EXPECT_TRUE(frames("CMD_WRITE_PARAM").empty());
}

TEST_F(Maintenance, DefaultsAskFirstAndCancelWritesNothing) {
  sim().clear_journal();
  // Cancel is queued as the answer to the confirmation.
  prompt.answers.push_back(PromptAnswer::cancel);
  click(window.get(), 1002);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::ok_cancel);
  // The caption key is looked up exactly as spelled in the texts.
  EXPECT_EQ(prompt.messages[0].notice, (Notice{start_page("Are you sure load default"),
                                               lookup_text("Setting guide step1", "Warring"), NoticeIcon::question}));
  QCoreApplication::processEvents();
  EXPECT_TRUE(frames("CMD_WRITE_PARAM").empty());
}

TEST_F(Maintenance, DefaultsWriteTheRequestStoreAndAskForAPowerCycle) {
  WaitDialogWatch watch(sim());
  click(window.get(), 1002);
  // The first box is the question and the second the request for a power cycle.
  ASSERT_TRUE(message_count_reaches(2));
  EXPECT_TRUE(watch.seen);
  EXPECT_EQ(prompt.messages[1].notice, (Notice{start_page("Please turn the power back"), "", NoticeIcon::exclamation}))
      << "no caption, unlike the import's request for a power cycle";
  // Checks the word in parameter 98's flash copy and the working values at offset 16 in the 100,
  // 200 and 300 blocks.
  EXPECT_EQ(stored(98), 0x15A55A5Au);
  for (const int n : {116, 216, 316}) EXPECT_EQ(working(n), 50u) << n;
  EXPECT_TRUE(enabled(window.get(), 1002));
}

class FirmwareUpdateButton : public Maintenance {
 protected:
  // Writes a file of size bytes, each the same byte; the tests below vary only its name and size.
  std::filesystem::path image(const std::string& name, std::size_t size) {
    return dir.write(name, std::string(size, '\x5A'));
  }
};

TEST_F(FirmwareUpdateButton, RunsTheUpdateWithTheLogInTheStatusAndEveryOtherButtonOff) {
  // A bare widget is set as the demo window, so the test can see it cleared when the update
  // starts.
  theApp.m_pDemoDlg = new QWidget;
  prompt.files.push_back(image("MovarisP_20230906_main.bin", 113));
  // The download waits until the poll has shown the erase's end.
  controller.pause_code = pass_through_code(CMD_FLASH_WRITE_BLOCK);
  controller.hold = true;
  click(window.get(), 1540);
  EXPECT_EQ(theApp.m_pDemoDlg, nullptr) << "tool windows closed first";
  ASSERT_TRUE(window->update_running());
  for (const int id : {1407, 1014, 1540, 1000, 1003, 1006, 1002}) EXPECT_FALSE(enabled(window.get(), id)) << id;

  // Closing while it runs asks first; Cancel keeps the window.
  prompt.answers.push_back(PromptAnswer::cancel);
  window->close();
  // The question is the only box recorded so far.
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::ok_cancel);
  EXPECT_TRUE(window->isVisible());

  EXPECT_TRUE(wait_until([&] { return window->status_text().find("擦除已完成") != std::string::npos; }))
      << "the poll mirrors the log while the update runs";
  // Releasing hold lets the download run on to its end.
  controller.hold = false;
  ASSERT_TRUE(wait_until([&] { return !window->update_running(); }));
  // The status ends with the version the controller reports after the update.
  EXPECT_EQ(window->status_text(), "更新完毕! MDSP版本:20230907\r\n请重启软件.");
  EXPECT_EQ(sim().with_model([](Model& m) { return m.firmware.updates_completed; }), 1);
  EXPECT_TRUE(enabled(window.get(), 1540));
  EXPECT_TRUE(enabled(window.get(), 1407));
  // These stay off after the update until someone logs in again.
  for (const int id : {1000, 1003, 1006, 1002})
    EXPECT_FALSE(enabled(window.get(), id)) << id << ": a new login is needed";
  EXPECT_EQ(prompt.messages.size(), 1u) << "the update shows no box of its own";
}

// size is the byte count of the written image; text is the expected message.
struct RefusedImage {
  const char* name;
  std::string file;  // empty: the file dialog is cancelled
  std::size_t size;
  std::function<std::string()> text;
};

// Texts are wrapped in functions, so start page lookups run inside the test, after the fixture has
// loaded the texts, and not when the cases are built.
std::function<std::string()> fixed(std::string text) {
  return [text] { return text; };
}
std::function<std::string()> start_page_text(std::string key) {
  return [key] { return lookup_text("Start page", key); };
}

class RefusedImages : public FirmwareUpdateButton, public ::testing::WithParamInterface<RefusedImage> {};

TEST_P(RefusedImages, AreReportedAndNothingStarts) {
  // An empty file name queues no path, so the dialog is cancelled.
  if (!GetParam().file.empty()) prompt.files.push_back(image(GetParam().file, GetParam().size));
  sim().clear_journal();
  click(window.get(), 1540);
  // The image is read on a worker: its size is told when the read has ended.
  ASSERT_TRUE(message_count_reaches(1));
  // Events are processed after the first box, so a second box would be counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, GetParam().text());
  EXPECT_EQ(prompt.messages[0].notice.caption, window->m_titleText());
  EXPECT_FALSE(window->update_running());
  EXPECT_TRUE(enabled(window.get(), 1540));
  EXPECT_TRUE(frames("CMD_FLASH_ERASE").empty());
}

// 1048577 is one byte more than 1 MiB.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedImages,
                         ::testing::Values(RefusedImage{"Cancelled", "", 0, start_page_text("Firmware update cancel")},
                                           RefusedImage{"NotBin", "MovarisP_20230906_main.hex", 10,
                                                        fixed("固件程序格式不匹配，请选择有效的固件程序！")},
                                           RefusedImage{"OtherController", "Other_20230906_main.bin", 10,
                                                        fixed("固件程序与控制器类型不匹配，请选择有效的固件程序！")},
                                           RefusedImage{"OlderVersion", "MovarisP_20200101_main.bin", 10,
                                                        fixed("固件程序与控制器版本不匹配，请选择有效的固件程序！")},
                                           RefusedImage{"PrefixNotAtTheStart", "New_MovarisP_20230906_main.bin", 10,
                                                        start_page_text("Firmware version error")},
                                           RefusedImage{"TensDigitOfOtherParity", "MovarisP_20230916_main.bin", 10,
                                                        start_page_text("Firmware version error")},
                                           RefusedImage{"TooLarge", "MovarisP_20230906_main.bin", 1048577,
                                                        start_page_text("Firmware file too large")}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A named pipe or a folder chosen in the file dialog of the backup, the
// import or the firmware update: refused at once, with the reason, and
// nothing read from the controller, written to it or to the path.
struct NotAFileCase {
  const char* name;
  int button;
  bool pipe;            // else a folder
  const char* caption;  // empty: the window's title
};

// Prints a case by its name in googletest output.
void PrintTo(const NotAFileCase& c, std::ostream* out) { *out << c.name; }

class NotAFileChosen : public Maintenance, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFileChosen, IsRefusedAtOnceAndNothingIsSent) {
  // Named as each job wants its file, so only what it is can refuse it.
  const auto path = dir / (GetParam().button == 1540 ? "MovarisP_20230906_main.bin" : "backup.ini");
  // A pipe object is made in every case; for the folder cases it sits at an unused path and the
  // folder takes the job's file name.
  NamedPipe pipe(GetParam().pipe ? path : dir / "unused");
  if (!GetParam().pipe) std::filesystem::create_directory(path);
  ASSERT_TRUE(std::filesystem::exists(path));
  prompt.files.push_back(path);
  sim().clear_journal();
  // The breaker watches the pipe for 10 s, the same limit the elapsed-time check below uses.
  const HangBreaker breaker(pipe, std::chrono::seconds(10));
  const auto clicked = std::chrono::steady_clock::now();
  click(window.get(), GetParam().button);
  ASSERT_TRUE(message_count_reaches(1));
  EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(10)) << "hung on the path";

  ASSERT_EQ(prompt.messages.size(), 1u);
  const Notice& notice = prompt.messages[0].notice;
  // The message must hold both the reason for this kind of path and the path itself.
  const std::string reason =
      lookup_text("Start Page", GetParam().pipe ? "File reason is pipe" : "File reason is folder");
  EXPECT_NE(notice.text.find(reason), std::string::npos) << notice.text;
  EXPECT_NE(notice.text.find(path.string()), std::string::npos) << notice.text;
  // An empty caption in the case stands for the window's title.
  EXPECT_EQ(notice.caption, *GetParam().caption != '\0' ? GetParam().caption : window->m_titleText());
  EXPECT_EQ(notice.icon, NoticeIcon::error);
  EXPECT_TRUE(wait_until([&] { return enabled(window.get(), GetParam().button); }));
  EXPECT_FALSE(window->update_running());
  for (const char* command : {"CMD_READ_MONITOR", "CMD_WRITE_PARAM", "CMD_FLASH_ERASE", "CMD_STORE_FLASH"})
    EXPECT_TRUE(frames(command).empty()) << command;
  // Nothing may touch the chosen path: the pipe stays intact, or the folder stays empty.
  if (GetParam().pipe) {
    EXPECT_TRUE(pipe.intact());
  } else {
    EXPECT_TRUE(std::filesystem::is_empty(path));
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, NotAFileChosen,
                         ::testing::Values(NotAFileCase{"BackupToAPipe", 1003, true, "参数备份"},
                                           NotAFileCase{"BackupToAFolder", 1003, false, "参数备份"},
                                           NotAFileCase{"ImportFromAPipe", 1006, true, "参数导入"},
                                           NotAFileCase{"ImportFromAFolder", 1006, false, "参数导入"},
                                           NotAFileCase{"FirmwareFromAPipe", 1540, true, ""},
                                           NotAFileCase{"FirmwareFromAFolder", 1540, false, ""}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tunewright::testing
