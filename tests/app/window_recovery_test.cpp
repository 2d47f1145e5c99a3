// The main window when the controller goes away and comes back: it keeps
// answering, shows that the controller is gone, turns off what needs it,
// connects again by itself and carries on where it was, the login included.
// Also the jobs caught by the outage: told, nothing shown as done that was
// not, and the same job done once the controller is back.
//
// These tests run in real time: they are about the window's own answering.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <thread>

#include "latency_probe.h"
#include "movaris.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/demo/demo_window.h"
#include "tunewright/demo/joystick_dialog.h"
#include "tunewright/factory_defaults.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/param_page.h"
#include "tunewright/widgets/program_state.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_FLASH_WRITE_BLOCK;
using movaris::protocol::CMD_STORE_FLASH;
using movaris::protocol::pass_through_code;
using movaris::sim::Fault;
using movaris::sim::Model;
using std::chrono::steady_clock;
using namespace std::chrono_literals;

// Buttons that need the controller (and a login).
constexpr int kControllerButtons[] = {1001, 1000, 1004, 1003, 1006, 1002, 1014};

class Recovery : public WindowTest {
 protected:
  // Opening the window before log_in matters: log_in acts on that window, and the login is what
  // the controller buttons are later checked against after a reconnect.
  void SetUp() override {
    WindowTest::SetUp();
    window = open_window();
    log_in(*window);
  }
  // The window is reset before the base TearDown, so it is destroyed while the fixture state it
  // was opened with still exists.
  void TearDown() override {
    window.reset();
    WindowTest::TearDown();
  }
  // True only when the last line of the status is the "Can not connect" text. A status that merely
  // contains it earlier does not count.
  bool shows_not_connected() const { return window->status_text().ends_with("\r\n" + start_page("Can not connect")); }
  // Matches the beginning of a successful connection report: the attempt text, then the success
  // text, then a line break.
  bool shows_report() const {
    return window->status_text().starts_with(start_page("Try to connect ") + start_page("Initial success ") + "\r\n");
  }
  // All three must hold together, so a wait on this ends only once the global flag, the window's
  // own link state and its status text agree.
  bool connected_again() const { return g_connected == 1 && !window->link_lost() && shows_report(); }
  // Processes events until the time comes.
  static void wait_until_time(steady_clock::time_point when) {
    // The one-minute limit is only a cap. Events keep being processed while waiting, so the
    // window's timers and reconnect attempts go on running until the given time.
    wait_until([&] { return steady_clock::now() >= when; }, std::chrono::minutes(1));
  }
  // Reads the unlock flag from the simulated controller's model, so it shows what the controller
  // holds rather than what the window displays.
  bool unlocked() {
    return sim().with_model([](Model& m) { return m.access.unlocked; });
  }
  // Reads word n of the simulated parameter flash. The cast assumes n is not negative.
  std::uint32_t stored(int n) {
    return sim().with_model([n](Model& m) { return m.parameters.flash()[static_cast<std::size_t>(n)]; });
  }

  std::unique_ptr<CTunewrightDlg> window;
};

