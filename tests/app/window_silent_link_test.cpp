// Jobs that wait on a silent link (a pulled cable: nothing answers, the
// library waits out every reply): the windows go on answering. Each job is
// started from the program as an engineer does, the controller goes silent,
// and the longest gap of the user-interface thread's event loop is measured
// until the job has seen the silence. One unanswered call holds its caller
// for more than a second, so a bound of one second catches any wait left on
// the window's thread; the figures themselves are recorded (worst_gap_ms) and
// printed.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTabWidget>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>

#include "latency_probe.h"
#include "tunewright/demo/demo_window.h"
#include "tunewright/tuning/guide_sheet.h"
#include "tunewright/tuning/oscope_page.h"
#include "window_fixture.h"

namespace tunewright::testing {
namespace {

using namespace std::chrono_literals;

class SilentLink;

struct SilentJob {
  const char* name;
  // Starts the job while the controller still answers.
  std::function<void(SilentLink&)> start;
  // What the engineer does once it is silent (nothing when null).
  std::function<void(SilentLink&)> during_silence;
  // The job has seen the silence.
  std::function<bool(SilentLink&)> ended;
};

void PrintTo(const SilentJob& job, std::ostream* out) { *out << job.name; }

class SilentLink : public WindowTest, public ::testing::WithParamInterface<SilentJob> {
 public:
  using TunewrightTest::click;
  using TunewrightTest::ctl;
  // A box told the engineer how the job ended.
  bool told() const { return !prompt.messages.empty(); }
  void SetUp() override {
    WindowTest::SetUp();
    window = open_window();
    window->show();
    log_in(*window);
  }
  void TearDown() override {
    speak_again();
    theApp.close_tool_windows();
    window.reset();
    WindowTest::TearDown();
  }

  QWidget* guide_page(int index) {
    click(window.get(), 1000);
    auto* sheet = qobject_cast<CGuideSheet*>(theApp.m_pGuideSheet.data());
    EXPECT_NE(sheet, nullptr);
    sheet->tabs()->setCurrentIndex(index);
    return sheet->page(index);
  }
  Cdemo* demo() {
    click(window.get(), 1001);
    return qobject_cast<Cdemo*>(theApp.m_pDemoDlg.data());
  }
  static void enter(QWidget* window, int id, const char* text) {
    ctl<QLineEdit>(window, id)->setText(QString::fromUtf8(text));
  }

  std::unique_ptr<CTunewrightDlg> window;
  QWidget* page = nullptr;
  Cdemo* demo_window = nullptr;
};

TEST_P(SilentLink, NoWindowStopsAnsweringWhileTheJobWaits) {
  const SilentJob& job = GetParam();
  job.start(*this);
  LatencyProbe latency;
  silence_controller();
  if (job.during_silence) job.during_silence(*this);
  ASSERT_TRUE(wait_until([&] { return job.ended(*this); }, 60s)) << "the job sees the silence";
  const auto worst = latency.worst();
  RecordProperty("worst_gap_ms", static_cast<int>(worst.count()));
  std::printf("[ worst gap ] %s: %d ms\n", job.name, static_cast<int>(worst.count()));
  EXPECT_LT(worst, 1000ms);
}

OscopePage* oscope(SilentLink& t) { return qobject_cast<OscopePage*>(t.page); }

const SilentJob kJobs[] = {
    SilentJob{"Apply",
              [](SilentLink& t) {
                t.page = t.guide_page(0);
                SilentLink::enter(t.page, 2024, "2.5");
              },
              [](SilentLink& t) { SilentLink::click(t.page, 1345); }, [](SilentLink& t) { return t.told(); }},
    SilentJob{"PidSave",
              [](SilentLink& t) {
                t.page = t.guide_page(1);
                SilentLink::enter(t.page, 1499, "30");
                SilentLink::enter(t.page, 1500, "0.9");
              },
              [](SilentLink& t) { SilentLink::click(t.page, 1068); }, [](SilentLink& t) { return t.told(); }},
    SilentJob{"RampTest",
              [](SilentLink& t) {
                t.page = t.guide_page(1);
                SilentLink::enter(t.page, 1071, "10");
                SilentLink::enter(t.page, 1070, "30");
                SilentLink::enter(t.page, 1505, "5");
                SilentLink::click(t.page, 1501);
                ASSERT_TRUE(oscope(t)->ramp().running());
              },
              [](SilentLink& t) { SilentLink::click(t.page, 1073); },
              [](SilentLink& t) { return !oscope(t)->ramp().busy(); }},
    SilentJob{"DemoHoming",
              [](SilentLink& t) {
                t.demo_window = t.demo();
                SilentLink::click(t.demo_window, 1190);
              },
              nullptr, [](SilentLink& t) { return !t.demo_window->poll().polling_allowed(); }},
    SilentJob{"BurnIn",
              [](SilentLink& t) {
                t.demo_window = t.demo();
                SilentLink::ctl<QAbstractButton>(t.demo_window, 996)->setChecked(true);
                SilentLink::click(t.demo_window, 1275);
                ASSERT_TRUE(t.demo_window->burn_in().running());
              },
              nullptr, [](SilentLink& t) { return !t.demo_window->poll().polling_allowed(); }}};

INSTANTIATE_TEST_SUITE_P(Jobs, SilentLink, ::testing::ValuesIn(kJobs),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tunewright::testing
