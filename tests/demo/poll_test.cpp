// The 80 ms poll against the simulator in virtual time: what a tick shows
// (flags line, input list, lamps, monitor words, speeds), the error tone,
// probe captures, the gating of the motion buttons, and polling that stops
// for good after a failed read.
#include "demo_fixture.h"
#include "movaris/protocol/axis_params.h"
#include "movaris/protocol/controller_params.h"
#include "movaris/sim/model.h"
#include "tunewright/error_poll.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/widgets/program_state.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::axis_param;
using movaris::protocol::CMD_READ_MONITOR;
namespace axis_offset = movaris::protocol::axis_offset;
namespace param = movaris::protocol::param;
using movaris::sim::Fault;
using movaris::sim::Model;

// Tests tick the demo poll against the simulator; each tick returns a DemoView holding only what
// that tick wrote, so an absent text or button state means it was left untouched.
class DemoPoll : public DemoEngineTest {
 protected:
  // Runs the change on the simulator's model, so the controller state read by the next tick is set
  // exactly.
  void script(const std::function<void(Model&)>& change) { sim().with_model(change); }
  // Gives "(none)" when the tick did not write the flags line, so a missing write fails as a
  // readable string mismatch.
  std::string flags_line(const DemoView& view) { return view.text_of(demo_id::kFlagsLine).value_or("(none)"); }
};

TEST_F(DemoPoll, FlagsLineShowsAtLeastFourUpperCaseHexDigits) {
  struct Case {
    std::uint32_t flags;
    std::uint16_t count;
    const char* motion;
    const char* counter;
  };
  // 0x0A is padded to 0x000A, 0x12345 keeps all five digits, and 0x00F0 keeps its leading zeros:
  // at least four upper-case digits, never cut.
  const Case cases[] = {
      {0x0A, 0x0000, "0x000A", "0x0000"},
      {0x12345, 0x8000, "0x12345", "0x8000"},
      {0xABCD, 0x00F0, "0xABCD", "0x00F0"},
  };
  for (const Case& c : cases) {
    script([&](Model& m) {
      m.status.motion_flags = c.flags;
      m.status.count_status = c.count;
    });
    // The line is the motion-status label, the flags in hex, a space, then the counter-status
    // label and the count word in hex.
    EXPECT_EQ(flags_line(tick()), texts.motion_status + c.motion + " " + texts.counter_status + c.counter);
  }
}

TEST_F(DemoPoll, InputListShowsSwitchesProbeAndInputs) {
  struct Case {
    std::uint32_t flags;
    std::uint16_t count;
    std::uint16_t input;
    std::string emergency, probe, in1, in2, in3;
  };
  // Input word bits 0, 1 and 2 give inputs 1 to 3, with a set bit shown as high: 0x0005 gives
  // high, low, high. 0xFFF8 gives all low, because only those three bits count. Flag 0x0400 or
  // 0x1000 triggers the emergency row, and count bit 0x8000 triggers the probe row.
  const Case cases[] = {
      {0x0000, 0x0000, 0x0005, texts.switch_no_trigger, texts.probe_not_in_place, texts.hi_level, texts.low_level,
       texts.hi_level},
      {0x0400, 0x8000, 0x0002, texts.switch_triggered, texts.switch_triggered, texts.low_level, texts.hi_level,
       texts.low_level},
      {0x1000, 0x0000, 0xFFF8, texts.switch_triggered, texts.probe_not_in_place, texts.low_level, texts.low_level,
       texts.low_level},
      // No probe fitted wins over a touch.
      {0x2000, 0x8000, 0x0007, texts.switch_no_trigger, texts.switch_no_trigger, texts.hi_level, texts.hi_level,
       texts.hi_level},
  };
  for (const Case& c : cases) {
    script([&](Model& m) {
      m.status.motion_flags = c.flags;
      m.status.count_status = c.count;
      m.status.input_word = c.input;
    });
    // The hex manipulator only affects the failure message, so a failing case names its flags or
    // input word.
    const DemoView view = tick();
    EXPECT_EQ(view.inputs[kRowEmergencyStop], c.emergency) << std::hex << c.flags;
    EXPECT_EQ(view.inputs[kRowTouchProbe], c.probe) << std::hex << c.flags;
    EXPECT_EQ(view.inputs[kRowInput1], c.in1) << std::hex << c.input;
    EXPECT_EQ(view.inputs[kRowInput2], c.in2) << std::hex << c.input;
    EXPECT_EQ(view.inputs[kRowInput3], c.in3) << std::hex << c.input;
  }
}