// The whole outage runs in real time: loss detected, ten quiet seconds of retries, then
// reconnection with the login, the report, the tool windows and the error poll all restored.
TEST_F(Recovery, TenSecondsWithoutTheControllerNeitherFreezeTheWindowNorNeedARestart) {
  // A bare widget is registered as the joystick window so the test can see whether the outage
  // disables open tool windows. QPointer becomes null if the widget is deleted, instead of
  // dangling.
  const QPointer<QWidget> tool = new QWidget;
  theApp.m_pJoystickDlg = tool;
  ASSERT_TRUE(unlocked()) << "the FAE login";
  // The probe is created before the kill and read only after reconnection, so its worst gap covers
  // loss, outage and recovery.
  LatencyProbe latency;

  // Taken before kill_controller, so the ten-second wait below is measured from the loss itself
  // and not from its detection.
  const auto killed = steady_clock::now();
  kill_controller();
  ASSERT_TRUE(wait_until([&] { return shows_not_connected(); }, 5s)) << window->status_text();
  EXPECT_EQ(g_connected, 0);
  for (const int id : kControllerButtons) EXPECT_FALSE(enabled(window.get(), id)) << id;
  EXPECT_FALSE(enabled(window.get(), 1407)) << "login";
  EXPECT_TRUE(enabled(window.get(), 1540)) << "the firmware update sets the link up itself";
  EXPECT_FALSE(tool->isEnabled()) << "the open tool windows wait too";
  // The baseline is taken after the loss is shown, so the difference counts only the retries made
  // during the outage.
  const int initials_at_loss = controller.initials;

  wait_until_time(killed + 10s);
  EXPECT_TRUE(prompt.messages.empty()) << "quietly";
  EXPECT_TRUE(shows_not_connected());
  // Attempts are counted from the moment the loss was shown up to ten seconds after the kill, at
  // one every 2 s. That gives at most 5; 3 is still accepted when detecting the loss used up part
  // of the window.
  const int attempts = controller.initials - initials_at_loss;
  EXPECT_GE(attempts, 3) << "every 2 s";
  EXPECT_LE(attempts, 5);

  restart_controller();
  const auto back = steady_clock::now();
  ASSERT_TRUE(wait_until([&] { return connected_again(); }, 5s)) << window->status_text();
  // Measured from the restart, not from the kill. The bound of 3 s is one 2 s retry period plus
  // time for the connection itself.
  const auto reconnected_after = std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - back);
  RecordProperty("reconnected_after_ms", static_cast<int>(reconnected_after.count()));
  EXPECT_LT(reconnected_after, 3s);
  EXPECT_NE(window->status_text().find("CPU SN:169552957,20230906,4660,86"), std::string::npos) << "the report again";
  for (const int id : kControllerButtons) EXPECT_TRUE(enabled(window.get(), id)) << id << ": still logged in";
  EXPECT_TRUE(enabled(window.get(), 1407));
  EXPECT_TRUE(tool->isEnabled());
  // The restarted controller comes back locked, so the window must have sent the login's unlock
  // again on reconnecting.
  EXPECT_TRUE(unlocked()) << "the power cycle's lock undone";

  RecordProperty("worst_gap_ms", static_cast<int>(latency.worst().count()));
  RecordProperty("attempts_in_outage", attempts);
  EXPECT_LT(latency.worst(), 500ms) << "the window never stopped answering";

  // And the poll goes on as before (code 5 has no text: the box shows its number).
  allow_missing_text("Start Page", "ErrMsg5");
  // A fresh nonzero error code must raise a box within 5 s, which shows the error poll runs again
  // after the reconnect. The allow_missing_text call above is needed because code 5 has no text
  // key.
  sim().with_model([](Model& m) { m.status.last_error = 5; });
  EXPECT_TRUE(wait_until([&] { return prompt.messages.size() == 1; }, 5s));
}

TEST_F(Recovery, ALongWaitOfTheLibraryDoesNotHoldTheWindow) {
  // The store's reply lost: the library waits its 4 s for it, holding its
  // call lock, and the poll's next read waits behind it.
  sim().inject(Fault::drop(CMD_STORE_FLASH).once());
  LatencyProbe latency;
  const auto start = steady_clock::now();
  // Atomic because the worker thread writes it and the test thread reads it.
  std::atomic<bool> stored{false};
  std::thread store([&stored] {
    const std::uint8_t in[1] = {1};
    std::uint8_t out[4] = {};
    // The library is called from its own thread, not through the window, so the only thing
    // competing with it for the library's call lock is the window's poll.
    movaris_super_command(pass_through_code(CMD_STORE_FLASH), 1, 1, in, out);
    stored = true;
  });
  // At 3 s the library is still inside its 4 s wait, so the poll's read must still be blocked
  // behind it.
  wait_until_time(start + 3s);
  EXPECT_TRUE(window->poll_busy()) << "the poll waits for the library";
  EXPECT_TRUE(wait_until([&] { return stored.load(); }, 10s));
  store.join();
  // 3900 ms is the library's 4 s reply wait less a little slack for clock granularity.
  EXPECT_GE(steady_clock::now() - start, 3900ms);
  EXPECT_TRUE(wait_until([&] { return !window->poll_busy(); }, 5s));
  EXPECT_LT(latency.worst(), 500ms);
  EXPECT_FALSE(window->link_lost()) << "a slow controller is no lost one";
  EXPECT_TRUE(shows_report());
}

