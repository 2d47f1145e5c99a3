// The jobs that write the controller's parameters or read them all, caught by
// an outage halfway: a pulled cable (the simulator silent) or a power cut
// (the simulator gone, then started again from its flash). The program runs
// as the engineer has it, the main window logged in and polling, the tool
// window opened from it. Each job tells the engineer, shows nothing as saved
// that was not, and once the controller is back the same job, started again
// from the same window, succeeds: no restart of the program.
//
// The library's reply waits are real time (a lost exchange costs it about
// 1.5 s); the program's own waits are short test settings.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <fstream>
#include <functional>

#include "movaris/protocol/catalogue.h"
#include "temp_dir.h"
#include "tunewright/backup_file.h"
#include "tunewright/demo/joystick_dialog.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/more_page.h"
#include "tunewright/tuning/oscope_page.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/program_state.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_READ_PARAM;
using movaris::protocol::CMD_WRITE_PARAM;
using movaris::protocol::pass_through_code;
using movaris::sim::Model;
using namespace std::chrono_literals;

enum class Outage { cable, power };

// What a job does, what it writes, and how to see that it did.
struct Job {
  const char* name;
  // Opens its window (or none) and types its change; returns the window.
  std::function<QWidget*(CTunewrightDlg&)> prepare;
  // Presses the button that runs it.
  std::function<void(QWidget*)> run;
  // The command at which the outage strikes.
  movaris::protocol::Command strike_at;
  // A parameter the job stores, and the word it stores there.
  int param;
  std::uint32_t word;
};

class OutageWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    theApp.timings.reconnect_period = 100ms;
    window = open_window();
    log_in(*window);
  }
  void TearDown() override {
    theApp.close_tool_windows();
    window.reset();
    WindowTest::TearDown();
  }
  std::uint32_t stored(int n) {
    return sim().with_model([n](Model& m) { return m.parameters.flash()[static_cast<std::size_t>(n)]; });
  }
  // The next command of that kind takes the controller away first.
  void strike_at(movaris::protocol::Command command, Outage outage) {
    controller.on_pause = [this, outage] {
      controller.pause_code = -1;
      if (outage == Outage::cable)
        silence_controller();
      else
        kill_controller();
    };
    controller.pause_code = pass_through_code(command);
  }
  // Once the main window has seen the controller gone (the engineer sees
  // "not connected"), it comes back.
  void bring_back(Outage outage) {
    ASSERT_TRUE(wait_until([&] { return window->link_lost(); }, 10s)) << "the main window saw it gone";
    if (outage == Outage::cable)
      speak_again();
    else
      restart_controller();
  }
  // The main window found the controller gone and then back, by itself.
  bool connected_again() const { return g_connected == 1 && !window->link_lost(); }

  std::unique_ptr<CTunewrightDlg> window;
};

class WriteOutage : public OutageWindow, public ::testing::WithParamInterface<std::tuple<Job, Outage>> {};

// Free helpers for the job table.
void press(const QWidget* window, int id) {
  auto* button = control<QAbstractButton>(window, id);
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

CGuideSheet* open_sheet(CTunewrightDlg& main, int page) {
  press(&main, 1000);
  auto* sheet = qobject_cast<CGuideSheet*>(theApp.m_pGuideSheet.data());
  sheet->tabs()->setCurrentIndex(page);
  return sheet;
}

void type(QWidget* window, int id, const char* text) {
  control<QLineEdit>(window, id)->setText(QString::fromUtf8(text));
}

QWidget* page_of(QWidget* window, int index) { return qobject_cast<CGuideSheet*>(window)->page(index); }

const Job kApply{"Apply",
                 [](CTunewrightDlg& main) -> QWidget* {
                   CGuideSheet* sheet = open_sheet(main, 0);
                   type(sheet->page(0), 2024, "2.5");
                   return sheet;
                 },
                 [](QWidget* sheet) { press(page_of(sheet, 0), 1345); },
                 CMD_WRITE_PARAM,
                 135,
                 std::bit_cast<std::uint32_t>(2.5f)};

const Job kOptionsSave{"OptionsSave",
                       [](CTunewrightDlg& main) -> QWidget* {
                         CGuideSheet* sheet = open_sheet(main, 2);
                         type(sheet->page(2), 1545, "5");
                         return sheet;
                       },
                       [](QWidget* sheet) { press(page_of(sheet, 2), 1544); },
                       CMD_WRITE_PARAM,
                       1925,
                       5};

const Job kPidSave{"PidSave",
                   [](CTunewrightDlg& main) -> QWidget* {
                     CGuideSheet* sheet = open_sheet(main, 1);
                     type(sheet->page(1), 1499, "30");
                     return sheet;
                   },
                   [](QWidget* sheet) { press(page_of(sheet, 1), 1068); },
                   CMD_WRITE_PARAM,
                   110,
                   std::bit_cast<std::uint32_t>(30.0f)};

const Job kJoystickApply{"JoystickApply",
                         [](CTunewrightDlg& main) -> QWidget* {
                           press(&main, 1004);
                           QWidget* joystick = theApp.m_pJoystickDlg;
                           type(joystick, 1493, "45");
                           return joystick;
                         },
                         [](QWidget* joystick) { press(joystick, 1331); },
                         CMD_WRITE_PARAM,
                         46,
                         45000};

// Tells, stores nothing that was not told, and stores it all once back.
TEST_P(WriteOutage, IsToldAndTheSameJobSucceedsOnceTheControllerIsBack) {
  const auto& [job, outage] = GetParam();
  const std::uint32_t before = stored(job.param);
  ASSERT_NE(before, job.word);
  QWidget* tool = job.prepare(*window);
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(prompt.messages.empty());

  strike_at(job.strike_at, outage);
  job.run(tool);
  ASSERT_EQ(controller.paused, 1);
  ASSERT_TRUE(wait_until([&] { return !prompt.messages.empty(); }, 10s));
  ASSERT_EQ(prompt.messages.size(), 1u) << "told once";
  const Notice told = prompt.messages[0].notice;
  EXPECT_EQ(told.icon, NoticeIcon::error);
  EXPECT_EQ(told.text.rfind(lookup_text("Write failures", "Not saved"), 0), 0u) << told.text;
  EXPECT_NE(told.text.find(lookup_text("Write failures", "Not stored")), std::string::npos) << told.text;
  EXPECT_EQ(stored(job.param), before) << "nothing stored";
  if (job.name == std::string("Apply")) {
    EXPECT_TRUE(qobject_cast<CParamPage*>(page_of(tool, 0))->modified()) << "nothing shown as applied";
  }

  ASSERT_NO_FATAL_FAILURE(bring_back(outage));
  ASSERT_TRUE(wait_until([&] { return connected_again() && tool->isEnabled(); }, 10s)) << window->status_text();
  job.run(tool);
  ASSERT_TRUE(wait_until([&] { return stored(job.param) == job.word; }, 10s));
  EXPECT_EQ(prompt.messages.size(), 1u) << "nothing more to tell";
}

INSTANTIATE_TEST_SUITE_P(Jobs, WriteOutage,
                         ::testing::Combine(::testing::Values(kApply, kOptionsSave, kPidSave, kJoystickApply),
                                            ::testing::Values(Outage::cable, Outage::power)),
                         [](const ::testing::TestParamInfo<std::tuple<Job, Outage>>& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == Outage::cable ? "CablePulled" : "PowerCut");
                         });

