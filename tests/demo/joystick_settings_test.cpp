// The joystick box's settings without the window: the solution a P64 value
// selects, what the window reads when it opens and in which order, and the
// ordered writes of Apply, a direction box and the solution switch.
#include <climits>

#include "joystick_fixture.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/sim/model.h"
#include "tunewright/demo/joystick_settings.h"

namespace tunewright::testing {
namespace {

// The cases pin P64 6 to 9 onto radios 0 to 3 (index = P64 − 6), every value above 9 onto radio 0,
// and values below 6 onto negatives, e.g. 5 gives −1 and 0 gives −6.
TEST(JoystickSolution, IndexFromP64) {
  struct Case {
    std::int32_t p64;
    std::int32_t index;
  };
  // Below 6 the index is negative (no radio); above 9 the first radio.
  const Case cases[] = {{6, 0}, {7, 1}, {8, 2}, {9, 3}, {10, 0}, {1000, 0}, {5, -1}, {0, -6}, {INT_MIN, INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(solution_index_of(c.p64), c.index) << "P64 = " << c.p64;
}

// Solutions 0 and 1 restart with byte 0 and carry no power scheme; solutions 2 and 3 restart with
// byte 1 and carry one, which is why Apply adds P55 only for them.
TEST(JoystickSolution, RestartByteAndPowerSchemeByIndex) {
  struct Case {
    std::int32_t index;
    std::uint8_t restart;
    bool power;
  };
  const Case cases[] = {{0, 0, false}, {1, 0, false}, {2, 1, true}, {3, 1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(restart_mode_of(c.index), c.restart) << c.index;
    EXPECT_EQ(has_power_scheme(c.index), c.power) << c.index;
  }
}

// Apply's order is the sleep time in P46, then each axis's direction and dead band in pairs
// (127/128, 227/228, 327/328), then the non-linearity in P47, and P55 last.
TEST(JoystickApply, WritesInOrderWithThePowerSchemeOnlyForThePavikBoxes) {
  JoystickSettings settings;
  settings.sleep_seconds = 45.5f;
  settings.direction = {-1, 1, -1};
  settings.dead_band = 12;
  settings.non_linearity = 4;
  settings.power_scheme = 1;
  // The one dead band of 12 goes to all three axes, and 45.5 s becomes 45500 ms.
  const std::vector<ParamWrite> common{{46, 45500}, {127, -1}, {128, 12}, {227, 1},
                                       {228, 12},   {327, -1}, {328, 12}, {47, 4}};
  for (const std::int32_t index : {0, 1, 2, 3}) {
    settings.solution_index = index;
    std::vector<ParamWrite> expected = common;
    // P55 is appended, so for solutions 2 and 3 it always follows P47.
    if (index >= 2) expected.push_back({55, 1});
    EXPECT_EQ(apply_writes(settings), expected) << "solution " << index;
  }
}

// The sleep time is seconds × 1000 with the fraction dropped: 30.0004 s gives 30000. 2100000 s
// gives 2100000000 ms, which still fits in an int32.
TEST(JoystickApply, SleepTimeTruncatesToWholeMilliseconds) {
  struct Case {
    float seconds;
    std::int32_t ms;
  };
  const Case cases[] = {{30.0f, 30000}, {30.0004f, 30000}, {2100000.0f, 2100000000}, {0.0f, 0}};
  for (const Case& c : cases) {
    JoystickSettings settings;
    settings.sleep_seconds = c.seconds;
    // The sleep write is always the first write Apply makes, so front() is enough.
    EXPECT_EQ(apply_writes(settings).front(), (ParamWrite{46, c.ms})) << c.seconds;
  }
}

class JoystickLoad : public JoystickTest {};

TEST_F(JoystickLoad, ReadsEveryParameterInTheWindowsOrder) {
  connect();
  // These are calibration triples for X, Y and Z (124–126, 224–226, 324–326), the three
  // directions, P64 = 9 (solution 3), P55 = 2, distinct dead bands on X and Y, P47 and P46.
  const std::pair<int, std::int32_t> values[] = {
      {124, 1000}, {125, 20}, {126, 511}, {224, 990}, {225, 30}, {226, 513}, {324, 1010}, {325, 10}, {326, 509},
      {127, -1},   {227, 1},  {327, -1},  {64, 9},    {55, 2},   {128, 17},  {228, 5},    {47, 7},   {46, 45000}};
  for (const auto& [number, value] : values) set_param_int(number, value);
  // Cleared so that only the reads made by load_joystick are counted below.
  sim().clear_journal();

  const LoadedJoystick loaded = load_joystick(*theApp.controller);
  EXPECT_EQ(loaded.calibration[0], (AxisRange{1000, 20, 511}));
  EXPECT_EQ(loaded.calibration[1], (AxisRange{990, 30, 513}));
  EXPECT_EQ(loaded.calibration[2], (AxisRange{1010, 10, 509}));
  EXPECT_EQ(loaded.settings.direction, (std::array<std::int32_t, 3>{-1, 1, -1}));
  EXPECT_EQ(loaded.settings.solution_index, 3);
  EXPECT_EQ(loaded.settings.power_scheme, 2);
  // P228 holds 5 but is never read, so the single dead band shows X's 17.
  EXPECT_EQ(loaded.settings.dead_band, 17) << "from X only";
  EXPECT_EQ(loaded.settings.non_linearity, 7);
  // P46's 45000 ms comes back as 45.0 seconds.
  EXPECT_EQ(loaded.settings.sleep_seconds, 45.0f);

  std::vector<int> read;
  for (const auto& entry : frames("CMD_READ_PARAM"))
    read.push_back(movaris::protocol::get_u16_be(entry.payload.data()));
  // Seventeen reads: calibration axis by axis, the directions, P64, P55, X's dead band, P47 and
  // P46 last.
  EXPECT_EQ(read, (std::vector<int>{124, 125, 126, 224, 225, 226, 324, 325, 326, 127, 227, 327, 64, 55, 128, 47, 46}));
}

// A refused read leaves its value missing: listed with its result, the
// member at the window's starting value, never 0.
TEST_F(JoystickLoad, ARefusedReadLeavesItsValueMissing) {
  connect();
  for (const auto& [number, value] : {std::pair{46, 45000}, {47, 4}, {128, 12}, {127, -1}, {124, 1000}, {64, 8}})
    set_param_int(number, value);
  // These refusals make each of those reads fail in the simulator while 125 and 126 still answer.
  sim().with_model([](movaris::sim::Model& m) { m.parameters.unreadable = {46, 47, 127, 128, 124, 64}; });
  const LoadedJoystick loaded = load_joystick(*theApp.controller);
  // Failures are listed in the order load_joystick reads, not in the order they were made
  // unreadable.
  EXPECT_EQ(loaded.failed.numbers(), (std::vector<int>{124, 127, 64, 128, 47, 46})) << "in the order read";
  EXPECT_EQ(loaded.failed.list().front().result, movaris::sim::STATUS_BAD_ARGUMENT);
  const JoystickSettings start;
  EXPECT_FALSE(loaded.sleep_ms);
  EXPECT_EQ(loaded.settings.sleep_seconds, start.sleep_seconds);
  EXPECT_EQ(loaded.settings.dead_band, start.dead_band);
  EXPECT_EQ(loaded.settings.non_linearity, start.non_linearity);
  EXPECT_EQ(loaded.settings.direction[0], start.direction[0]);
  EXPECT_EQ(loaded.settings.solution_index, start.solution_index);
  // The minimum comes from P125, which was not refused, so it holds the working value even though
  // 124 of the same axis failed.
  EXPECT_EQ(loaded.calibration[0].minimum, working(125)) << "the others are read";
}

TEST_F(JoystickLoad, GuardedWritesAuthenticateFirst) {
  connect();
  sim().clear_journal();
  // Both writes are guarded by password 8406, which is checked once before the first write.
  write_guarded(*theApp.controller, 8406, {{227, -1}, {228, 9}});
  EXPECT_EQ(frame_names(), (std::vector<std::string>{"CMD_CHECK_PASSWORD", "CMD_WRITE_PARAM", "CMD_WRITE_PARAM"}));
  // The password travels as a big-endian u32.
  EXPECT_EQ(movaris::protocol::get_u32_be(frames("CMD_CHECK_PASSWORD").at(0).payload.data()), 8406u);
  EXPECT_EQ(written(), (std::vector<ParamWrite>{{227, -1}, {228, 9}}));
}

TEST_F(JoystickLoad, SolutionSwitchTurnsTheJoystickOffBeforeItWritesP64) {
  connect();
  sim().clear_journal();
  // Solution 2 is written back as P64 8, the inverse of the 6 + index mapping.
  write_solution(*theApp.controller, 8406, 2);
  EXPECT_EQ(frame_names(), (std::vector<std::string>{"CMD_JOYSTICK_OFF", "CMD_CHECK_PASSWORD", "CMD_WRITE_PARAM"}));
  EXPECT_EQ(written(), (std::vector<ParamWrite>{{64, 8}}));
}

}  // namespace
}  // namespace tunewright::testing