TEST_F(Recovery, AStoreCaughtByTheOutageIsToldAndDoneOnceTheControllerIsBack) {
  // A 200 ms retry period keeps the outage short, so the reconnect fits comfortably within the 5 s
  // waits below.
  theApp.timings.reconnect_period = 200ms;
  const std::uint32_t before = stored(movaris::protocol::param::kFactoryFlag);
  // The controller goes right before the factory defaults' store.
  controller.pause_code = pass_through_code(CMD_STORE_FLASH);
  // The pause code is cleared before the kill so the second store, after the reconnect, runs
  // through unpaused.
  controller.on_pause = [this] {
    controller.pause_code = -1;
    kill_controller();
  };
  click(window.get(), 1002);
  // The second box is the one that reports how the store ended.
  ASSERT_TRUE(wait_until([&] { return prompt.messages.size() == 2; }));
  EXPECT_EQ(controller.paused, 1);
  const Notice told = prompt.messages[1].notice;
  EXPECT_EQ(told.icon, NoticeIcon::error);
  EXPECT_NE(told.text.find(lookup_text("Start Page", "Communication error")), std::string::npos) << told.text;
  // Must not be the success text, which the repeated run at the end does show.
  EXPECT_NE(told.text, start_page("Please turn the power back"));
  EXPECT_EQ(stored(movaris::protocol::param::kFactoryFlag), before) << "nothing stored";

  ASSERT_TRUE(wait_until([&] { return shows_not_connected(); }, 5s));
  EXPECT_FALSE(enabled(window.get(), 1002));
  restart_controller();
  ASSERT_TRUE(wait_until([&] { return connected_again(); }, 5s));

  click(window.get(), 1002);
  // The repeated job adds two more boxes, and the fourth (index 3) carries the outcome, now the
  // success text.
  ASSERT_TRUE(wait_until([&] { return prompt.messages.size() == 4; }));
  EXPECT_EQ(prompt.messages[3].notice.text, start_page("Please turn the power back"));
  EXPECT_EQ(stored(movaris::protocol::param::kFactoryFlag), movaris::protocol::kFactoryDefaultsRequest);
}

TEST_F(Recovery, AFirmwareUpdateCaughtByTheOutageCanBeRunAgainAtOnce) {
  const auto image = dir.write("MovarisP_20230906_main.bin", std::string(56 * 10, '\x5A'));
  // prompt.files answers the window's file dialog with one entry per run, so it is filled again
  // before the second click.
  prompt.files.push_back(image);
  // The controller goes right before the first block.
  controller.pause_code = pass_through_code(CMD_FLASH_WRITE_BLOCK);
  controller.on_pause = [this] {
    controller.pause_code = -1;
    kill_controller();
  };
  click(window.get(), 1540);
  ASSERT_TRUE(wait_until([&] { return !window->update_running(); }));
  EXPECT_EQ(controller.paused, 1);
  // The aborted update shows its error in the status and must not show the completion text,
  // without a message box.
  EXPECT_NE(window->status_text().find("Err 5"), std::string::npos) << window->status_text();
  EXPECT_EQ(window->status_text().find("更新完毕"), std::string::npos);
  EXPECT_TRUE(prompt.messages.empty());

  restart_controller();
  prompt.files.push_back(image);
  // Enabled straight after the restart, with no wait for the reconnect, because the update sets
  // the link up itself.
  ASSERT_TRUE(enabled(window.get(), 1540));
  click(window.get(), 1540);
  ASSERT_TRUE(wait_until([&] { return !window->update_running(); }));
  EXPECT_EQ(window->status_text(), "更新完毕! MDSP版本:20230907\r\n请重启软件.");
  // Exactly one completed update: the interrupted run left no completed update in the simulator.
  EXPECT_EQ(sim().with_model([](Model& m) { return m.firmware.updates_completed; }), 1);
  EXPECT_FALSE(window->link_lost());
  EXPECT_TRUE(enabled(window.get(), 1407)) << "the controller is there: the new login can start";
}