// The backup and the import under the same outages: the engineer is told
// (the backup by its question about the failed reads, the import by its
// failure box), no file or store is made of what failed, and both run again
// once the controller is back.
class MaintenanceOutage : public OutageWindow, public ::testing::WithParamInterface<Outage> {};

TEST_P(MaintenanceOutage, BackupTellsWritesNoFileAndRunsAgain) {
  const Outage outage = GetParam();
  const auto file = dir / "backup.ini";
  strike_at(CMD_READ_PARAM, outage);
  prompt.files.push_back(file);
  prompt.answers = {PromptAnswer::no};
  click(window.get(), 1003);
  ASSERT_TRUE(wait_until([&] { return !prompt.messages.empty(); }, 20s));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::yes_no) << "the failed reads put to the engineer";
  EXPECT_NE(prompt.messages[0].notice.text.find("rtn="), std::string::npos) << prompt.messages[0].notice.text;
  EXPECT_FALSE(std::filesystem::exists(file)) << "No writes nothing";

  ASSERT_NO_FATAL_FAILURE(bring_back(outage));
  ASSERT_TRUE(wait_until([&] { return connected_again() && enabled(window.get(), 1003); }, 10s));
  prompt.files.push_back(file);
  click(window.get(), 1003);
  ASSERT_TRUE(wait_until([&] { return prompt.messages.size() == 2 && enabled(window.get(), 1003); }, 20s));
  EXPECT_EQ(prompt.messages[1].notice, backup_notice({}));
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_P(MaintenanceOutage, ImportTellsStoresNothingAndRunsAgain) {
  const Outage outage = GetParam();
  // A backup of the controller with one value changed.
  const auto file = dir / "backup.ini";
  prompt.files.push_back(file);
  click(window.get(), 1003);
  ASSERT_TRUE(wait_until([&] { return prompt.messages.size() == 1 && enabled(window.get(), 1003); }, 20s));
  std::string text = read_bytes(file);
  const auto at = text.find("\nP1941=");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, text.find('\t', at) - at, "\nP1941=77");
  dir.write("backup.ini", text);
  const std::uint32_t before = stored(1941);
  ASSERT_NE(before, 77u);
  sim().clear_journal();

  strike_at(CMD_WRITE_PARAM, outage);
  prompt.files.push_back(file);
  click(window.get(), 1006);
  ASSERT_TRUE(wait_until([&] { return prompt.messages.size() == 2; }, 20s));
  EXPECT_EQ(prompt.messages[1].notice.icon, NoticeIcon::error);
  EXPECT_EQ(prompt.messages[1].notice.text.rfind(lookup_text("Start Page", "Communication error"), 0), 0u)
      << prompt.messages[1].notice.text;
  EXPECT_TRUE(frames("CMD_STORE_FLASH").empty());
  EXPECT_EQ(stored(1941), before);

  ASSERT_NO_FATAL_FAILURE(bring_back(outage));
  ASSERT_TRUE(wait_until([&] { return connected_again() && enabled(window.get(), 1006); }, 10s));
  prompt.files.push_back(file);
  click(window.get(), 1006);
  ASSERT_TRUE(wait_until([&] { return prompt.messages.size() == 3 && enabled(window.get(), 1003); }, 30s));
  EXPECT_EQ(prompt.messages[2].notice.text, lookup_text("Start Page", "Please turn the power back") + "...");
  EXPECT_EQ(stored(1941), 77u);
}

INSTANTIATE_TEST_SUITE_P(Outages, MaintenanceOutage, ::testing::Values(Outage::cable, Outage::power),
                         [](const ::testing::TestParamInfo<Outage>& test) {
                           return test.param == Outage::cable ? "CablePulled" : "PowerCut";
                         });

}  // namespace
}  // namespace tunewright::testing