TEST_F(DemoPoll, JoystickTickAndCoordinatedMoveButtonsFollowTheFlags) {
  // With flags 0x09 the joystick box is ticked and both coordinated-move buttons are enabled. With
  // 0x00 all three are written off, not merely left alone.
  script([](Model& m) { m.status.motion_flags = 0x09; });
  DemoView view = tick();
  EXPECT_EQ(view.tick_of(demo_id::kJoystickEnable), true);
  EXPECT_EQ(view.enabled_of(demo_id::kLinearToStart), true);
  EXPECT_EQ(view.enabled_of(demo_id::kLinearToEnd), true);
  script([](Model& m) { m.status.motion_flags = 0x00; });
  view = tick();
  EXPECT_EQ(view.tick_of(demo_id::kJoystickEnable), false);
  EXPECT_EQ(view.enabled_of(demo_id::kLinearToStart), false);
  EXPECT_EQ(view.enabled_of(demo_id::kLinearToEnd), false);
}

TEST_F(DemoPoll, LampsShowLimitsCompletionHomingAndFollowingError) {
  script([](Model& m) {
    // These are the only scripted lamp inputs; every other lit lamp comes from the axes resting.
    m.axes[1].scripted_bits = 0x20 | 0x8000;
    m.axes[2].scripted_bits = 0x40;
    m.axes[3].homed = true;
  });
  const DemoView view = tick();
  ASSERT_EQ(view.lamps.size(), 20u);
  // Every axis rests: motion completed is lit everywhere.
  const std::vector<int> lit{2002, 2004, 2006, 1221, 2009, 2010, 2014, 2015};
  // Each of the 20 lamps is checked both ways, so a lamp lit without cause fails just as an unlit
  // expected one does.
  for (const auto& [id, on] : view.lamps)
    EXPECT_EQ(on, std::find(lit.begin(), lit.end(), id) != lit.end()) << "lamp " << id;
}

// A burn-in started while the error stands ends at once and says so; each
// sounding tick then shows that line while the error stands.
class StandingError : public DemoPoll, public ::testing::WithParamInterface<bool> {};

// Runs once alone and once with a burn-in running (the Bool parameter). Flags 0x02 with last error
// 12 make a standing error. A running burn-in turns the status line into the job-end text naming
// error 12.
TEST_P(StandingError, SoundsOnFiveTicksOutOfSix) {
  const bool burn_in = GetParam();
  script([](Model& m) {
    m.status.motion_flags = 0x02;
    m.status.last_error = 12;
  });
  // The run is started before the first tick, so the error seen on that tick is what ends it.
  if (burn_in) engines->runner.start(BurnInPlan{5, 0, 1, {}, {1.0, 0, 0, 0}});
  const std::string shown =
      burn_in ? texts.excute_error + fill_in(lookup_text("Job end", "Controller error"), {error_text(12)})
              : texts.last_err_code + "12";
  // Over seven ticks the tone sounds on all but the sixth. The status line is written on each
  // sounding tick and left unwritten on tick 6. The error code is reported on every tick.
  for (int n = 1; n <= 7; ++n) {
    const std::size_t before = beeper.tones.size();
    const DemoView view = tick();
    const bool sounds = n != 6;
    EXPECT_EQ(beeper.tones.size(), before + (sounds ? 1 : 0)) << "tick " << n;
    EXPECT_EQ(view.text_of(demo_id::kStatusLine), sounds ? std::optional(shown) : std::nullopt) << "tick " << n;
    EXPECT_EQ(view.last_error, 12) << "tick " << n;
  }
  // The last tone is 450 with a 100 ms duration.
  EXPECT_EQ(beeper.tones.back(), std::make_pair(450, std::chrono::milliseconds(100)));
  EXPECT_FALSE(engines->runner.running()) << "an error ends the burn-in";
  // No axis was ever moved: the run ended on the first tick, before its first step.
  EXPECT_TRUE(recorder.named("single_move_to").empty());
  // The run that ended stopped every axis; without one nothing is stopped.
  EXPECT_EQ(recorder.named("stop").size(), burn_in ? 4u : 0u);

  // One tick with the error cleared, then raising it again, shows the plain last-error line even
  // in the burn-in case.
  script([](Model& m) { m.status.last_error = 0; });
  tick();
  script([](Model& m) { m.status.last_error = 12; });
  EXPECT_EQ(tick().text_of(demo_id::kStatusLine), texts.last_err_code + "12") << "the ended run is over";
}