TEST_F(Recovery, TheToolWindowsPollAgainOnceTheControllerIsBack) {
  theApp.timings.reconnect_period = 200ms;
  click(window.get(), 1001);
  click(window.get(), 1004);
  click(window.get(), 1000);
  auto* demo = qobject_cast<Cdemo*>(theApp.m_pDemoDlg.data());
  auto* joystick = qobject_cast<CJoystickDialog*>(theApp.m_pJoystickDlg.data());
  auto* guide = qobject_cast<CGuideSheet*>(theApp.m_pGuideSheet.data());
  ASSERT_TRUE(demo && joystick && guide);
  auto* axis_page = qobject_cast<CParamPage*>(guide->page(0));
  ASSERT_TRUE(axis_page);
  // Not simply the negation of each other: all_stopped requires every window to have stopped,
  // while !polling() would already hold when only one had.
  const auto polling = [&] {
    return demo->poll().polling_allowed() && joystick->display_running() &&
           axis_page->timer_running(CParamPage::IDT_POLL);
  };
  const auto all_stopped = [&] {
    return !demo->poll().polling_allowed() && !joystick->display_running() &&
           !axis_page->timer_running(CParamPage::IDT_POLL);
  };
  ASSERT_TRUE(wait_until(polling));

  kill_controller();
  // Ten seconds leaves room both to detect the loss and for each tool window to stop its own
  // polling.
  ASSERT_TRUE(wait_until([&] { return shows_not_connected() && all_stopped(); }, 10s));
  restart_controller();
  ASSERT_TRUE(wait_until([&] { return connected_again(); }, 5s)) << window->status_text();
  EXPECT_TRUE(polling()) << "as if each had been opened anew";
  // And they read the controller again.
  sim().clear_journal();
  ASSERT_TRUE(wait_until([&] {
    return !frames("CMD_READ_MONITOR").empty() && !frames("CMD_READ_JOYSTICK").empty() &&
           frames("CMD_READ_AXIS_STATUS").size() >= 4;
  }));
  EXPECT_TRUE(prompt.messages.empty()) << "quietly";
}

// A program started while the controller is away.
class WithoutController : public WindowTest {
 protected:
  void TearDown() override {
    window.reset();
    WindowTest::TearDown();
  }
  // Left empty by the fixture, so each test can set up the controller's absence before opening the
  // window.
  std::unique_ptr<CTunewrightDlg> window;
};

TEST_F(WithoutController, TheProgramConnectsWhenTheControllerComesAndDoesWhatItsStartUpDoes) {
  // The controller is killed before the window opens, so start-up itself meets the absent
  // controller.
  kill_controller();
  window = open_window();
  const std::string not_connected = start_page("Try to connect ") + start_page("Can not connect");
  EXPECT_EQ(window->status_text(), not_connected);
  EXPECT_TRUE(window->poll_running());
  const int initials_at_start = controller.initials;
  // A 4.5 s window: retries come at 2 s and 4 s, giving exactly 2, and the half second spare stays
  // well short of the third at 6 s.
  const auto until = steady_clock::now() + 4500ms;
  wait_until([&] { return steady_clock::now() >= until; }, 1min);
  EXPECT_EQ(controller.initials - initials_at_start, 2) << "again every 2 s";
  EXPECT_EQ(window->status_text(), not_connected) << "quietly";
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(g_connected, 0);

  // It comes with its emergency stop pressed.
  sim().with_model([](Model& m) { m.status.motion_flags |= 0x400; });
  // Cleared so the journal holds only what the window sends once the controller is back.
  sim().clear_journal();
  bool polling_during_box = true;
  // Runs while the box is open and records whether the poll was running at that moment.
  prompt.while_open = [&](const Notice&) { polling_during_box = window->poll_running(); };
  restart_controller();
  ASSERT_TRUE(wait_until([&] { return g_connected == 1 && !prompt.messages.empty(); }, 5s)) << window->status_text();
  EXPECT_TRUE(
      window->status_text().starts_with(start_page("Try to connect ") + start_page("Initial success ") + "\r\n"))
      << window->status_text();
  EXPECT_NE(window->status_text().find("CPU SN:169552957,20230906,4660,86"), std::string::npos) << "the report";
  // After the report (movaris_initial stops of its own first), as at start-up.
  expect_start_up_stops_and_lights_off();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice,
            (Notice{start_page("Emergency stop trigged report"), window->m_titleText(), NoticeIcon::exclamation}));
  // The poll was stopped while the box was open and resumes after it closes, the same order as at
  // start-up.
  EXPECT_FALSE(polling_during_box);
  EXPECT_TRUE(window->poll_running());
  EXPECT_TRUE(enabled(window.get(), 1407));
  log_in(*window);
}

}  // namespace
}  // namespace tunewright::testing
