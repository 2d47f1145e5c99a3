// A controller that refuses some parameter reads (status 0xE4): the
// joystick-box window and the demo's joystick switch show those values as
// none, name them with the offer to read again, and write none of them until
// they are read or given; what the engineer gives goes out as usual.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <set>

#include "joystick_fixture.h"
#include "movaris/protocol/byte_order.h"
#include "movaris/sim/model.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::get_u16_be;
using movaris::sim::Model;

// Replaces the model's whole set of refused numbers; an empty set lets every read through again.
void refuse_reads(movaris::sim::Server& sim, const std::set<int>& numbers) {
  sim.with_model([&](Model& m) { m.parameters.unreadable = numbers; });
}

// True when the notice holds the read-failure line for each number, filled with the number and 228
// (the 0xE4 status). An empty list is always true.
bool names(const Notice& notice, const std::vector<int>& numbers) {
  return std::all_of(numbers.begin(), numbers.end(), [&](int n) {
    const std::string item = fill_in(lookup_text("Read failures", "Read item"), {std::to_string(n), "228"});
    return notice.text.find(item) != std::string::npos;
  });
}

class JoystickUnread : public JoystickTest {
 protected:
  // Working values are seeded before connecting, so every read that is not refused returns a known
  // value.
  void SetUp() override {
    JoystickTest::SetUp();
    for (const auto& [number, value] : std::initializer_list<std::pair<int, std::int32_t>>{
             {46, 45000}, {47, 4}, {55, 1}, {64, 8}, {128, 12}, {228, 12}, {328, 12}, {127, -1}, {227, 1}, {327, 1}})
      set_param_int(number, value);
    connect();
  }
  // Matches on the number alone, whatever value was written.
  static bool has(const std::vector<ParamWrite>& writes, int number) {
    return std::any_of(writes.begin(), writes.end(), [&](const ParamWrite& w) { return w.number == number; });
  }
};

TEST_F(JoystickUnread, RefusedReadsAreShownAsNoneNamedAndNeverWritten) {
  // The first notice is a yes/no prompt naming all six; answering no leaves them unread.
  refuse_reads(sim(), {46, 47, 127, 227, 327, 128});
  prompt.answers = {PromptAnswer::no};
  CJoystickDialog* window = open_window();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].buttons, PromptButtons::yes_no);
  EXPECT_TRUE(names(prompt.messages[0].notice, {46, 47, 127, 227, 327, 128})) << prompt.messages[0].notice.text;
  for (const int id : {1493, 1024, 1025}) EXPECT_EQ(text(window, id), "") << id;
  // Checkboxes whose reads were refused are partially checked, meaning unknown.
  for (const int id : {997, 998, 999}) EXPECT_EQ(ctl<QCheckBox>(window, id)->checkState(), Qt::PartiallyChecked) << id;
  EXPECT_TRUE(ticked(window, 1039)) << "P64 was read";

  // Apply without typing: nothing authenticated, written or stored.
  const std::vector<std::int32_t> flash_before = {flash(46), flash(47), flash(127), flash(128), flash(228)};
  prompt.messages.clear();
  prompt.answers = {PromptAnswer::no};
  sim().clear_journal();
  // Apply with nothing typed gives one notice naming 46, 127 and 128. No frame is sent at all, and
  // both flash and working values are unchanged.
  click(window, 1331);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_NE(prompt.messages[0].notice.text.find(lookup_text("Read failures", "Not written")), std::string::npos);
  EXPECT_TRUE(names(prompt.messages[0].notice, {46, 127, 128}));
  EXPECT_TRUE(frame_names().empty());
  EXPECT_EQ((std::vector<std::int32_t>{flash(46), flash(47), flash(127), flash(128), flash(228)}), flash_before);
  EXPECT_EQ(working(46), 45000);
  EXPECT_EQ(working(47), 4);
  EXPECT_EQ(working(127), -1);
  EXPECT_EQ(working(128), 12);

  // The calibration's dead bands come from the same field: not written.
  // Given by the engineer (typed, boxes clicked), Apply writes; the hidden
  // non-linearity nobody could give stays out.
  type(window, 1493, "60");
  // 60 in field 1493 is written to P46 as 60000, while 15 in field 1024 is written to both P128
  // and P328.
  type(window, 1024, "15");
  for (const int id : {997, 998, 999}) click(window, id);
  EXPECT_EQ(working(227), -1) << "a half-ticked box clicked: ticked, reversed";
  prompt.messages.clear();
  sim().clear_journal();
  click(window, 1331);
  EXPECT_TRUE(prompt.messages.empty());
  // P47 was never given, so it is neither written nor changed from 4. Flash is stored once.
  const std::vector<ParamWrite> writes = written();
  for (const ParamWrite& w : {ParamWrite{46, 60000}, ParamWrite{128, 15}, ParamWrite{328, 15}, ParamWrite{55, 1}})
    EXPECT_NE(std::find(writes.begin(), writes.end(), w), writes.end()) << "P" << w.number;
  EXPECT_FALSE(has(writes, 47));
  EXPECT_EQ(working(47), 4);
  EXPECT_EQ(frames("CMD_STORE_FLASH").size(), 1u);
}

