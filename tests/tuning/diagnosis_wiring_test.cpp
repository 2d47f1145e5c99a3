// The auto-diagnosis on the machines a service engineer meets, in both loop
// modes where the loop matters: the simulator's default machine file with one
// fault at a time. Every run ends within its bound with its own message, every
// axis stopped and the page usable again; only the wirings the diagnosis can
// set right end with the stored result.
#include <gmock/gmock.h>

#include <map>

#include "diagnosis_fixture.h"
#include "movaris/sim/machine_file.h"
#include "movaris/sim/settings.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Model;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

constexpr int kOpen = 0;
constexpr int kClosed = 1;
// The job rule's end when an axis had its time (its text names the axis).
constexpr const char* kNoProgress = "No progress";

struct Machine {
  const char* name;
  int axis;
  // Keys of the axis's section of sim/machines/default.ini, changed.
  std::map<std::string, std::string> keys;
  int loop_mode;
  // The log's last text; the stored result only for the two success keys.
  const char* end_key;
  // Controller time the whole run may take.
  double max_seconds;
};

std::ostream& operator<<(std::ostream& out, const Machine& m) { return out << m.name; }

movaris::sim::AxisMachine machine_from_file(const Machine& row) {
  movaris::sim::IniData ini = movaris::sim::read_ini_file(MOVARIS_SOURCE_DIR "/sim/machines/default.ini");
  std::string section = movaris::sim::kAxisNames[static_cast<std::size_t>(row.axis)];
  section[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(section[0])));
  for (const auto& [key, value] : row.keys) ini.at(section)[key] = value;
  return movaris::sim::machine_from_ini(ini).axes[static_cast<std::size_t>(row.axis)];
}

bool healthy(const Machine& row) {
  const std::string key = row.end_key;
  return key == "Diagnosis finished_OK" || key == "U Diagnosis finished_OK_2";
}

class MachineRun : public DiagnosisTest, public ::testing::WithParamInterface<Machine> {};

TEST_P(MachineRun, EndsWithinItsBoundWithItsOwnMessage) {
  const Machine& row = GetParam();
  set_machine(row.axis, machine_from_file(row));
  // The factory's closed loop: a following error beyond 1 mm.
  set_int(117, row.loop_mode);
  set_float(118, 1.0f);
  select(row.axis);
  // A missing normally closed switch reads active: the engineer answers that
  // it is not pressed, so its polarity bit turns round.
  if (row.keys.contains("positiveswitch")) prompt.answers = {PromptAnswer::ok, PromptAnswer::no};
  start();
  ASSERT_TRUE(session->running()) << session->log();
  sim().clear_journal();

  ASSERT_TRUE(run(3000)) << "hangs: " << session->log();
  EXPECT_LE(elapsed_seconds(), row.max_seconds) << session->log();
  const std::string key = row.end_key;
  if (key == kNoProgress) {
    EXPECT_THAT(last_log_line(), StartsWith(no_progress_start(row.axis))) << session->log();
  } else {
    EXPECT_EQ(last_log_line(), lines_of(key).back()) << session->log();
  }
  for (const char* success : {"Diagnosis finished_OK", "U Diagnosis finished_OK_2"}) {
    if (healthy(row) && key == success) continue;
    EXPECT_THAT(log_lines(), Not(Contains(lines_of(success).back())));
  }
  if (key == "Diagnosis trial following error") {
    EXPECT_THAT(log_lines(), Not(Contains(lines_of("Try to move success").back())));
  }

  // Ended through the stop: every axis stopped, the page usable and reloaded.
  EXPECT_THAT(stops(), IsSupersetOf({std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 1}}));
  EXPECT_TRUE(page.controls_enabled);
  EXPECT_EQ(page.log, session->log());
  sim_clock->sleep_for(std::chrono::seconds(2));
  sim().with_model([&](Model& m) { EXPECT_EQ(m.true_velocity(row.axis), 0.0); });
}

using Keys = std::map<std::string, std::string>;
const Keys kDefault{};
const Keys kMotorReversed{{"motorsign", "-1"}};
const Keys kScaleReversed{{"scalesign", "-1"}};
const Keys kBothReversed{{"motorsign", "-1"}, {"scalesign", "-1"}};
const Keys kSwitchesSwapped{{"switchesswapped", "1"}};
const Keys kNoPositiveSwitch{{"positiveswitch", "none"}};
const Keys kDeadScale{{"scale", "dead"}};
const Keys kNoReferenceMark{{"referencemark", "none"}};

