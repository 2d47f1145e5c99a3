// The connected main window: the error and joystick poll, login, password
// reset, and every way of closing it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "movaris.h"
#include "movaris/protocol/byte_order.h"
#include "tunewright/text_lookup.h"
#include "tunewright/ui/password_dialog.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::get_u32_be;
using movaris::sim::Model;

// Drives the window's error and joystick poll by hand through tick(), while the window's own 100
// ms timer may also run.
class Poll : public WindowTest {
 protected:
  void set_last_error(std::uint16_t code) {
    sim().with_model([code](Model& m) { m.status.last_error = code; });
  }
  void set_joystick(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    sim().with_model([=](Model& m) { m.joystick.converter = {x, y, z}; });
  }
  // One tick once the one out (the window's own) has ended, its reads back
  // from the poll worker, and the box it may have posted.
  void tick(CTunewrightDlg& window) {
    // Waits out any poll the window's own timer started, so the OnTimer below begins a fresh one
    // rather than being skipped.
    ASSERT_TRUE(wait_until([&] { return !window.poll_busy(); }));
    window.OnTimer();
    // OnTimer marks the poll busy synchronously; asserting it proves this call started a poll.
    ASSERT_TRUE(window.poll_busy());
    ASSERT_TRUE(wait_until([&] { return !window.poll_busy(); }));
    // Delivers what the worker posted back, such as the new g_joystick_raw and any error box.
    QCoreApplication::processEvents();
  }
};

TEST_F(Poll, ReadsTheRawJoystickEveryTick) {
  const auto window = open_window();
  set_joystick(1, 0x8000, 0xFFFF);
  tick(*window);
  // 1, 0x8000 and 0xFFFF cover the low, middle and top of the 16-bit range. 0xFFFF must arrive as
  // 65535, not as a sign-extended -1.
  EXPECT_EQ(g_joystick_raw, (std::array<int, 3>{1, 0x8000, 0xFFFF}));
  set_joystick(4, 5, 6);
  // No manual tick here: only the window's own timer can pick up the new values.
  EXPECT_TRUE(wait_until([] {
    return g_joystick_raw == std::array<int, 3>{4, 5, 6};
  })) << "the window's own 100 ms timer polls";
}

TEST_F(Poll, ShowsACodeOnceUntilTheControllerReportsZero) {
  allow_missing_text("Start Page", "ErrMsg5");
  const auto window = open_window();
  set_last_error(5);
  tick(*window);
  ASSERT_EQ(prompt.messages.size(), 1u);
  // Code 5 has no text key, so the box shows the key name followed by "**".
  EXPECT_EQ(prompt.messages[0].notice, (Notice{"ErrMsg5: **", "错误提示", NoticeIcon::error})) << "no key for 5";

  set_joystick(11, 12, 13);
  tick(*window);
  tick(*window);
  EXPECT_EQ(prompt.messages.size(), 1u) << "the same code again: no box";
  // While the same nonzero code persists, a tick neither reopens the box nor reads the joystick,
  // so the raw values stay at the earlier read.
  EXPECT_NE(g_joystick_raw, (std::array<int, 3>{11, 12, 13})) << "and no joystick read";

  set_last_error(0);
  tick(*window);
  // The tick that reads code 0 reads the joystick again.
  EXPECT_EQ(g_joystick_raw, (std::array<int, 3>{11, 12, 13}));
  set_last_error(5);
  tick(*window);
  EXPECT_EQ(prompt.messages.size(), 2u) << "after a 0 the code is reported again";
}

TEST_F(Poll, ATextEndingInMinusOneSilencesItsCode) {
  const auto window = open_window();
  set_last_error(9);  // "Overrun: -1"
  tick(*window);
  // Code 9's text ends in -1, so no box appears. Code 7's -1 comes first, so that box is shown.
  EXPECT_TRUE(prompt.messages.empty());
  set_last_error(7);  // "-1:word"
  tick(*window);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, "ErrMsg7: -1:word");
  set_last_error(17);
  tick(*window);
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[1].notice.text, "ErrMsg17: Following error");
}

