// What the joystick-box window shows each tick, without the window: the
// supply level, the texts, where the markers go, and the two reads of a tick
// against the simulator's box.
#include "tunewright/demo/joystick_display.h"
#include "joystick_fixture.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/text_lookup.h"

namespace tunewright::testing {
namespace {

using movaris::protocol::CMD_READ_JOYBOX_STATUS;
using movaris::sim::Fault;
using movaris::sim::Model;

// The level is the word times 100 over 1024, truncated, raised to 5 when lower and never capped
// above: 900 gives 87 (87.9 cut), 2048 gives 200, 62 gives 6, and 51 gives 4 and so 5; the
// all-ones word ends at 5 too.
TEST(JoystickDisplay, SupplyLevelIsAPercentageOf1024AtLeastFive) {
  struct Case {
    std::uint16_t word;
    int level;
  };
  const Case cases[] = {{900, 87}, {1024, 100}, {2048, 200}, {52, 5}, {62, 6}, {51, 5}, {0, 5}, {0xFFFF, 5}};
  for (const Case& c : cases) EXPECT_EQ(supply_level_of(c.word), c.level) << c.word;
}

TEST(JoystickDisplay, Texts) {
  JoystickTexts texts;
  texts.title = "Box";
  texts.voltage_adc = "Raw";
  texts.xy_offset = "XY:";
  texts.z_offset = "Z:";
  EXPECT_EQ(direction_caption("Dir", 87), "Dir(87)");
  EXPECT_EQ(xy_deflection_text(texts, 12, -420), "XY:(12,-420)");
  EXPECT_EQ(z_deflection_text(texts, -3), "Z:-3");
  // Key codes are hex, padded with spaces to four digits and never cut when longer, and a negative
  // code shows its 32-bit pattern.
  EXPECT_EQ(key_code_text(0x5), "KeyCode:0x   5");
  EXPECT_EQ(key_code_text(0xABCD), "KeyCode:0xABCD");
  EXPECT_EQ(key_code_text(0x12345), "KeyCode:0x12345");
  EXPECT_EQ(key_code_text(-1), "KeyCode:0xFFFFFFFF");
  // Each raw value is right-aligned in seven characters.
  EXPECT_EQ(raw_values_caption(texts, {0, 1023, 65535}), "Box Raw X:      0,Y:   1023,Z:  65535");
}

TEST(JoystickDisplay, MarkersReachTheAreasEdgesAtFullDeflection) {
  // W = 300, H = 200: the marker's left runs 10..310, its top 20..220.
  const MarkerArea area{10, 20, 332, 232};
  struct Case {
    int x, y;
    MarkerSpot spot;
  };
  // Each axis moves half the span per 420 of deflection, truncated, and a larger y goes down: 210
  // moves x by 75 to 235, and -210 moves y by -50 to 70. A deflection of 2 moves x by 0.7 and so
  // by 0; 3 moves x by 1 but y by 0.7 and so 0.
  const Case cases[] = {
      {0, 0, {160, 120}}, {420, 420, {310, 220}}, {-420, -420, {10, 20}}, {210, -210, {235, 70}},
      {2, 0, {160, 120}}, {3, 3, {161, 120}},     {840, 0, {460, 120}},  // not held back: outside the area
  };
  for (const Case& c : cases) EXPECT_EQ(xy_marker_spot(area, c.x, c.y), c.spot) << c.x << "," << c.y;
  const MarkerArea strip{5, 400, 333, 57};
  // The Z strip uses the same 300 span across: 0 lands at its left plus 150, and -420 and 420 at 5
  // and 305. The top stays 412 in all three cases.
  EXPECT_EQ(z_marker_spot(strip, 0), (MarkerSpot{155, 412}));
  EXPECT_EQ(z_marker_spot(strip, -420), (MarkerSpot{5, 412}));
  EXPECT_EQ(z_marker_spot(strip, 420), (MarkerSpot{305, 412}));
}

class JoystickReads : public JoystickTest {
 protected:
  // Connects first, so the box values set in the model below are what the reads return.
  void SetUp() override {
    JoystickTest::SetUp();
    connect();
    sim().with_model([](Model& m) {
      m.joystick.deflection = {100, -200, 300};
      m.joystick.key_word = 0x5;
      m.joystick.second_key_word = 0xA;
      m.joystick.supply = 900;
    });
  }
};

TEST_F(JoystickReads, ATickReadsTheBoxStatusAndTheMessage) {
  // Cleared so the journal holds only this tick's frames, in the order they were sent.
  sim().clear_journal();
  const JoystickReadings readings = read_joystick_box(*theApp.controller);
  EXPECT_EQ(readings.supply_level, 87);
  EXPECT_EQ(readings.message_result, 0);
  EXPECT_EQ(readings.deflection, (std::array<int, 3>{100, -200, 300}));
  EXPECT_EQ(readings.key_word, 0x5);
  EXPECT_EQ(readings.second_key_word, 0xA);
  std::vector<std::string> names;
  for (const auto& entry : sim().journal()) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"CMD_READ_JOYBOX_STATUS", "CMD_READ_JOYSTICK"}));
}

TEST_F(JoystickReads, FailedReadsLeaveNoLevelAndZeroValues) {
  // The status read fails through its status byte and the message read through the fixture's
  // injected result, so both reads of the tick fail.
  sim().inject(Fault::status_byte(CMD_READ_JOYBOX_STATUS, 0xE5));
  box.message_failure = 31;
  const JoystickReadings readings = read_joystick_box(*theApp.controller);
  // A failed status read leaves supply_level empty, not zero.
  EXPECT_FALSE(readings.supply_level);
  EXPECT_NE(readings.message_result, 0);
  EXPECT_EQ(readings.deflection, (std::array<int, 3>{}));
  EXPECT_EQ(readings.key_word, 0);
}

TEST(JoystickDisplayTexts, CalibrationDataListsEachAxisOnALine) {
  // Entering the directory makes the texts come from this Language.ini, so the labels are the
  // short ones written here.
  TempDir dir;
  dir.enter();
  dir.write("Language.ini",
            "[Joystick]\nCalibration data as flow=Data:\nADC Max=-max:\nADC Min=-min:\nADC Mid=-mid:\n");
  const CalibrationValues values{{{1023, 0, 512}, {1000, 24, 511}, {990, 12, 513}}};
  // The heading comes first and lines are joined by CRLF; each pair keeps its trailing comma and
  // space, even on the last line.
  EXPECT_EQ(calibration_data_text(values),
            "Data:\r\n"
            "X-max:1023, X-min:0, X-mid:512, \r\n"
            "Y-max:1000, Y-min:24, Y-mid:511, \r\n"
            "Z-max:990, Z-min:12, Z-mid:513, ");
}

}  // namespace
}  // namespace tunewright::testing