INSTANTIATE_TEST_SUITE_P(
    DefaultMachineFile, MachineRun,
    ::testing::Values(
        // X over 300 mm: a healthy run takes about 90 s of controller time.
        Machine{"XDefaultOpen", 0, kDefault, kOpen, "Diagnosis finished_OK", 120},
        Machine{"XDefaultClosed", 0, kDefault, kClosed, "Diagnosis finished_OK", 120},
        Machine{"XMotorReversedOpen", 0, kMotorReversed, kOpen, "Diagnosis finished_OK", 120},
        Machine{"XMotorReversedClosed", 0, kMotorReversed, kClosed, "Diagnosis trial following error", 2.5},
        Machine{"XScaleReversedOpen", 0, kScaleReversed, kOpen, "Diagnosis finished_OK", 120},
        Machine{"XScaleReversedClosed", 0, kScaleReversed, kClosed, "Diagnosis trial following error", 2.5},
        Machine{"XBothReversedOpen", 0, kBothReversed, kOpen, "Diagnosis finished_OK", 120},
        Machine{"XBothReversedClosed", 0, kBothReversed, kClosed, "Diagnosis limit mismatch", 15},
        Machine{"XSwitchesSwappedOpen", 0, kSwitchesSwapped, kOpen, "Diagnosis finished_OK", 120},
        Machine{"XSwitchesSwappedClosed", 0, kSwitchesSwapped, kClosed, "Diagnosis limit mismatch", 15},
        // Into the hard stop: open loop pulses on, so its bound ends it (303 mm
        // between the soft limits as loaded, twice over at 20 mm/s, plus 5 s).
        Machine{"XNoPositiveSwitchOpen", 0, kNoPositiveSwitch, kOpen, kNoProgress, 40},
        Machine{"XNoPositiveSwitchClosed", 0, kNoPositiveSwitch, kClosed, "Diagnosis following error", 15},
        Machine{"XDeadScaleOpen", 0, kDeadScale, kOpen, "Move distance too short", 2.5},
        Machine{"XDeadScaleClosed", 0, kDeadScale, kClosed, "Diagnosis trial following error", 2.5},
        Machine{"XNoReferenceMarkOpen", 0, kNoReferenceMark, kOpen, "Search RI fail", 80},
        Machine{"XNoReferenceMarkClosed", 0, kNoReferenceMark, kClosed, "Search RI fail", 80},
        // U, a stepper without a scale: its loop mode plays no part.
        Machine{"UDefault", 3, kDefault, kOpen, "U Diagnosis finished_OK_2", 30},
        Machine{"UMotorReversed", 3, kMotorReversed, kOpen, "U Diagnosis finished_OK_2", 30},
        Machine{"USwitchesSwapped", 3, kSwitchesSwapped, kOpen, "U Diagnosis finished_OK_2", 30},
        // U's soft limits tell no travel: the bound takes 2000 mm twice over at
        // 25 mm/s, plus 5 s.
        Machine{"UNoPositiveSwitch", 3, kNoPositiveSwitch, kOpen, kNoProgress, 175}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The measurement of the closed-loop trial with the motor wired the other
// way: the servo gives up after -0.61 mm for +724 pulses.
TEST_F(DiagnosisTest, AReversedMotorInClosedLoopTripsWithinTheTrial) {
  Machine row{"", 0, kMotorReversed, kClosed, "", 0};
  set_machine(0, machine_from_file(row));
  set_int(117, kClosed);
  set_float(118, 1.0f);
  select(kAxisX);
  const double before = sim().with_model([](Model& m) { return m.scale_count(0) * 0.0005; });
  start();
  ASSERT_TRUE(run(30));
  sim().with_model([&](Model& m) {
    EXPECT_NEAR(m.scale_count(0) * 0.0005 - before, -0.61, 0.02);
    EXPECT_NEAR(m.command_count(0), 724, 10);
  });
  EXPECT_EQ(last_log_line(), lines_of("Diagnosis trial following error").back());
}

}  // namespace
}  // namespace tunewright::testing
