// The PID page offscreen against the simulator in virtual time: its texts,
// values, colours and chart; Save with the gains' ranges; a whole ramp test
// through the buttons (both curves, the log in order, the axis back at the
// start) and its render; the following-error trip; a failed capture read;
// refused inputs; and the sheet closing in the middle of a test.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <vector>

#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/catalogue.h"
#include "movaris/sim/fault.h"
#include "ramp_fixture.h"
#include "tunewright/link_recovery.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/oscope_page.h"
#include "tunewright/widgets/display_text.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;
namespace mc = movaris::chart;
namespace proto = movaris::protocol;

constexpr const char* kSection = "Setting guide step2";
QString step2(std::string_view key) { return to_display(lookup_text(kSection, key)); }

class OscopePageTest : public InVirtualTime<GuidePageTest<OscopePage, 1>> {
 protected:
  // The simulator's own machine (the scripted one is the set-up page's).
  void SetUp() override { TuningTest::SetUp(); }
  QString log_text() { return ctl<QPlainTextEdit>(page, 1531)->toPlainText(); }
  QComboBox* list(int id) { return ctl<QComboBox>(page, id); }
  void choose(int id, int index) {
    list(id)->setCurrentIndex(index);
    emit list(id)->activated(index);
  }
  // Speed, target and acceleration typed, then Start.
  void start_test(const char* speed, const char* target, const char* acceleration) {
    enter(1071, speed);
    enter(1070, target);
    enter(1505, acceleration);
    // After a test Start comes back on the page's next tick; a click before
    // it would do nothing.
    ASSERT_TRUE(wait_until([&] { return enabled(page, 1501); }));
    click(page, 1501);
  }
  // The test has been read, plotted and the axis has come back to rest.
  bool test_finished() {
    QCoreApplication::processEvents();
    return log_text().contains("ms.") && !page->ramp().busy() && x_at_rest();
  }
  std::vector<double> points(const mc::CChartLineSerie* series) {
    std::vector<double> y;
    for (unsigned i = 0; i < series->point_count(); ++i) y.push_back(series->point_y(i));
    return y;
  }
  int count_of(std::string_view name) { return static_cast<int>(frames(name).size()); }
};

