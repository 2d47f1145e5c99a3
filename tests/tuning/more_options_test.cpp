// The options page's parameters without a window: each switch's encoding
// both ways, the read and write order, the customer code written back as
// read, a failed read, and the reserve box.
#include <gtest/gtest.h>

#include <bit>

#include "movaris/sim/fault.h"
#include "movaris/sim/model.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"
#include "tunewright/tuning/more_options.h"
#include "tuning_fixture.h"

namespace tunewright::testing {
namespace {

using movaris::sim::Fault;

// A switch of the page: where its state sits in MoreOptions.
enum class Kind { radio, check };
// One switch: its parameter, whether it is a radio group or a check box, its slot in MoreOptions,
// the words to read with the state each should give, and the exact words the page must write for
// on and off.
struct SwitchCase {
  const char* name;
  int param;
  Kind kind;
  std::size_t index;
  std::vector<std::pair<std::int32_t, bool>> reads;  // word -> on (second radio or ticked)
  // For a radio, on means the second choice, stored as 1 in radios.
  std::int32_t on_word;
  std::int32_t off_word;
};
// Lets gtest print the switch's name for a failing parameter instead of its raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

// A radio counts as on when its stored choice is nonzero, a check when it is ticked. This is the
// bool compared with the second member of each reads pair.
bool state(const MoreOptions& o, const SwitchCase& c) {
  return c.kind == Kind::radio ? o.radios[c.index] != 0 : o.checks[c.index];
}
void set_state(MoreOptions& o, const SwitchCase& c, bool on) {
  if (c.kind == Kind::radio)
    o.radios[c.index] = on ? 1 : 0;
  else
    o.checks[c.index] = on;
}

class Encodings : public TuningTest, public ::testing::WithParamInterface<SwitchCase> {};

// Every listed word is set in the simulator and read back into a state. Then the switch is turned
// on and off and written, and the stored word is compared. For IoModule, -1 reads as off and 0, 1
// and 7 as on, while writing gives 1 for on and -1 for off.
TEST_P(Encodings, ReadAndWrittenAsThePageShowsThem) {
  const SwitchCase& c = GetParam();
  for (const auto& [word, on] : c.reads) {
    set_int(c.param, word);
    const OptionsRead read = read_more_options(library_controller());
    EXPECT_TRUE(read.failed.empty());
    EXPECT_EQ(state(read.options, c), on) << "P" << c.param << " = " << word;
  }
  for (const bool on : {true, false}) {
    // Each pass starts from a fresh read, so only this switch differs from what the simulator
    // holds.
    MoreOptions options = read_more_options(library_controller()).options;
    set_state(options, c, on);
    write_more_options(library_controller(), options);
    EXPECT_EQ(int_param(c.param), on ? c.on_word : c.off_word) << (on ? "on" : "off");
  }
}

// Encodings differ per switch. SpeedKnob reads -1 as ticked and writes -1 for on and 1 for off,
// while LimitRebound reads 1 as ticked and writes 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Switches, Encodings,
    ::testing::Values(
        SwitchCase{"IoModule", 1944, Kind::radio, 0, {{-1, false}, {0, true}, {1, true}, {7, true}}, 1, -1},
        SwitchCase{"PowerOnOrder", 1939, Kind::radio, 1, {{-1, false}, {0, true}, {1, true}}, 0, -1},
        SwitchCase{"BacklashMode", 1943, Kind::radio, 2, {{-1, false}, {0, true}, {1, true}}, 0, -1},
        SwitchCase{"IjkInverse", 1921, Kind::check, 0, {{-1, false}, {0, true}, {1, true}}, 0, -1},
        SwitchCase{"LimitRebound", 1930, Kind::check, 1, {{1, true}, {0, false}, {-1, false}}, 1, 0},
        SwitchCase{"DoubleYScale", 1932, Kind::check, 2, {{1, true}, {0, false}, {-1, false}}, 1, 0},
        SwitchCase{"SpeedKnob", 1934, Kind::check, 3, {{-1, true}, {0, false}, {1, false}}, -1, 1},
        SwitchCase{"F1Joystick", 1935, Kind::check, 4, {{1, true}, {-1, false}, {0, false}}, 1, 0},
        SwitchCase{"FreeHomingSpeed", 1936, Kind::check, 5, {{-1, false}, {0, true}, {1, true}}, 1, -1},
        SwitchCase{"ShortMoveRebound", 1942, Kind::check, 6, {{1, true}, {-1, false}, {0, false}}, 1, -1}),
    [](const ::testing::TestParamInfo<SwitchCase>& param_info) { return std::string(param_info.param.name); });

class Options : public TuningTest {};

// The read order is three radios, the four backlash floats, seven checks, handwheel ratios 1925 to
// 1927, then 1940, 1941 and the customer code 1890, twenty reads in all.
TEST_F(Options, ReadAndWriteInThePagesOrderWithTheCustomerCodeAsRead) {
  set_float(173, 0.012f);
  set_float(473, -0.5f);
  set_int(1925, 2);
  set_int(1940, -1);
  set_int(1941, 600);
  set_int(1890, 4711);
  const OptionsRead read = read_more_options(library_controller());
  EXPECT_EQ(sent(), (std::vector<std::string>{read_frame(1944), read_frame(1939), read_frame(1943), read_frame(173),
                                              read_frame(273),  read_frame(373),  read_frame(473),  read_frame(1921),
                                              read_frame(1930), read_frame(1932), read_frame(1934), read_frame(1935),
                                              read_frame(1936), read_frame(1942), read_frame(1925), read_frame(1926),
                                              read_frame(1927), read_frame(1940), read_frame(1941), read_frame(1890)}));
  EXPECT_EQ(read.options.backlash[0], 0.012f);
  EXPECT_EQ(read.options.backlash[3], -0.5f);
  EXPECT_EQ(read.options.handwheel_ratios[0], 2);
  EXPECT_EQ(read.options.sensitivity, -1);
  EXPECT_EQ(read.options.light_sleep, 600);
  EXPECT_EQ(read.options.customer_code, 4711);

  MoreOptions options = read.options;
  options.backlash[1] = 0.25f;
  sim().clear_journal();
  write_more_options(library_controller(), options);
  const auto written = sent();
  ASSERT_EQ(written.size(), 20u);
  // The write order differs from the read order: the checks come last, after 1925 through 1890.
  const std::vector<int> order{1944, 1939, 1943, 173,  273,  373,  473,  1925, 1926, 1927,
                               1940, 1941, 1890, 1921, 1930, 1932, 1934, 1935, 1936, 1942};
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(written[i].substr(0, written[i].find('=')), "write P" + std::to_string(order[i])) << i;
  // Index 4 is P273 because backlash slot 1 is the second of the four floats, written after the
  // three radios and P173.
  EXPECT_EQ(written[4], write_frame(273, 0.25f));
  EXPECT_EQ(written[12], write_frame(1890, 4711)) << "written back unchanged";

  // Left out: not written at all.
  sim().clear_journal();
  // The third argument names parameters to skip. 20 writes less the 2 skipped leaves 18, and none
  // of them may start with either prefix.
  write_more_options(library_controller(), options, {1890, 273});
  const auto rest = sent();
  ASSERT_EQ(rest.size(), 18u);
  for (const auto& frame : rest) {
    // rfind(prefix, 0) only returns 0 when the frame starts with the prefix, so this is a
    // starts-with test.
    EXPECT_NE(frame.rfind("write P1890=", 0), 0u);
    EXPECT_NE(frame.rfind("write P273=", 0), 0u);
  }
}

// The wrapper forwards every call first and then replaces the result of the third and fifth with
// 4. In the write order these are P1943 and P273, and all 20 frames still reach the simulator.
TEST_F(Options, EveryWriteGoesOutAndTheFailedOnesAreNoted) {
  const MoreOptions options = read_more_options(library_controller()).options;
  sim().clear_journal();
  // The third write (P1943) and the fifth (P273) are refused.
  class Refusing : public ForwardingController {
   public:
    using ForwardingController::ForwardingController;
    int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
      const int result = ForwardingController::super_command(code, in_len, out_len, in, out);
      // writes is incremented once per call, before both comparisons, so it counts every
      // super_command made through the wrapper.
      return ++writes == 3 || writes == 5 ? 4 : result;
    }
    int writes = 0;
  } refusing{library_controller()};
  const WriteOutcome outcome = write_more_options(refusing, options);
  EXPECT_EQ(sent().size(), 20u) << "every write sent";
  // Failures are listed in write order, each with its step, parameter and the replaced result 4.
  EXPECT_EQ(outcome.failures(),
            (std::vector<WriteFailure>{{WriteStep::param_write, 1943, 4}, {WriteStep::param_write, 273, 4}}));
}