TEST_F(Poll, WhileABoxIsOpenTicksReadTheJoystickAndOpenNoSecondBox) {
  allow_missing_text("Start Page", "ErrMsg5");
  allow_missing_text("Start Page", "ErrMsg6");
  const auto window = open_window();
  int nested_ticks = 0;
  // Runs while the first box is open; the nested tick sees code 6 and new joystick values.
  prompt.while_open = [&](const Notice&) {
    set_last_error(6);
    set_joystick(21, 22, 23);
    tick(*window);
    ++nested_ticks;
  };
  set_last_error(5);
  tick(*window);
  EXPECT_EQ(nested_ticks, 1);
  ASSERT_EQ(prompt.messages.size(), 1u);
  // The joystick was read during the box even though no second box opened.
  EXPECT_EQ(g_joystick_raw, (std::array<int, 3>{21, 22, 23}));
  prompt.while_open = nullptr;
  tick(*window);
  // The code last shown is still 5, so the first tick after the box closes treats 6 as new.
  ASSERT_EQ(prompt.messages.size(), 2u) << "6 is new once the box has closed";
  EXPECT_EQ(prompt.messages[1].notice.text, "ErrMsg6: **");
}

class Login : public WindowTest {
 protected:
  void type_password(CTunewrightDlg& window, const char* text) { ctl<QLineEdit>(&window, 1413)->setText(text); }
  void choose_role(CTunewrightDlg& window, int item) { ctl<QComboBox>(&window, 1497)->setCurrentIndex(item); }
  std::uint32_t last_checked_password() {
    const auto checks = frames("CMD_CHECK_PASSWORD");
    // Returns 0xFFFFFFFF when no check was sent, so "nothing sent" is told apart from a check of
    // 0.
    return checks.empty() ? 0xFFFFFFFFu : get_u32_be(checks.back().payload.data());
  }
  bool unlocked() {
    return sim().with_model([](Model& m) { return m.access.unlocked; });
  }
  // The firmware-update button stays enabled whether or not the user is logged in.
  static void expect_logged_in(const CTunewrightDlg& window, bool logged_in) {
    for (const int id : {1001, 1000, 1004, 1003, 1006, 1002, 1014}) EXPECT_EQ(enabled(&window, id), logged_in) << id;
    EXPECT_TRUE(enabled(&window, 1540));
  }
};

TEST_F(Login, FaeWithTheDefaultPasswordUnlocksTheController) {
  const auto window = open_window();
  const auto* edit = ctl<QLineEdit>(window.get(), 1413);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(edit->text(), "8406");
  const auto* roles = ctl<QComboBox>(window.get(), 1497);
  ASSERT_EQ(roles->count(), 2);
  EXPECT_EQ(roles->itemText(0), to_display(start_page("FAE password")));
  EXPECT_EQ(roles->itemText(1), to_display(start_page("Admin password")));

  click(window.get(), 1407);
  EXPECT_EQ(last_checked_password(), 8406u);
  EXPECT_TRUE(unlocked());
  const auto codes = frames("CMD_ACCESS_CODE");
  ASSERT_EQ(codes.size(), 1u);
  // Only the bytes from offset 20 on are checked here; they must be four zeros.
  EXPECT_EQ(std::vector<std::uint8_t>(codes[0].payload.begin() + 20, codes[0].payload.end()),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
  expect_logged_in(*window, true);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(Login, EnterInThePasswordEditLogsIn) {
  const auto window = open_window();
  window->show();
  QTest::keyClick(ctl<QLineEdit>(window.get(), 1413), Qt::Key_Return);
  EXPECT_EQ(last_checked_password(), 8406u);
  expect_logged_in(*window, true);
}

struct RefusedCase {
  const char* name;
  int role;
  const char* typed;
  const char* key;        // of the text shown
  // The leading digits are kept: "abc" leaves 0 and "123456x" leaves 123456.
  std::int32_t password;  // g_login_password afterwards
};

class RefusedLogins : public Login, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLogins, ShowTheirTextAndEnableNothing) {
  const auto window = open_window();
  choose_role(*window, GetParam().role);
  type_password(*window, GetParam().typed);
  click(window.get(), 1407);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice, (Notice{start_page(GetParam().key), window->m_titleText(), NoticeIcon::error}));
  EXPECT_EQ(g_login_password, GetParam().password);
  expect_logged_in(*window, false);
  EXPECT_FALSE(unlocked());
  const auto areas = frames("CMD_SELECT_PARAM_AREA");
  // Area frames appear only on the administrator path; when there are any, the last one must
  // return to area 0.
  if (!areas.empty()) {
    EXPECT_EQ(areas.back().payload, std::vector<std::uint8_t>{0}) << "back to area 0";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLogins,
                         ::testing::Values(RefusedCase{"WrongFae", 0, "1234", "FAE password error", 1234},
                                           RefusedCase{"LettersAreZero", 0, "abc", "FAE password error", 0},
                                           RefusedCase{"WrongAdmin", 1, "123457", "Admin password error", 123457},
                                           RefusedCase{"AdminNotANumber", 1, "123456x", "Admin password error",
                                                       123456}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Login, LettersSendZeroToTheController) {
  const auto window = open_window();
  type_password(*window, "abc");
  click(window.get(), 1407);
  EXPECT_EQ(last_checked_password(), 0u);
}

TEST_F(Login, AdministratorComparesWithP16OfAreaOne) {
  const auto window = open_window();
  choose_role(*window, 1);
  type_password(*window, "123456");
  click(window.get(), 1407);
  EXPECT_TRUE(prompt.messages.empty());
  expect_logged_in(*window, true);
  EXPECT_FALSE(unlocked()) << "only the FAE login unlocks";
  const auto areas = frames("CMD_SELECT_PARAM_AREA");
  // Area 1 is selected to read the stored password and area 0 is selected again afterwards, in
  // that order.
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0].payload, std::vector<std::uint8_t>{1});
  EXPECT_EQ(areas[1].payload, std::vector<std::uint8_t>{0});
}