TEST_F(JoystickUnread, ReadingAgainFillsTheWindowAndApplyWritesBackAsRead) {
  refuse_reads(sim(), {46, 128});
  prompt.answers = {PromptAnswer::no};
  CJoystickDialog* window = open_window();
  // The refusals are lifted after the window opened, so its fields stay unread.
  refuse_reads(sim(), {});
  prompt.messages.clear();
  prompt.answers = {PromptAnswer::yes};
  sim().clear_journal();
  // Answering yes reads again and writes nothing. P46's 45000 shows as "45" and P128 as "12".
  click(window, 1331);
  ASSERT_EQ(prompt.messages.size(), 1u) << "the refusal, answered: read again";
  EXPECT_TRUE(written().empty());
  EXPECT_EQ(text(window, 1493), "45");
  EXPECT_EQ(text(window, 1024), "12");
  // The second Apply prompts no more and writes back the values just read, P47 included.
  click(window, 1331);
  EXPECT_EQ(prompt.messages.size(), 1u);
  const std::vector<ParamWrite> writes = written();
  for (const ParamWrite& w : {ParamWrite{46, 45000}, ParamWrite{128, 12}, ParamWrite{47, 4}})
    EXPECT_NE(std::find(writes.begin(), writes.end(), w), writes.end()) << "P" << w.number;
}

TEST_F(JoystickUnread, AnUnknownSolutionLeavesThePowerSchemeAlone) {
  refuse_reads(sim(), {64});
  prompt.answers = {PromptAnswer::no};
  CJoystickDialog* window = open_window();
  // With P64 unread no power-scheme box is ticked. Apply then writes no P55 but still writes the
  // rest.
  for (const int id : {1037, 1038, 1039, 1040}) EXPECT_FALSE(ticked(window, id)) << id;
  prompt.messages.clear();
  sim().clear_journal();
  click(window, 1331);
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_FALSE(has(written(), 55));
  EXPECT_TRUE(has(written(), 46));
}

class DemoSwitchUnread : public DemoWindowTest {
 protected:
  void SetUp() override {
    DemoWindowTest::SetUp();
    for (const auto& [number, value] :
         {std::pair{129, 100.0f}, {130, 10.0f}, {229, 80.0f}, {230, 8.0f}, {329, 60.0f}, {330, 6.0f}})
      set_param(number, value);
    connect();
  }
  void type(int id, const char* text) { ctl<QLineEdit>(window, id)->setText(QString::fromUtf8(text)); }
  std::vector<int> written_numbers() {
    std::vector<int> numbers;
    // The parameter number is the first two payload bytes, big-endian.
    for (const auto& frame : frames("CMD_WRITE_PARAM")) numbers.push_back(get_u16_be(frame.payload.data()));
    return numbers;
  }
  float working_float(int number) {
    return sim().with_model([&](Model& m) { return m.parameters.working_float(number); });
  }
  Cdemo* window = nullptr;
};

