// The main window's start-up: connection results, the report, the state of
// the buttons and the poll, the emergency-stop box.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "movaris/protocol/byte_order.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/display_text.h"
#include "tunewright/widgets/program_state.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_READ_IDENTITY;
using movaris::sim::Fault;
using movaris::sim::Model;

// Buttons that wait for a login.
constexpr int kGuardedButtons[] = {1001, 1000, 1004, 1003, 1006, 1002, 1014};

// Adds nothing to WindowTest; it groups the start-up tests and is the base for the parameterised
// connection results.
class StartUp : public WindowTest {};

TEST_F(StartUp, ConnectedWindowShowsTheReportAndStartsThePoll) {
  const auto window = open_window();
  EXPECT_EQ(window->windowTitle().toStdString(), "Kestrin/Movaris Tunewright V" TUNEWRIGHT_EXPECTED_VERSION);
  EXPECT_EQ(window->m_titleText(), window->windowTitle().toStdString());

  const std::string& status = window->status_text();
  // rfind(prefix, 0) == 0 tests that the status begins with the attempt, success and firmware
  // lines.
  EXPECT_EQ(status.rfind(start_page("Try to connect ") + start_page("Initial success ") + "\r\n" +
                             start_page("Firmware: ") + "Com:105 FPGA:202 MDSP:20230906\r\n",
                         0),
            0u)
      << status;
  EXPECT_NE(status.find("CPU SN:169552957,20230906,4660,86\r\n\r\n" + start_page("Function discribe: ") + "Zel12 "),
            std::string::npos)
      << status;
  EXPECT_TRUE(status.ends_with("\r\n" + start_page("Battery:have"))) << status;
  // The text box shows the same status, converted through to_display.
  EXPECT_EQ(ctl<QPlainTextEdit>(window.get(), 1005)->toPlainText(), to_display(status));
  EXPECT_EQ(ctl<QLineEdit>(window.get(), 1416)->text(), "169552957,20230906,4660,86");

  EXPECT_EQ(g_connected, 1);
  EXPECT_EQ(g_firmware_version, 20230906);
  EXPECT_EQ(g_fpga_version, 202);
  EXPECT_EQ(g_cpu_serial_word, 169552957);
  EXPECT_EQ(g_model_number, 12);
  EXPECT_EQ(g_function_describe[0], 1) << "the current type keeps the configuration";
  EXPECT_TRUE(window->poll_running());
  for (const int id : kGuardedButtons) EXPECT_FALSE(enabled(window.get(), id)) << id;
  EXPECT_TRUE(enabled(window.get(), 1407));
  EXPECT_TRUE(enabled(window.get(), 1540));
  EXPECT_TRUE(prompt.messages.empty());

  expect_start_up_stops_and_lights_off();
}

TEST_F(StartUp, OlderControllerTypeGetsTheOlderReport) {
  // Setting working parameter 1918 to 1 makes the window treat the controller as kind 1, as the
  // next check confirms.
  sim().with_model([](Model& m) { m.parameters.working()[1918] = 1; });
  const auto window = open_window();
  EXPECT_EQ(window->m_controllerKind(), 1);
  const std::string& status = window->status_text();
  EXPECT_NE(status.find("MDSP:20230906\r\n\r\nCPU SN:"), std::string::npos) << status;
  EXPECT_NE(status.find(start_page("Function discribe: ") + "Kestrin "), std::string::npos) << status;
  // Counts which of the three travel lines appear; exactly one must.
  const std::size_t travel_lines = (status.find("\r\n" + start_page("small trips")) != std::string::npos) +
                                   (status.find("\r\n" + start_page("big trips")) != std::string::npos) +
                                   (status.find("\r\n" + start_page("large trips")) != std::string::npos);
  EXPECT_EQ(travel_lines, 1u) << status;
  EXPECT_TRUE(status.ends_with("\r\n")) << status;
  EXPECT_EQ(g_function_describe, FunctionConfig{}) << "the older type leaves the configuration zero";
}

struct ResultCase {
  const char* name;
  std::uint8_t result;
  const char* key;       // of the failure text
  std::string appended;  // after it
};

class ConnectionResults : public StartUp, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ConnectionResults, FailureTextNoLoginAndQuietRetries) {
  // always() makes every retry fail too, so the window stays in its failed state throughout the
  // test.
  sim().inject(Fault::result_byte(CMD_READ_IDENTITY, GetParam().result).always());
  const auto window = open_window();
  EXPECT_EQ(window->status_text(), start_page("Try to connect ") + start_page(GetParam().key) + GetParam().appended);
  EXPECT_TRUE(window->poll_running()) << "it tries again, as after an outage";
  EXPECT_EQ(g_connected, 0);
  for (const int id : kGuardedButtons) EXPECT_FALSE(enabled(window.get(), id)) << id;
  EXPECT_TRUE(enabled(window.get(), 1407));
  EXPECT_TRUE(enabled(window.get(), 1540));
  EXPECT_TRUE(frames("CMD_SET_LIGHT").empty()) << "no start-up commands without a connection";
}

// Results 32 and 64 share one text. Result 31 gives the cable text. Any other result gets the
// generic text plus the library's return value, here rtn=1.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionResults,
                         ::testing::Values(ResultCase{"NoLink", 31, "Can not connect", ""},
                                           ResultCase{"PowerFailure32", 32, "Power failt", ""},
                                           ResultCase{"PowerFailure64", 64, "Power failt", ""},
                                           // The controller answered, with an error: it can be reached.
                                           ResultCase{"Other", 1, "Other Error", " movaris_initial(),rtn=1"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(StartUp, WithoutAControllerTheWindowStaysUsableAndCloses) {
  unplug_controller();
  const auto window = open_window();
  // Over the network an absent controller is an exchange that found no reply
  // (result 1): still the text that sends the engineer to the cable.
  EXPECT_EQ(window->status_text(), start_page("Try to connect ") + start_page("Can not connect"));
  EXPECT_TRUE(window->poll_running()) << "it tries again, as after an outage";
  for (const int id : kGuardedButtons) EXPECT_FALSE(enabled(window.get(), id)) << id;
  window->show();
  window->close();
  EXPECT_FALSE(window->isVisible()) << "closing completes without a controller";
}

// The box must come once, before the poll starts, and the poll must run after it closes.
TEST_F(StartUp, EmergencyStopShowsOneExclamationBoxBeforeThePollStarts) {
  sim().with_model([](Model& m) { m.status.motion_flags |= 0x400; });
  bool polling_during_box = true;
  // The window does not exist yet as a local while open_window runs, so the main window is found
  // among the top-level widgets.
  prompt.while_open = [&](const Notice&) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* main = qobject_cast<CTunewrightDlg*>(top)) polling_during_box = main->poll_running();
  };
  const auto window = open_window();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice,
            (Notice{start_page("Emergency stop trigged report"), window->m_titleText(), NoticeIcon::exclamation}));
  EXPECT_FALSE(polling_during_box);
  EXPECT_TRUE(window->poll_running());
}

}  // namespace
}  // namespace tunewright::testing