TEST_F(OscopePageTest, ShowsItsTextsValuesAndChart) {
  set_float(proto::axis_param(0, proto::axis_offset::kKp), 25.5f);
  set_float(proto::axis_param(0, proto::axis_offset::kKvff), 0.95f);
  open();
  EXPECT_EQ(sheet->tabs()->tabText(1), step2("Setting guide step2 title"));
  EXPECT_EQ(ctl<QLabel>(page, 1101)->text(), step2("Select current axis"));
  EXPECT_EQ(ctl<QGroupBox>(page, 1125)->title(), step2("PID param set"));
  EXPECT_EQ(ctl<QAbstractButton>(page, 1501)->text(), step2("Start move"));
  EXPECT_EQ(ctl<QLabel>(page, 1512)->text(), step2("red observation"));
  for (const int id : {1497, 1498}) {
    ASSERT_EQ(list(id)->count(), 3);
    EXPECT_EQ(list(id)->itemText(0), step2("planning speed"));
    EXPECT_EQ(list(id)->itemText(1), step2("actual speed"));
    EXPECT_EQ(list(id)->itemText(2), step2("follow error"));
  }
  EXPECT_EQ(list(1497)->currentIndex(), 0);
  EXPECT_EQ(list(1498)->currentIndex(), 2);
  EXPECT_EQ(list(1079)->count(), 3);
  EXPECT_EQ(list(1079)->currentText(), "X");
  // Red text on blue for the blue curve's list, blue on red for the red one's.
  EXPECT_EQ(list(1497)->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(list(1497)->palette().color(QPalette::Base), QColor(Qt::blue));
  EXPECT_EQ(list(1498)->palette().color(QPalette::Text), QColor(Qt::blue));
  EXPECT_EQ(list(1498)->palette().color(QPalette::Base), QColor(Qt::red));

  EXPECT_EQ(field(1529)->text(), "0");
  EXPECT_TRUE(field(1529)->isReadOnly());
  EXPECT_EQ(field(1070)->text(), "30");
  EXPECT_EQ(field(1071)->text(), "20.000000") << "P132";
  EXPECT_EQ(field(1505)->text(), "500.00") << "k4 of X";
  EXPECT_EQ(field(1499)->text(), "25.5000");
  EXPECT_EQ(field(1500)->text(), "0.9500");
  EXPECT_TRUE(page->timer_running());

  mc::CChartWindow& chart = *page->chart();
  EXPECT_EQ(chart.title->colour(), 0xFFFFFFu);
  EXPECT_EQ(chart.bottom_axis()->axis_colour(), 0xFFFFFFu);
  EXPECT_EQ(chart.left_axis()->text_colour(), 0xFF0000u);
  EXPECT_EQ(chart.right_axis()->axis_colour(), 0x0000FFu);
  EXPECT_EQ(chart.right_axis()->maximum(), 10);
  EXPECT_FALSE(chart.legend->is_visible());
  EXPECT_EQ(chart.background_colour, 0u);
  EXPECT_TRUE(chart.zoom_enabled);
  EXPECT_FALSE(chart.pan_enabled);
  EXPECT_EQ(page->curves().blue->colour(), 0xFF0000u);
  EXPECT_EQ(page->curves().red->colour(), 0x0000FFu);
  EXPECT_EQ(page->curves().red->vertical_axis(), chart.right_axis());
}

TEST_F(OscopePageTest, ChoosingAnAxisShowsItsValues) {
  set_float(proto::axis_param(1, proto::axis_offset::kAcceleration), 250.0f);
  set_float(proto::axis_param(1, proto::axis_offset::kKp), 12.25f);
  set_float(proto::axis_param(1, proto::axis_offset::kKvff), 1.5f);
  open();
  choose(1079, 1);
  EXPECT_EQ(field(1505)->text(), "250.00");
  EXPECT_EQ(field(1499)->text(), "12.2500");
  EXPECT_EQ(field(1500)->text(), "1.5000");
  EXPECT_EQ(page->ramp().selection().axis, 1);
}

// A gain the controller would not give shows as none, is named with the
// offer to read again, and Save writes neither gain until it is given.
TEST_F(OscopePageTest, AGainNotReadIsShownAsNoneAndNeverWritten) {
  const int kp = proto::axis_param(0, proto::axis_offset::kKp);
  set_float(kp, 12.25f);
  sim().with_model([&](movaris::sim::Model& m) { m.parameters.unreadable = {kp, 132}; });
  prompt.answers = {PromptAnswer::no};
  open();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_NE(prompt.messages[0].notice.text.find(fill_in(lookup_text("Read failures", "Read item"), {"110", "228"})),
            std::string::npos);
  EXPECT_EQ(field(1499)->text(), "");
  EXPECT_EQ(field(1071)->text(), "") << "the test speed P132";
  EXPECT_NE(field(1500)->text(), "");

  prompt.messages.clear();
  prompt.answers = {PromptAnswer::no};
  sim().clear_journal();
  click(page, 1068);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_TRUE(sent().empty());

  prompt.messages.clear();
  click(page, 1501);
  EXPECT_EQ(prompt.messages.size(), 1u) << "no test at a speed nobody gave";
  EXPECT_TRUE(sent().empty());

  enter(1499, "30");
  prompt.messages.clear();
  click(page, 1068);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(sent()[1], write_frame(kp, 30.0f));
}

TEST_F(OscopePageTest, SaveWritesTheGainsInRangeAndStores) {
  open();
  enter(1499, "30");
  enter(1500, "0.9");
  sim().clear_journal();
  click(page, 1068);
  const std::vector<std::string> frames = sent();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].rfind("CMD_CHECK_PASSWORD", 0), 0u);
  EXPECT_EQ(frames[1], write_frame(110, 30.0f));
  EXPECT_EQ(frames[2], write_frame(113, 0.9f));
  EXPECT_EQ(frames.back().rfind("CMD_STORE_FLASH", 0), 0u);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(OscopePageTest, ASaveThatFailedIsToldOnceNamingTheStep) {
  open();
  enter(1499, "30");
  enter(1500, "0.9");
  const struct {
    const char* name;
    Fault fault;
    std::string line;
  } cases[] = {
      {"Kp refused", Fault::result_byte(movaris::protocol::CMD_WRITE_PARAM, 2).once(),
       fill_in(lookup_text("Write failures", "Write item"), {"P110", "2"})},
      {"store unanswered", Fault::status_byte(movaris::protocol::CMD_STORE_FLASH, 0x11),
       fill_in(lookup_text("Write failures", "Store item"), {"17"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.messages.clear();
    sim().clear_journal();
    sim().inject(c.fault);
    click(page, 1068);
    const std::vector<std::string> frames = sent();
    EXPECT_EQ(frames[2], write_frame(113, 0.9f)) << "the second gain still goes out";
    EXPECT_EQ(frames.back().rfind("CMD_STORE_FLASH", 0), 0u) << "and the store";
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].notice.icon, NoticeIcon::error);
    EXPECT_NE(prompt.messages[0].notice.text.find(c.line), std::string::npos) << prompt.messages[0].notice.text;
  }
}

TEST_F(OscopePageTest, SaveRefusesGainsOutsideTheirRanges) {
  open();
  const struct {
    const char* kp;
    const char* kvff;
  } cases[] = {{"abc", "1"}, {"0", "1"}, {"100.5", "1"}, {"", "1"}, {"1", "0.05"}, {"1", "2.5"}, {"1", "x"}};
  for (const auto& c : cases) {
    enter(1499, c.kp);
    enter(1500, c.kvff);
    sim().clear_journal();
    prompt.messages.clear();
    click(page, 1068);
    EXPECT_TRUE(sent().empty()) << c.kp << " " << c.kvff;
    ASSERT_EQ(prompt.messages.size(), 1u) << c.kp << " " << c.kvff;
    EXPECT_EQ(prompt.messages[0].notice.text.rfind("请输入", 0), 0u) << prompt.messages[0].notice.text;
  }
}

TEST_F(OscopePageTest, ARampTestPlotsBothCurvesAndReturnsToTheStart) {
  // Too little feed-forward: the loop lags by about 0.05 mm at speed.
  set_float(proto::axis_param(0, proto::axis_offset::kKvff), 0.9f);
  open();
  choose(1497, 1);  // blue: actual speed
  list(1498)->setCurrentIndex(2);
  sim().clear_journal();
  // In real time while the buttons are looked at, so that a busy machine
  // cannot let the move end before the page has shown it.
  virtual_clock->pace = PacedSimulatorClock::kRealTime;
  start_test("10", "30", "5");
  EXPECT_TRUE(prompt.messages.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(log_text(), to_display("启动ramp测试成功……\r\n"));
  ASSERT_TRUE(wait_until([&] {
    page->OnTimer();
    return !enabled(page, 1501) && enabled(page, 1073) && !enabled(page, 1079);
  })) << "while the axis moves: Stop on, Start and the axis list off";
  virtual_clock->pace = PacedSimulatorClock::kFastPace;
  ASSERT_TRUE(wait_until([&] { return test_finished() && std::abs(x_position()) < 0.001; }))
      << log_text().toStdString();

  const int n = page->ramp().sample_count();
  EXPECT_EQ(n, 107000 / 39);
  const mc::CChartLineSerie& blue = *page->curves().blue;
  ASSERT_EQ(blue.point_count(), static_cast<unsigned>(n));
  ASSERT_EQ(page->curves().red->point_count(), static_cast<unsigned>(n));
  // At speed from 2.05 s to 3.05 s; the drive lags by a few milliseconds.
  int plateau = 0;
  for (unsigned i = 0; i < blue.point_count(); ++i) {
    if (blue.point_x(i) < 2150 || blue.point_x(i) > 2950) continue;
    ++plateau;
    EXPECT_NEAR(blue.point_y(i), 10.0, 0.2) << "at " << blue.point_x(i) << " ms";
  }
  EXPECT_GT(plateau, 400);
  EXPECT_NEAR(blue.point_x(static_cast<unsigned>(n - 1)), (n - 1) * 1.95, 0.01);
  const std::vector<double> error = points(page->curves().red);
  const auto [least, most] = std::minmax_element(error.begin(), error.end());
  EXPECT_GT(*most, 0.03) << "the lag at speed";
  EXPECT_LT(*most, 0.1) << "in millimetres";
  EXPECT_GT(*least, -0.1);

  const std::string log = to_utf8(log_text());
  EXPECT_EQ(log.rfind(to_utf8(to_display(completed_log_head())), 0), 0u) << log;
  EXPECT_EQ(log.substr(log.size() - 4), "ms.\n");
  EXPECT_EQ(count_of("CMD_READ_CAPTURE"), 2 * (n / 15 + 1));
  page->OnTimer();
  EXPECT_TRUE(enabled(page, 1501));
  EXPECT_FALSE(enabled(page, 1073));
  EXPECT_EQ(field(1011)->text().left(4), "0.00");
  save_render("guide-pid.png");
}

TEST_F(OscopePageTest, AFollowingErrorShowsTheWarningAndStopsTheAxis) {
  // Half the feed-forward the axis needs, and a micrometre of following error allowed.
  set_float(proto::axis_param(0, proto::axis_offset::kKvff), 0.5f);
  set_float(proto::axis_param(0, proto::axis_offset::kFollowingErrorLimit), 0.001f);
  open();
  sim().clear_journal();
  start_test("10", "30", "5");
  const QString warning = to_display(
      "跟随误差超差,请检查:\r\n1.电机是否上电/报警?\r\n2.光学尺计数方向/电机运动方向是否已正确设置?\r\n3."
      "跟随误差设置是否过小?");
  // The monitor ends the test first, then stops the axis twice.
  ASSERT_TRUE(
      wait_until([&] { return log_text() == warning && !page->ramp().busy() && frames("CMD_STOP").size() >= 2; }));
  const auto stops = frames("CMD_STOP");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(hex(stops[0].payload), "0000") << "X, decelerating";
  EXPECT_EQ(hex(stops[1].payload), "0001") << "X, at once";
  EXPECT_EQ(count_of("CMD_READ_CAPTURE"), 0);
  EXPECT_EQ(page->ramp().test_log(), "启动ramp测试成功……\r\n") << "the log itself stays";
  page->OnTimer();
  EXPECT_EQ(ctl<QLabel>(page, 1503)->pixmap().cacheKey(), ctl<QLabel>(page, 1018)->pixmap().cacheKey())
      << "following error lamp red, like the motion lamp of an axis at rest";
}

TEST_F(OscopePageTest, AFailedCaptureReadLogsItsCodeAndKeepsTheCurves) {
  open();
  start_test("20", "30", "500");
  ASSERT_TRUE(wait_until([&] { return test_finished() && std::abs(x_position()) < 0.001; }));
  const std::vector<double> blue = points(page->curves().blue);
  const std::vector<double> red = points(page->curves().red);
  ASSERT_FALSE(blue.empty());

  sim().inject(Fault::result_byte(proto::CMD_READ_CAPTURE, 7).once());
  sim().clear_journal();
  start_test("20", "20", "500");
  ASSERT_TRUE(wait_until([&] { return test_finished() && std::abs(x_position()) < 0.001; }));
  const std::string log = page->ramp().test_log();
  const std::string failed = "开始读取蓝线观测对象的采集数据……读采集数据失败了，错误码为7！！！\r\n";
  EXPECT_NE(log.find(failed + kTimingLineStart), std::string::npos) << log;
  EXPECT_EQ(count_of("CMD_READ_CAPTURE"), 1);
  EXPECT_EQ(points(page->curves().blue), blue);
  EXPECT_EQ(points(page->curves().red), red);
  EXPECT_EQ(count_of("CMD_MOVE_AXIS"), 1) << "back to the start all the same";
}

TEST_F(OscopePageTest, TextsThatAreNoNumbersAreRefused) {
  open();
  // In real time, so that Stop is pressed while the test runs.
  virtual_clock->pace = PacedSimulatorClock::kRealTime;
  for (const int id : {1071, 1070, 1505}) {
    start_test("10", "30", "5");
    // The buttons follow the test at the page's next tick.
    ASSERT_TRUE(wait_until([&] { return enabled(page, 1073); })) << id;
    click(page, 1073);
    ASSERT_TRUE(wait_until([&] { return !page->ramp().busy() && enabled(page, 1501); })) << id;
    enter(id, "abc");
    sim().clear_journal();
    prompt.messages.clear();
    click(page, 1501);
    ASSERT_EQ(prompt.messages.size(), 1u) << id;
    EXPECT_EQ(prompt.messages[0].notice.text, "请输入一个数字。") << id;
    EXPECT_EQ(count_of("CMD_TEST_TRAJECTORY"), 0) << id;
  }
}

TEST_F(OscopePageTest, AMoveTooShortIsRefusedNamingTheShortestMove) {
  open();
  sim().clear_journal();
  start_test("5", "1", "5");
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].notice.text, fill_in(lookup_text(kSection, "Move too short"), {"5", "5", "5.000"}));
  EXPECT_EQ(prompt.messages[0].notice.caption, to_utf8(step2("Setting guide step2 title")));
  EXPECT_EQ(count_of("CMD_TEST_TRAJECTORY"), 0);
  EXPECT_EQ(count_of("CMD_CLEAR_AXIS"), 0);
}