// A failed read leaves its value as it was (never 0) and names the
// parameter with its result.
TEST_F(Options, AFailedReadLeavesItsValueMissing) {
  set_int(1921, 0);
  set_float(273, 0.5f);
  set_int(1941, 600);
  // Values are set before the parameters are made unreadable, so a successful read would return 0,
  // 0.5 and 600.
  sim().with_model([](movaris::sim::Model& m) { m.parameters.unreadable = {273, 1921, 1941}; });
  // The starting values differ from the simulator's, so a value that survives proves the failed
  // read left it alone: backlash[1] stays 7.0 rather than 0.5.
  MoreOptions before;
  before.backlash[1] = 7.0f;
  before.checks[0] = false;
  before.light_sleep = 33;
  const OptionsRead read = read_more_options(library_controller(), before);
  // The unread parameters appear in read order, each with the simulator's bad-argument status.
  EXPECT_EQ(read.failed.list(), (std::vector<UnreadParam>{{273, movaris::sim::STATUS_BAD_ARGUMENT},
                                                          {1921, movaris::sim::STATUS_BAD_ARGUMENT},
                                                          {1941, movaris::sim::STATUS_BAD_ARGUMENT}}));
  EXPECT_EQ(read.options.backlash[1], 7.0f);
  EXPECT_FALSE(read.options.checks[0]) << "P1921 = 0 would tick it";
  EXPECT_EQ(read.options.light_sleep, 33);

  sim().with_model([](movaris::sim::Model& m) { m.parameters.unreadable.clear(); });
  // Reading again from the previous result picks up the simulator's values once the parameters are
  // readable.
  const OptionsRead again = read_more_options(library_controller(), read.options);
  EXPECT_TRUE(again.failed.empty());
  EXPECT_EQ(again.options.backlash[1], 0.5f);
  EXPECT_EQ(again.options.light_sleep, 600);
}

