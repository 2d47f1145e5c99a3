#include "tunewright_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "movaris.h"
#include "tunewright/axis_stops.h"
#include "tunewright/link_recovery.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/program_state.h"
#include "tunewright/widgets/resources.h"

namespace tunewright::testing {

namespace {
std::string missing_text_name(std::string_view section, std::string_view key) {
  std::string name = "[";
  name.append(section).append("] ").append(key);
  return name;
}

// The library's state is the process's: a test before may have left it
// connected, or with the network switched off (silence while movaris_initial
// ran). Each test starts with the transport choice a fresh program has.
void restore_fresh_transport() {
  std::array<std::uint8_t, 4> zero{};
  std::array<std::uint8_t, 4> out{};
  for (const int reg : {MOVARIS_DLL_REG_TRANSPORT, MOVARIS_DLL_REG_KEEP_NETWORK})
    movaris_super_command(reg, static_cast<int>(zero.size()), static_cast<int>(out.size()), zero.data(), out.data());
}

// The program-wide state as a fresh program has it: a test before, in the
// same process, may have connected, read a report or left a refresh owed.
void restore_fresh_program_state() {
  g_connected = 0;
  g_joystick_raw = {};
  if (g_demo_log_stream.is_open()) g_demo_log_stream.close();
  g_firmware_version = 0;
  g_fpga_version = 0;
  g_cpu_serial_word = 0;
  g_model_number = 0;
  g_function_describe = {};
  g_last_error = 0;
  g_demo_refresh_pending = 0;
}
}  // namespace

void TunewrightTest::SetUp() {
  SimulatorTest::SetUp();
  restore_fresh_transport();
  // Stops a test before left owed belong to its controller, not to this one.
  forget_owed_stops();
  dir.enter();
  std::ifstream shipped(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini", std::ios::binary);
  std::string texts((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  dir.write("Language.ini", texts + extra_texts());
  // Every text a window looks up must be in the shipped file.
  watch_missing_texts([this](std::string_view section, std::string_view key) {
    const std::lock_guard lock(missing_texts_mutex_);
    missing_texts_.push_back(missing_text_name(section, key));
  });

  init_tunewright_resources();
  restore_fresh_program_state();
  theApp.apply_settings(load_program_settings(QString()));
  theApp.prompt = &prompt;
  theApp.clock = &test_clock();
  theApp.controller = &controller;
  theApp.beeper = &beeper;
  theApp.timings.wait_dialog = std::chrono::milliseconds(60);
  theApp.timings.progress_step = std::chrono::milliseconds(5);
  theApp.timings.close_pause = std::chrono::milliseconds(0);
}

void TunewrightTest::TearDown() {
  theApp.close_tool_windows();
  forget_owed_stops();
  // Disconnected with the outputs off, as a fresh program starts (after the
  // journal was checked): the library keeps its output word.
  int outputs = 0;
  if (library_controller().get_output(&outputs) == 0 && outputs != 0xFFFF) library_controller().set_output(0xFFFF);
  library_controller().close();
  watch_missing_texts({});
  for (const std::string& missing : missing_texts_)
    if (std::find(allowed_missing_texts_.begin(), allowed_missing_texts_.end(), missing) ==
        allowed_missing_texts_.end())
      ADD_FAILURE() << "Language.ini has no text for " << missing;
  theApp.prompt = &qt_prompt();
  theApp.clock = &system_clock();
  theApp.controller = &library_controller();
  theApp.beeper = &desktop_beeper();
  theApp.timings = {};
  SimulatorTest::TearDown();
}

void TunewrightTest::allow_missing_text(std::string_view section, std::string_view key) {
  allowed_missing_texts_.push_back(missing_text_name(section, key));
}

// As the program connects again: an earlier test of the same process may have
// left the library's transport latched to none by a failed movaris_initial.
void TunewrightTest::connect_library() { ASSERT_EQ(reinitialise(library_controller()), 0) << "movaris_initial"; }

bool TunewrightTest::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

QString TunewrightTest::text(const QWidget* window, int id) {
  const QWidget* control = ctl<QWidget>(window, id);
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->toPlainText();
  return "(no text)";
}

std::vector<movaris::sim::JournalEntry> TunewrightTest::frames(std::string_view name) {
  std::vector<movaris::sim::JournalEntry> found;
  for (auto& entry : sim().journal())
    if (entry.name == name) found.push_back(std::move(entry));
  return found;
}

void TunewrightTest::expect_start_up_stops_and_lights_off() {
  const auto stops = frames("CMD_STOP");
  ASSERT_GE(stops.size(), 4u);
  for (int axis = 0; axis < 4; ++axis)
    EXPECT_EQ(stops[stops.size() - 4 + static_cast<std::size_t>(axis)].payload,
              (std::vector<std::uint8_t>{static_cast<std::uint8_t>(axis), 0}));
  const auto lights = frames("CMD_SET_LIGHT");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0].payload, std::vector<std::uint8_t>(lights[0].payload.size(), 0)) << "every light off";
}

void TunewrightTest::unplug_controller() {
  // A port that was free a moment ago: nothing answers there.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  ::setenv("MOVARIS_NET_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
}

}  // namespace tunewright::testing
