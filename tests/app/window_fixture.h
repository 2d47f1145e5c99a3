// Fixture of the window tests: a Qt application (offscreen), the in-process
// simulator, a working directory holding Language.ini, and theApp's seams
// replaced: a prompt that answers by script, a clock whose waits pass twenty
// times faster, and short window timings.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim_fixture.h"
#include "temp_dir.h"
#include "tunewright/ui/app.h"
#include "tunewright/ui/control_id.h"
#include "tunewright/ui/main_window.h"

namespace tunewright::testing {

class ScriptedPrompt : public Prompt {
 public:
  struct Message {
    Notice notice;
    PromptButtons buttons = PromptButtons::ok;
  };

  std::vector<Message> messages;
  // Answers in turn; ok when none is left.
  std::deque<PromptAnswer> answers;
  // Files chosen in turn; cancelled when none is left.
  std::deque<std::optional<std::filesystem::path>> files;
  std::vector<FileRequest> requests;
  // Runs while a box is open (before it is answered).
  std::function<void(const Notice&)> while_open;

  PromptAnswer message(QWidget*, const Notice& notice, PromptButtons buttons) override;
  std::optional<std::filesystem::path> save_file(QWidget*, const FileRequest& request) override;
  std::optional<std::filesystem::path> open_file(QWidget*, const FileRequest& request) override;

  std::vector<std::string> texts() const;
};

// Waits pass twenty times faster than asked.
class FastClock : public Clock {
 public:
  std::tm local_time() override;
  void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration / 20); }
};

// The library, with a pause before the raw commands a test picks (taken
// outside the library's call lock, so other threads go on meanwhile).
class PausingController : public Controller {
 public:
  int pause_code = -1;
  std::chrono::milliseconds pause{0};

  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    if (code == pause_code) std::this_thread::sleep_for(pause);
    return library_controller().super_command(code, in_len, out_len, in, out);
  }
  int initial() override { return library_controller().initial(); }
  int get_count_status(int* word) override { return library_controller().get_count_status(word); }
  int get_firmware(char* text) override { return library_controller().get_firmware(text); }
  int get_function_describe(int config[20]) override { return library_controller().get_function_describe(config); }
};

class WindowTest : public movaris::testing::SimulatorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Constructed and started (OnInitDialog).
  std::unique_ptr<CTunewrightDlg> open_window();

  // Processes events until done() holds; false after the timeout.
  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

  template <class T = QAbstractButton>
  static T* ctl(const QWidget* window, int id) {
    T* found = control<T>(window, id);
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
  }
  static bool enabled(const QWidget* window, int id) { return ctl<QWidget>(window, id)->isEnabled(); }
  static void click(const QWidget* window, int id) { ctl(window, id)->click(); }

  // Journal entries of one command, oldest first.
  std::vector<movaris::sim::JournalEntry> frames(std::string_view name);
  // Lets the library talk to a port where no controller answers.
  void unplug_controller();
  // Logs in as FAE with the default password.
  void log_in(CTunewrightDlg& window);

  ScriptedPrompt prompt;
  FastClock clock;
  PausingController controller;
  TempDir dir;
};

}  // namespace tunewright::testing