// Refusals from the language files, by their key in section "More".
const char* const kNotWhole = "Reserve number not whole";
// Keys in section More. Any other expected refusal in the cases below is compared as literal text.
const char* const kOutOfRange = "Reserve number range";

// The parsed number, or no number together with the key or literal text of its refusal.
struct NumberCase {
  const char* text;
  std::optional<int> number;
  const char* refusal;
};
// Quotes the text so empty and blank inputs can be told apart in test output.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ReserveNumbers : public TunewrightTest, public ::testing::WithParamInterface<NumberCase> {};

// A refusal is expected only when no number comes back. Its text is looked up for the two
// language-file keys and compared literally otherwise, while the caption and the error icon are
// fixed.
TEST_P(ReserveNumbers, AreWholeDecimalNumbersOfAParameter) {
  const ReserveNumber n = reserve_number(GetParam().text);
  EXPECT_EQ(n.number, GetParam().number);
  if (!GetParam().number) {
    const std::string refusal = GetParam().refusal;
    const bool from_language_file = refusal == kNotWhole || refusal == kOutOfRange;
    EXPECT_EQ(n.refusal.text, from_language_file ? lookup_text("More", refusal) : refusal);
    EXPECT_EQ(n.refusal.caption, "参数设置");
    EXPECT_EQ(n.refusal.icon, NoticeIcon::error);
  }
}

// A text that is no whole number never reads or writes P0 or the number it
// starts with.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReserveNumbers,
    ::testing::Values(NumberCase{"", std::nullopt, "请输入参数编号！"}, NumberCase{"106", 106, ""},
                      NumberCase{" 12 ", 12, ""}, NumberCase{"+7", 7, ""},
                      NumberCase{" 12abc", std::nullopt, kNotWhole}, NumberCase{"abc", std::nullopt, kNotWhole},
                      NumberCase{"12.0", std::nullopt, kNotWhole}, NumberCase{" ", std::nullopt, kNotWhole},
                      NumberCase{"1999", 1999, ""}, NumberCase{"2000", std::nullopt, kOutOfRange},
                      NumberCase{"-1", std::nullopt, kOutOfRange}, NumberCase{"65642", std::nullopt, kOutOfRange}));

// Like the box's other refusals, the number's follow the language file.
TEST_F(Options, ReserveNumberRefusalsAreInTheEnglishFile) {
  // Replaces the fixture's Language.ini with the English file. Per the cases above, 2000 is above
  // 1999 and -1 is below 0, so both give the range text.
  dir.write("Language.ini", read_bytes(std::filesystem::path(MOVARIS_SOURCE_DIR) / "resources" / "Language.en.ini"));
  EXPECT_EQ(reserve_number("2000").refusal.text, "The parameter number must be between 0 and 1999!");
  EXPECT_EQ(reserve_number("-1").refusal.text, "The parameter number must be between 0 and 1999!");
  EXPECT_EQ(reserve_number("12abc").refusal.text, "The parameter number must be a whole number!");
}