TEST_F(Login, AFailedAttemptAfterASuccessKeepsTheButtonsButChangesThePassword) {
  const auto window = open_window();
  click(window.get(), 1407);
  type_password(*window, "99");
  click(window.get(), 1407);
  EXPECT_EQ(prompt.messages.size(), 1u);
  // The failed attempt still stores its password, but the buttons opened by the earlier login stay
  // enabled.
  EXPECT_EQ(g_login_password, 99);
  expect_logged_in(*window, true);
}

TEST_F(Login, WithoutAControllerEitherRoleShowsTheResult) {
  unplug_controller();
  const auto window = open_window();
  for (const int role : {0, 1}) {
    prompt.messages.clear();
    choose_role(*window, role);
    type_password(*window, role == 0 ? "8406" : "0");
    click(window.get(), 1407);
    ASSERT_EQ(prompt.messages.size(), 1u) << role;
    // Without a controller, each role shows the library's return code with a "rtn:" prefix, and
    // that code must not be 0.
    EXPECT_TRUE(prompt.messages[0].notice.text.starts_with("rtn:")) << prompt.messages[0].notice.text;
    EXPECT_NE(prompt.messages[0].notice.text, "rtn:0");
    expect_logged_in(*window, false);
  }
}

class PasswordReset : public WindowTest {
 protected:
  // The dialog is created after the window has connected, with the window as its parent.
  void SetUp() override {
    WindowTest::SetUp();
    window = open_window();
    dialog = std::make_unique<CPasswordDialog>(window.get());
  }
  // Fills the code edit, then the password edit, then presses the dialog's Set button.
  void set(const char* code, const char* password) {
    ctl<QLineEdit>(dialog.get(), 1012)->setText(code);
    ctl<QLineEdit>(dialog.get(), 1011)->setText(password);
    click(dialog.get(), 1068);
  }
  std::uint32_t admin_password() {
    // The administrator password is word 16 of parameter area 1, the one the administrator login
    // compares with.
    return sim().with_model([](Model& m) { return m.parameters.area1()[16]; });
  }

  std::unique_ptr<CTunewrightDlg> window;
  std::unique_ptr<CPasswordDialog> dialog;
};