// The name generator makes the two instances read Alone and WithABurnIn instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(BurnIn, StandingError, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "WithABurnIn" : "Alone"; });

TEST_F(DemoPoll, MonitorTextIsWrittenOnlyWhenItChanges) {
  inputs.monitor_group = 3;
  script([](Model& m) {
    // Words 0 to 14 of group 3 are 100 to 114. Word 13 is then set to -5, stored as its 32-bit
    // two's-complement pattern and shown signed.
    for (int w = 0; w < 15; ++w) m.monitor[3][w] = static_cast<std::uint32_t>(100 + w);
    m.monitor[3][13] = static_cast<std::uint32_t>(-5);
    m.status.input_word = 0xA5F0;
  });
  const std::string expected =
      "0:100\r\n1:101\r\n2:102\r\n3:103\r\n4:104\r\n5:105\r\n6:106\r\n7:107\r\n8:108\r\n9:109\r\n10:110\r\n"
      "11:111\r\n12:112\r\n12:1010,0101,1111,0000\r\n13:-5\r\n14:0xA5F0\r\n";
  EXPECT_EQ(tick().text_of(demo_id::kMonitorText), expected);
  // With nothing changed the second tick leaves the monitor text unwritten.
  EXPECT_EQ(tick().text_of(demo_id::kMonitorText), std::nullopt) << "unchanged: not written again";

  script([](Model& m) { m.status.input_word = 0x0012; });
  const auto changed = tick().text_of(demo_id::kMonitorText);
  ASSERT_TRUE(changed);
  // 0x0012 gives nibbles 0000,0000,0001,0010. Its hex line is space-padded to four places ("0x
  // 12"), not zero-padded.
  EXPECT_TRUE(changed->ends_with("12:0000,0000,0001,0010\r\n13:-5\r\n14:0x  12\r\n")) << *changed;

  const auto requests = frames("CMD_READ_MONITOR");
  ASSERT_FALSE(requests.empty());
  // The first payload byte is the chosen group, 3. A reply length of 60 matches 15 four-byte
  // words.
  EXPECT_EQ(requests.back().payload, (std::vector<std::uint8_t>{3, 1}));
  EXPECT_EQ(requests.back().back_len, 60);
}

TEST_F(DemoPoll, CollisionRowFollowsMonitorWordZero) {
  // Monitor group 0, word 0: 0 means not collided and 1 means collided. Any other value, up to all
  // ones, reads as not supported.
  const std::pair<std::uint32_t, std::string> cases[] = {
      {0, texts.not_collide}, {1, texts.collided}, {2, texts.not_support}, {0xFFFFFFFF, texts.not_support}};
  for (const auto& [word, text] : cases) {
    script([&](Model& m) { m.monitor[0][0] = word; });
    EXPECT_EQ(tick().inputs[kRowCollided], text) << word;
  }
}

