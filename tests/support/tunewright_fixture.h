// Fixture of the program's window tests: a Qt application (offscreen, made
// once per test program), the in-process simulator, a working directory
// holding the shipped Language.ini, and theApp's seams replaced: a prompt that
// answers by script, a clock, a controller that forwards to the library (a
// test may override calls), a beeper that records, and short window timings.
// A test fails when the program looks up a text the shipped Language.ini
// lacks. Tool-window tests derive from it; so do the main window's.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forwarding_controller.h"
#include "scripted_prompt.h"
#include "sim_fixture.h"
#include "temp_dir.h"
#include "test_clocks.h"
#include "tunewright/beeper.h"
#include "tunewright/widgets/control_id.h"

namespace tunewright::testing {

class RecordingBeeper : public Beeper {
 public:
  std::vector<std::pair<int, std::chrono::milliseconds>> tones;
  void beep(int frequency_hz, std::chrono::milliseconds duration) override {
    tones.emplace_back(frequency_hz, duration);
  }
};

class TunewrightTest : public movaris::testing::SimulatorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Appended to the shipped Language.ini in the working directory.
  virtual std::string extra_texts() const { return {}; }
  // theApp's clock during the test: FastClock unless a fixture picks another
  // (a SimulatorClock for virtual time).
  virtual Clock& test_clock() { return fast_clock; }

  // Connects the library to this test's simulator (movaris_initial).
  void connect_library();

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
  // What a control shows: an edit's, label's or button's text, a group box's
  // title, a plain-text edit's text.
  static QString text(const QWidget* window, int id);
  static void click(const QWidget* window, int id) { ctl(window, id)->click(); }

  // Journal entries of one command, oldest first.
  std::vector<movaris::sim::JournalEntry> frames(std::string_view name);
  // What a connection's start-up sends after the report: a decelerating stop
  // of every axis last, and one command that switches every light off.
  void expect_start_up_stops_and_lights_off();
  // Lets the library talk to a port where no controller answers.
  void unplug_controller();
  // A lookup the test makes miss on purpose (a code the file does not name).
  void allow_missing_text(std::string_view section, std::string_view key);

  ScriptedPrompt prompt;
  FastClock fast_clock;
  ForwardingController controller{library_controller()};
  RecordingBeeper beeper;
  TempDir dir;

 private:
  std::mutex missing_texts_mutex_;
  std::vector<std::string> missing_texts_;
  std::vector<std::string> allowed_missing_texts_;
};

}  // namespace tunewright::testing