TEST_F(PasswordReset, ShowsTheSerialAndSetsThePasswordWithTheRightCode) {
  EXPECT_EQ(dialog->windowTitle(), "设置密码");
  EXPECT_EQ(ctl<QLineEdit>(dialog.get(), 1541)->text(), "169552957,20230906,4660,86;");
  EXPECT_EQ(ctl<QLineEdit>(dialog.get(), 1011)->echoMode(), QLineEdit::Password);
  set("189788609,20230906,4660,86;", "654321");
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice,
            (Notice{start_page("Reset OK"), start_page("Reset password"), NoticeIcon::none}));
  EXPECT_EQ(admin_password(), 654321u);

  set("1,2,3,4;", "111");
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[1].notice.text, start_page("Admini password err"));
  // A wrong code leaves the password set just before unchanged.
  EXPECT_EQ(admin_password(), 654321u);
}

struct InputCase {
  const char* name;
  const char* code;
  const char* password;
  const char* key;  // of the text shown
};

class ResetInput : public PasswordReset, public ::testing::WithParamInterface<InputCase> {};

TEST_P(ResetInput, IsRefusedWithoutTalkingToTheController) {
  // Cleared so an empty frames() result means this attempt sent nothing.
  sim().clear_journal();
  set(GetParam().code, GetParam().password);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, start_page(GetParam().key));
  EXPECT_EQ(prompt.messages[0].notice.caption, start_page("Reset password"));
  EXPECT_TRUE(frames("CMD_SET_ADMIN_PASSWORD").empty());
  EXPECT_TRUE(frames("CMD_SET_LONG_OP_TIME").empty());
  // 123456 is the stored password when no reset took place, the one the administrator login
  // accepts.
  EXPECT_EQ(admin_password(), 123456u);
}

// The code needs four separators. With three it is refused, and a fifth separator is refused too,
// while plain text after the fourth is ignored (see the next test).
INSTANTIATE_TEST_SUITE_P(
    Cases, ResetInput,
    ::testing::Values(InputCase{"EmptyCode", "", "1", "Please input active code"},
                      InputCase{"ThreeSeparators", "189788609,20230906,4660,86", "1", "Active code error"},
                      InputCase{"FiveSeparators", "189788609,20230906,4660,86;5;", "1", "Active code error"},
                      InputCase{"PasswordNotANumber", "189788609,20230906,4660,86;", "abc", "New password error"},
                      InputCase{"EmptyPassword", "189788609,20230906,4660,86;", "", "New password error"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PasswordReset, TextAfterTheFourthSeparatorIsIgnored) {
  set("189788609,1,2,3;tail", "777");
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(admin_password(), 777u);
}

TEST_F(PasswordReset, EnterAndEscapeDoNotCloseTheDialog) {
  dialog->show();
  QTest::keyClick(ctl<QLineEdit>(dialog.get(), 1012), Qt::Key_Escape);
  QTest::keyClick(ctl<QLineEdit>(dialog.get(), 1012), Qt::Key_Return);
  QTest::keyClick(dialog.get(), Qt::Key_Enter);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(prompt.messages.empty()) << "Enter did not press Set";
  dialog->close();
  EXPECT_FALSE(dialog->isVisible()) << "the close box ends it";
}

class Closing : public WindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Closing, LocksTheControllerAndClosesTheLibrary) {
  const auto window = open_window();
  window->show();
  log_in(*window);
  ASSERT_TRUE(sim().with_model([](Model& m) { return m.access.unlocked; }));
  // Cleared so journal.front() is the first frame the close sends.
  sim().clear_journal();
  if (std::string_view(GetParam()) == "Escape")
    QTest::keyClick(window.get(), Qt::Key_Escape);
  else
    window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->poll_running());
  EXPECT_FALSE(sim().with_model([](Model& m) { return m.access.unlocked; }));
  const auto journal = sim().journal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front().name, "CMD_ACCESS_CODE");
  // Closing first sends an access-code frame with exactly this payload, after which the controller
  // reports itself locked.
  EXPECT_EQ(journal.front().payload,
            (std::vector<std::uint8_t>{0, 0, 0, 101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(frames("CMD_STOP").empty()) << "movaris_close stops the axes";
  int word = 0;
  // A nonzero return from a library call after closing shows the library is no longer open.
  EXPECT_NE(movaris_get_count_status(&word), 0) << "the library is closed";
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::Values("Escape", "CloseBox"));

}  // namespace
}  // namespace tunewright::testing