TEST_F(DemoPoll, AFailedReadStopsPollingForGoodAndNamesTheRead) {
  // The tick makes these three reads. Each case fails one of them with code 31 and expects the
  // status line "31=" followed by that read's name.
  for (const char* read : {"movaris_get_axis_status", "movaris_get_all_scale", "movaris_get_pulse_count"}) {
    SCOPED_TRACE(read);
    // New engines for each case, because the previous case's failure left polling off.
    fresh_engines();
    recorder.fail[{read, -1}] = 31;
    const DemoView failed = tick();
    // The failure is cleared before the next tick, so polling staying off proves the stop lasts.
    recorder.fail.clear();
    EXPECT_EQ(failed.text_of(demo_id::kStatusLine), std::string("31=") + read);
    EXPECT_FALSE(engines->poll.polling_allowed());
    EXPECT_EQ(failed.text_of(demo_id::kMonitorText), std::nullopt) << "the tick ends at the failure";

    // The frame count on the simulator is unchanged, so the tick sent no request at all.
    const std::size_t frames_before = sim().frames_received();
    const DemoView later = tick();
    EXPECT_EQ(sim().frames_received(), frames_before) << "no reads after a failure";
    EXPECT_TRUE(later.texts.empty());
  }
}

TEST_F(DemoPoll, ARefusedMonitorReadStopsPollingAndTheBurnIn) {
  engines->runner.start(BurnInPlan{3, 0, 1, {}, {5.0, 0, 0, 0}});
  // Every monitor read gets status byte 0xE4 (228). The job-end text therefore names
  // "228=movaris_super_command".
  sim().inject(Fault::status_byte(CMD_READ_MONITOR, 0xE4).always());
  const DemoView failed = tick();
  // The run ended naming the read; the controller is there.
  EXPECT_EQ(failed.text_of(demo_id::kStatusLine),
            texts.excute_error + fill_in(lookup_text("Job end", "Read failed"), {"228=movaris_super_command"}));
  EXPECT_FALSE(engines->poll.polling_allowed());
  EXPECT_FALSE(engines->runner.running());
  EXPECT_EQ(recorder.named("stop").size(), 4u) << "every axis stopped";
  EXPECT_TRUE(frames("CMD_MOVE_AXIS").empty()) << "no burn-in step after the failure";
  // A further tick still sends no move, because the runner and polling both stay stopped.
  tick();
  EXPECT_TRUE(frames("CMD_MOVE_AXIS").empty());
}

TEST_F(DemoPoll, TwoProbeCapturesGiveTwoNumberedLinesAndTwoRecords) {
  // A capture is read on the tick after it happens and not again. Shown counts are the captured
  // ones over 2000 (1000 gives 0.5000, 2 gives 0.0010). I, J and K are shown as given.
  script([](Model& m) { m.capture_probe({1000, -2000, 3000}, {0.25f, -0.5f, 1.0f}); });
  EXPECT_TRUE(tick().probe_log_grew);
  EXPECT_FALSE(tick().probe_log_grew) << "read once";
  script([](Model& m) { m.capture_probe({2, 4, 6}, {0.0f, 0.0f, 1.0f}); });
  EXPECT_TRUE(tick().probe_log_grew);

  EXPECT_EQ(engines->log.text(),
            "NO.0 X:0.5000 Y:-1.0000 Z:1.5000 I:0.2500 J:-0.5000 K:1.0000\r\n"
            "NO.1 X:0.0010 Y:0.0020 Z:0.0030 I:0.0000 J:0.0000 K:1.0000\r\n");
  // Data-file records use the stream's default formatting (0.5, -1), while the log shows four
  // fixed decimals.
  EXPECT_EQ(data_lines(), (std::vector<std::string>{"0\tX:\t0.5\t-1\t1.5", "1\tX:\t0.001\t0.002\t0.003"}));
  EXPECT_EQ(engines->log.count(), 2);
}

// A tick counter the test moves on.
class SteppedClock : public FastClock {
 public:
  // Starts at 1000 ms and changes only when the test adds to it, so the time between speed
  // computations is exactly what the test sets.
  std::chrono::milliseconds now{1000};
  std::chrono::milliseconds tick_count() override { return now; }
};

