#include "window_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <fstream>

#include "tunewright/ui/program_state.h"
#include "tunewright/ui/resources.h"

namespace tunewright::testing {

namespace {

// Texts the tests add to the shipped ones: error codes 9 and 7.
constexpr char kExtraTexts[] =
    "\n[Start Page]\n"
    "ErrMsg9=Overrun: -1\n"
    "ErrMsg7=-1:word\n"
    "ErrMsg12=Following error\n";

}  // namespace

PromptAnswer ScriptedPrompt::message(QWidget*, const Notice& notice, PromptButtons buttons) {
  messages.push_back({notice, buttons});
  if (while_open) while_open(notice);
  if (answers.empty()) return PromptAnswer::ok;
  const PromptAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::filesystem::path> ScriptedPrompt::save_file(QWidget*, const FileRequest& request) {
  return open_file(nullptr, request);
}

std::optional<std::filesystem::path> ScriptedPrompt::open_file(QWidget*, const FileRequest& request) {
  requests.push_back(request);
  if (files.empty()) return std::nullopt;
  auto file = files.front();
  files.pop_front();
  return file;
}

std::vector<std::string> ScriptedPrompt::texts() const {
  std::vector<std::string> all;
  for (const auto& m : messages) all.push_back(m.notice.text);
  return all;
}

std::tm FastClock::local_time() {
  std::tm now{};
  now.tm_year = 124;
  now.tm_mon = 2;
  now.tm_mday = 4;
  return now;
}

void WindowTest::SetUp() {
  SimulatorTest::SetUp();
  dir.enter();
  std::ifstream shipped(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.ini", std::ios::binary);
  std::string texts((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  dir.write("Language.ini", texts + kExtraTexts);

  init_tunewright_resources();
  theApp.apply_settings(load_program_settings(QString()));
  theApp.prompt = &prompt;
  theApp.clock = &clock;
  theApp.controller = &controller;
  theApp.timings.wait_dialog = std::chrono::milliseconds(60);
  theApp.timings.progress_step = std::chrono::milliseconds(5);
  theApp.timings.close_pause = std::chrono::milliseconds(0);
}

void WindowTest::TearDown() {
  theApp.prompt = &qt_prompt();
  theApp.clock = &system_clock();
  theApp.controller = &library_controller();
  theApp.timings = {};
  SimulatorTest::TearDown();
}

std::unique_ptr<CTunewrightDlg> WindowTest::open_window() {
  auto window = std::make_unique<CTunewrightDlg>();
  window->OnInitDialog();
  return window;
}

bool WindowTest::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<movaris::sim::JournalEntry> WindowTest::frames(std::string_view name) {
  std::vector<movaris::sim::JournalEntry> found;
  for (auto& entry : sim().journal())
    if (entry.name == name) found.push_back(std::move(entry));
  return found;
}

void WindowTest::unplug_controller() {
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

void WindowTest::log_in(CTunewrightDlg& window) {
  click(&window, 1407);
  ASSERT_TRUE(enabled(&window, 1003)) << "logged in";
}

}  // namespace tunewright::testing