TEST_F(OscopePageTest, ClosingTheSheetDuringATestStopsTheAxisWhereItIs) {
  open();
  // The 3 s move in real time: the sheet closes while the axis is on its way,
  // however busy the machine.
  virtual_clock->pace = PacedSimulatorClock::kRealTime;
  start_test("10", "30", "5");
  ASSERT_TRUE(wait_until([&] { return x_position() > 1.0; }));
  sim().clear_journal();
  QPointer<OscopePage> gone = page;
  sheet->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(gone);
  virtual_clock->pace = PacedSimulatorClock::kFastPace;
  const auto stops = frames("CMD_STOP");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(hex(stops[1].payload), "0001");
  // Let the controller's time run on: nothing moves the axis back or on.
  for (int n = 0; n < 100; ++n) test_clock().sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(x_at_rest());
  EXPECT_GT(x_position(), 1.0);
  EXPECT_LT(x_position(), 29.0);
  EXPECT_EQ(count_of("CMD_MOVE_AXIS"), 0);
  EXPECT_EQ(count_of("CMD_READ_CAPTURE"), 0);
}

// The controller goes away in the middle of a test (a killed simulator):
// the test ends, Start can be pressed again (after the engineer's Stop too),
// and once the controller is back the log tells why and the same test runs.
class OscopeOutage : public OscopePageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OscopeOutage, StartIsUsableAgainAndTheSameTestRunsOnceTheControllerIsBack) {
  const bool stop_pressed = GetParam();
  open();
  // In real time until the controller is gone, so that it goes (and Stop is
  // pressed) while the axis is on its way, however busy the machine.
  virtual_clock->pace = PacedSimulatorClock::kRealTime;
  start_test("10", "30", "5");
  ASSERT_TRUE(page->ramp().running());
  ASSERT_TRUE(wait_until([&] { return !enabled(page, 1501) && enabled(page, 1073); }));
  kill_controller();
  if (stop_pressed) click(page, 1073);
  virtual_clock->pace = PacedSimulatorClock::kFastPace;
  ASSERT_TRUE(wait_until([&] { return enabled(page, 1501); }, std::chrono::seconds(10)))
      << "Start stays usable while the controller is away";
  EXPECT_FALSE(enabled(page, 1073));
  ASSERT_TRUE(wait_until([&] { return log_text() == to_display("通讯出错,请检查电源/USB数据线连接."); }));

  restart_controller();
  test_clock().sleep_for(movaris::testing::kTestBootTime * 2);
  ASSERT_EQ(reinitialise(library_controller()), 0);
  // Unless the engineer stopped it, the log says why the test ended.
  ASSERT_TRUE(wait_until([&] { return log_text().startsWith(to_display("启动ramp测试成功")); }));
  const std::string link_lost = lookup_text("Job end", "Link lost unsent");
  EXPECT_EQ(log_text().contains(to_display(link_lost.substr(0, link_lost.find('%')))), !stop_pressed)
      << log_text().toStdString();

  start_test("10", "30", "5");
  ASSERT_TRUE(wait_until([&] { return test_finished() && std::abs(x_position()) < 0.001; }))
      << log_text().toStdString();
  EXPECT_TRUE(log_text().startsWith(to_display(completed_log_head()))) << log_text().toStdString();
  EXPECT_EQ(page->curves().blue->point_count(), static_cast<unsigned>(page->ramp().sample_count()));
}

INSTANTIATE_TEST_SUITE_P(Stop, OscopeOutage, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "Pressed" : "NotPressed"; });

}  // namespace
}  // namespace tunewright::testing