// Six 80 ms ticks are 480 ms. X moves 6 × 1.6 = 9.6 mm, giving 20.00 mm/s. U gives 960 pulses,
// which is 2000 pulses/s, over 2 pulses per mm, giving 1000.00.
TEST_F(DemoPoll, SpeedsAreShownEverySixthTick) {
  // Every 80 ms X moves 1.6 mm (20 mm/s) and U gives 160 command pulses
  // (2000 pulses/s) with 2 pulses per mm (P403).
  set_param(axis_param(3, axis_offset::kMappingFactor), 2.0f);
  // The U units are read back after P403 is set, so the mapping factor 2.0 reaches the poll.
  inputs.u_units = read_u_units(recorder);
  SteppedClock clock;
  // Separate engines on the stepped clock; their poll is ticked directly with the fixture's
  // inputs.
  DemoEngines stepped(recorder, clock, beeper, texts);
  int u_count = 0;
  // Each step advances the clock, moves X, raises U's running command count and then ticks, so
  // every tick sees one 80 ms step of motion.
  const auto next_tick = [&] {
    clock.now += std::chrono::milliseconds(80);
    shift(0, 1.6);
    u_count += 160;
    sim().with_model([&](Model& m) { m.set_command_count(3, u_count); });
    return stepped.poll.tick(inputs);
  };
  for (int n = 1; n <= 12; ++n) {
    const DemoView view = next_tick();
    if (n % 6 != 0) {
      EXPECT_EQ(view.text_of(demo_id::kSpeeds[0]), std::nullopt) << "tick " << n;
      EXPECT_EQ(view.text_of(demo_id::kUSpeed), std::nullopt) << "tick " << n;
      continue;
    }
    EXPECT_EQ(view.text_of(demo_id::kSpeeds[0]), "20.00") << "tick " << n;
    EXPECT_EQ(view.text_of(demo_id::kSpeeds[1]), "0.00");
    EXPECT_EQ(view.text_of(demo_id::kUSpeed), "1000.00") << "in steps: pulses per second over P403";
  }

  // In pulses the command pulses per second themselves; without P403 no U speed.
  set_param_int(param::kUAxisUnits, 0);
  inputs.u_units = read_u_units(recorder);
  // Five quiet ticks bring the sixth to tick 18, a speed tick.
  for (int n = 0; n < 5; ++n) next_tick();
  EXPECT_EQ(next_tick().text_of(demo_id::kUSpeed), "2000.00");
  set_param_int(param::kUAxisUnits, 1);
  // Mode and mapping are set on the inputs directly, without re-reading, so the zero mapping is
  // certain.
  inputs.u_units.mode = 1;
  inputs.u_units.mapping = 0.0f;
  for (int n = 0; n < 5; ++n) next_tick();
  const DemoView unmapped = next_tick();
  EXPECT_EQ(unmapped.text_of(demo_id::kSpeeds[0]), "20.00");
  EXPECT_EQ(unmapped.text_of(demo_id::kUSpeed), std::nullopt) << "nothing to divide by";
}

TEST_F(DemoPoll, NoTimeBetweenComputationsShowsNoSpeed) {
  // This clock never moves, so every computation sees zero elapsed time.
  SteppedClock stopped;
  DemoEngines still(recorder, stopped, beeper, texts);
  // X really is moving, so the missing speed comes from the zero interval alone.
  ASSERT_EQ(recorder.single_move_to(0, 20.0, 100.0), 0);
  for (int n = 1; n <= 12; ++n) {
    advance_tick();
    const DemoView view = still.poll.tick(inputs);
    EXPECT_EQ(view.text_of(demo_id::kSpeeds[0]), std::nullopt) << "tick " << n;
  }
}