class ReserveBox : public TuningTest {};

// P106 holds 200.0f and is read twice. The integer text is the float's bits taken as an int32, and
// the real text has six decimals.
TEST_F(ReserveBox, ReadsBothWaysAndSetsEitherKind) {
  set_float(106, 200.0f);
  const ReserveRead read = reserve_read(library_controller(), 106);
  EXPECT_EQ(read.integer_text, std::to_string(std::bit_cast<std::int32_t>(200.0f)));
  EXPECT_EQ(read.real_text, "200.000000");
  EXPECT_FALSE(read.failure);
  EXPECT_EQ(sent(), (std::vector<std::string>{read_frame(106), read_frame(106)}));

  // Integer 123 written to P1941 brings an information notice in both languages.
  const Notice done = reserve_set(library_controller(), 1941, ReserveKind::integer, "123");
  EXPECT_EQ(int_param(1941), 123);
  EXPECT_EQ(done.icon, NoticeIcon::information);
  EXPECT_EQ(done.text,
            "保留参数设置成功！若需保存，还需点击【保存】按钮。\r\n"
            "Parameter set successfully! To save, you also need to click the [Apply] button.");
  reserve_set(library_controller(), 173, ReserveKind::real, "0.015");
  EXPECT_EQ(float_param(173), 0.015f);
  // A number keeps the box's conversion of its kind.
  reserve_set(library_controller(), 1941, ReserveKind::integer, " 12.7 ");
  EXPECT_EQ(int_param(1941), 12);
  reserve_set(library_controller(), 173, ReserveKind::real, "-2.5e-2");
  EXPECT_EQ(float_param(173), -0.025f);

  sim().clear_journal();
  // An empty value is refused with an error naming P173, and no frame is sent.
  const Notice empty = reserve_set(library_controller(), 173, ReserveKind::real, "");
  EXPECT_EQ(empty, (Notice{"请输入P173变量要设置的数据！", "参数设置", NoticeIcon::error}));
  EXPECT_TRUE(sent().empty());
}

// For each kind, text with non-numeric characters is refused with a notice naming 1941, nothing is
// sent, and P1941 keeps 9.
TEST_F(ReserveBox, AValueThatIsNoNumberIsRefusedAndNothingWritten) {
  set_int(1941, 9);
  for (const auto& [kind, text] : {std::pair{ReserveKind::integer, "abc"}, std::pair{ReserveKind::integer, "123s"},
                                   std::pair{ReserveKind::real, "x1"}, std::pair{ReserveKind::real, "1,5"}}) {
    // Labels any failure inside the loop with the text that caused it.
    SCOPED_TRACE(text);
    sim().clear_journal();
    EXPECT_EQ(
        reserve_set(library_controller(), 1941, kind, text),
        (Notice{fill_in(lookup_text("More", "Reserve value not a number"), {"1941"}), "参数设置", NoticeIcon::error}));
    EXPECT_TRUE(sent().empty());
  }
  EXPECT_EQ(int_param(1941), 9);
}

TEST_F(ReserveBox, FailuresCarryTheResult) {
  // One write answered with status 7 makes the notice quote 7 on both lines.
  sim().inject(Fault::status_byte(movaris::protocol::CMD_WRITE_PARAM, 7).times(1));
  EXPECT_EQ(reserve_set(library_controller(), 1941, ReserveKind::integer, "5").text,
            "参数设置失败，返回值为7！\r\n参数设置失败，返回值为7!");

  // A failed read shows neither value.
  set_int(1941, 9);
  // One failed read leaves both texts empty and sets the failure notice with result 7.
  sim().inject(Fault::status_byte(movaris::protocol::CMD_READ_PARAM, 7).times(1));
  const ReserveRead read = reserve_read(library_controller(), 1941);
  EXPECT_FALSE(read.integer_text);
  EXPECT_FALSE(read.real_text);
  ASSERT_TRUE(read.failure);
  EXPECT_EQ(read.failure->text, "参数读取失败，返回值为7！\r\n参数设置失败，返回值为7!");
}

}  // namespace
}  // namespace tunewright::testing