TEST_F(DemoSwitchUnread, RefusedSpeedsAreNeverWrittenAndTheEngineerIsTold) {
  refuse_reads(sim(), {229, 230, 329, 330});
  prompt.answers = {PromptAnswer::no};
  window = open_demo();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_TRUE(names(prompt.messages[0].notice, {229, 230, 329, 330})) << prompt.messages[0].notice.text;
  EXPECT_EQ(ctl<QLineEdit>(window, 1187)->text(), "");
  EXPECT_EQ(ctl<QLineEdit>(window, 1188)->text(), "");
  // P129 was read, so its field shows 100.00 while the refused speeds stay empty.
  EXPECT_EQ(ctl<QLineEdit>(window, 1186)->text(), "100.00");

  const auto flash_word = [this](int n) {
    return sim().with_model([n](Model& m) { return m.parameters.flash()[static_cast<std::size_t>(n)]; });
  };
  std::vector<std::uint32_t> flash_before;
  for (const int n : {229, 230, 329, 330}) flash_before.push_back(flash_word(n));
  prompt.messages.clear();
  prompt.answers = {PromptAnswer::no};
  sim().clear_journal();
  // Clicking the joystick switch with speeds unread names them, leaves it unchecked and sends
  // nothing, password check included.
  auto* toggle = ctl(window, 1339);
  toggle->click();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_TRUE(names(prompt.messages[0].notice, {229, 230, 329, 330}));
  EXPECT_FALSE(toggle->isChecked());
  for (const char* name : {"CMD_CHECK_PASSWORD", "CMD_WRITE_PARAM", "CMD_STORE_FLASH", "CMD_JOYSTICK_ON"})
    EXPECT_TRUE(frames(name).empty()) << name;
  std::vector<std::uint32_t> flash_after;
  for (const int n : {229, 230, 329, 330}) flash_after.push_back(flash_word(n));
  EXPECT_EQ(flash_after, flash_before);
  EXPECT_EQ(working_float(229), 80.0f);
  EXPECT_EQ(working_float(330), 6.0f);

  // Typed high speeds take the ratio read from X; then everything goes.
  type(1187, "30");
  type(1188, "20");
  prompt.messages.clear();
  sim().clear_journal();
  toggle->click();
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_TRUE(toggle->isChecked());
  // The X ratio 10/100 = 0.1 scales each typed high speed: P230 = 0.1 × 30 = 3 and P330 = 0.1 × 20
  // = 2. The writes go in this fixed order.
  EXPECT_EQ(written_numbers(), (std::vector<int>{129, 130, 229, 230, 329, 330, 25, 26}));
  EXPECT_EQ(working_float(229), 30.0f);
  EXPECT_EQ(working_float(230), 0.1f * 30.0f);
  EXPECT_EQ(working_float(330), 0.1f * 20.0f);
  EXPECT_EQ(working_float(129), 100.0f);
}

TEST_F(DemoSwitchUnread, ARatioNotReadIsNeededOnlyForATypedSpeed) {
  refuse_reads(sim(), {130});
  prompt.answers = {PromptAnswer::no};
  window = open_demo();
  // The ratio field needs the low X speed, so it stays empty.
  EXPECT_EQ(ctl<QLineEdit>(window, 1524)->text(), "") << "no ratio without the low X speed";
  type(1187, "30");
  prompt.messages.clear();
  prompt.answers = {PromptAnswer::no};
  sim().clear_journal();
  ctl(window, 1339)->click();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_TRUE(names(prompt.messages[0].notice, {130}));
  EXPECT_TRUE(frames("CMD_WRITE_PARAM").empty());

  // A typed ratio needs nothing unread but the low X speed it replaces.
  type(1524, "0.5");
  prompt.messages.clear();
  sim().clear_journal();
  ctl(window, 1339)->click();
  EXPECT_TRUE(prompt.messages.empty());
  // A typed ratio of 0.5 sets P130 = 0.5 × 100 = 50 and P230 = 0.5 × 30 = 15.
  EXPECT_EQ(working_float(130), 50.0f);
  EXPECT_EQ(working_float(230), 15.0f);
}

}  // namespace
}  // namespace tunewright::testing