TEST_F(DemoPoll, MotionButtonsAreGatedByTheAxesMotion) {
  // At rest: the homing and point-move buttons once, and the burn-in and
  // joystick buttons while X, Y and Z are all enabled.
  DemoView view = tick();
  for (int axis = 0; axis < 4; ++axis) {
    EXPECT_EQ(view.enabled_of(demo_id::kHomingButtons[axis]), true) << axis;
    EXPECT_EQ(view.enabled_of(demo_id::kPointMoveButtons[axis]), true) << axis;
  }
  EXPECT_EQ(view.enabled_of(demo_id::kBurnInStart), true);
  EXPECT_EQ(view.enabled_of(demo_id::kJoystickEnable), true);
  view = tick();
  // The second tick writes only what changed.
  EXPECT_EQ(view.enabled_of(demo_id::kHomingButtons[0]), std::nullopt) << "already enabled";

  // Y moving: its buttons and the burn-in and joystick buttons go off.
  ASSERT_EQ(recorder.single_move_to(1, 20.0, 50.0), 0);
  // Only Y's own buttons change; X's buttons are left unwritten.
  view = tick();
  EXPECT_EQ(view.enabled_of(demo_id::kHomingButtons[1]), false);
  EXPECT_EQ(view.enabled_of(demo_id::kPointMoveButtons[1]), false);
  EXPECT_EQ(view.enabled_of(demo_id::kBurnInStart), false);
  EXPECT_EQ(view.enabled_of(demo_id::kJoystickEnable), false);
  EXPECT_EQ(view.enabled_of(demo_id::kHomingButtons[0]), std::nullopt);

  // Not connected: nothing is gated.
  inputs.connected = false;
  // Disconnected, the two entries written are the coordinated-move buttons.
  view = tick();
  EXPECT_TRUE(view.enabled.size() == 2) << "only the coordinated-move buttons";
}

TEST_F(DemoPoll, ABurnInKeepsTheButtonsOfRestingAxesDisabled) {
  ASSERT_EQ(recorder.single_move_to(0, 20.0, 10.0), 0);
  tick();  // X moving: disabled
  // While the run goes on, X's homing button is never re-enabled, even once X has come to rest.
  // The loop stops as soon as the runner ends.
  engines->runner.start(BurnInPlan{1, 0, 0x2, {}, {0, 1.0, 0, 0}});
  for (int n = 0; n < 20; ++n) {
    const DemoView view = tick();
    EXPECT_NE(view.enabled_of(demo_id::kHomingButtons[0]), true) << "tick " << n;
    if (!engines->runner.running()) break;
  }
}

TEST_F(DemoPoll, WithoutAFourthAxisItsButtonsStayDisabled) {
  // Axis 3's buttons are written disabled, while axis 2's are enabled as usual.
  inputs.u_axis_fitted = false;
  const DemoView view = tick();
  EXPECT_EQ(view.enabled_of(demo_id::kHomingButtons[3]), false);
  EXPECT_EQ(view.enabled_of(demo_id::kPointMoveButtons[3]), false);
  EXPECT_EQ(view.enabled_of(demo_id::kHomingButtons[2]), true);
}

TEST_F(DemoPoll, LiftStateIsReadForTheOrlumenModelOnly) {
  // Without the Orlumen model there is neither a lift text nor a lift-status request.
  EXPECT_EQ(tick().text_of(demo_id::kLiftState), std::nullopt);
  EXPECT_TRUE(frames("CMD_LIFT_STATUS").empty());
  inputs.light_model = "Orlumen";
  // The position is shown as a signed integer string.
  script([](Model& m) { m.lift.motion.set_position(m.clock().now(), -3200); });
  DemoView view = tick();
  EXPECT_EQ(view.text_of(demo_id::kLiftState), "Stoped");
  EXPECT_EQ(view.text_of(demo_id::kLiftPosition), "-3200");
  script([](Model& m) { m.lift.motion.run(m.clock().now(), 100.0); });
  view = tick();
  EXPECT_EQ(view.text_of(demo_id::kLiftState), "Running");
}

}  // namespace
}  // namespace tunewright::testing
