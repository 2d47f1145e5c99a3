/*
 * Reads the joystick box and builds the joystick window's captions and marker positions.
 * read_joystick_box takes the supply level from the box status reply, and the deflections and key
 * words from the joystick message. Captions come from the text lookup under the joystick section,
 * and numbers are formatted with snprintf or format_int. The marker functions place a marker
 * inside an area in proportion to a deflection.
 */
#include "tunewright/demo/joystick_display.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "movaris/protocol/byte_order.h"
#include "movaris/protocol/catalogue.h"
#include "tunewright/number_text.h"
#include "tunewright/text_join.h"
#include "tunewright/text_lookup.h"

namespace tunewright {

namespace proto = movaris::protocol;

namespace {

// The status reply's supply word is the little-endian one at bytes 6 and 7.
constexpr int kBoxStatusSize = 8;
constexpr int kLowestSupplyLevel = 5;

// printf "%<width>d": integers print alike in every locale.
std::string padded(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", width, value);
  return text;
}

// A deflection of 0 gives span/2, one of kFullDeflection gives span/2 + span/2 = span, and one of
// -kFullDeflection gives 0.
int marker_offset(int deflection, int span) {
  // In single precision, as the markers always moved.
  const float shift =
      static_cast<float>(deflection) / -static_cast<float>(kFullDeflection) * static_cast<float>(span) * 0.5f;
  return span / 2 - static_cast<int>(shift);
}

}  // namespace

std::string joystick_text(std::string_view key) { return lookup_text(kJoystickSection, key); }

JoystickTexts JoystickTexts::load() {
  JoystickTexts texts;
  texts.title = joystick_text("Joystick title");
  texts.voltage_adc = joystick_text("Voltage ADC");
  texts.xy_offset = joystick_text("X_Y Offset");
  texts.z_offset = joystick_text("Z Offset");
  texts.communication_error = lookup_text("Start Page", "Communication error");
  return texts;
}

// The word is read as signed, scaled by 100/1024 and truncated, then raised to at least 5. For
// example, 512 gives 50, 40 gives 3.9 and then 5, and any negative word gives 5.
int supply_level_of(std::uint16_t word3) {
  const double percent = static_cast<std::int16_t>(word3) * 100.0 * (1.0 / 1024);
  return std::max<int>(static_cast<std::int16_t>(percent), kLowestSupplyLevel);
}

// A failed status read leaves supply_level as it was by default. The message fields are filled
// only when get_joystick_Msg returns 0, and message_result reports that call.
JoystickReadings read_joystick_box(Controller& controller) {
  JoystickReadings readings;
  std::array<std::uint8_t, 4> request{};
  std::array<std::uint8_t, kBoxStatusSize> status{};
  if (controller.super_command(proto::pass_through_code(proto::CMD_READ_JOYBOX_STATUS), 0, kBoxStatusSize,
                               request.data(), status.data()) == 0)
    readings.supply_level = supply_level_of(proto::get_u16_le(&status[6]));

  std::array<int, kJoystickMessageSize> message{};
  readings.message_result = controller.get_joystick_Msg(message.data());
  if (readings.message_result != 0) return readings;
  readings.deflection = {message[0], message[1], message[2]};
  readings.key_word = message[3];
  readings.second_key_word = message[4];
  return readings;
}

std::string direction_caption(std::string_view text, int level) { return join(text, "(", format_int(level), ")"); }

std::string xy_deflection_text(const JoystickTexts& texts, int x, int y) {
  return join(texts.xy_offset, "(", format_int(x), ",", format_int(y), ")");
}

std::string z_deflection_text(const JoystickTexts& texts, int z) { return join(texts.z_offset, format_int(z)); }

// "%4X" pads with spaces, not zeros, so 0xAB shows as "KeyCode:0x  AB".
std::string key_code_text(int key_word) {
  char text[24];
  std::snprintf(text, sizeof text, "KeyCode:0x%4X", static_cast<unsigned>(key_word));
  return text;
}

// Each raw value is right-aligned in seven characters.
std::string raw_values_caption(const JoystickTexts& texts, const std::array<int, 3>& raw) {
  return join(texts.title, " ", texts.voltage_adc, " X:", padded(raw[0], 7), ",Y:", padded(raw[1], 7),
              ",Z:", padded(raw[2], 7));
}

// Each axis line joins the axis letter, the looked-up kind text, the value and ", " for maximum,
// minimum and centre, so each line ends in ", ".
std::string calibration_data_text(const CalibrationValues& values) {
  const std::pair<const char*, std::int32_t AxisRange::*> kinds[] = {
      {"ADC Max", &AxisRange::maximum}, {"ADC Min", &AxisRange::minimum}, {"ADC Mid", &AxisRange::centre}};
  std::string text = join(joystick_text("Calibration data as flow"), "\r\n");
  const char letters[] = {'X', 'Y', 'Z'};
  for (std::size_t axis = 0; axis < values.size(); ++axis) {
    if (axis > 0) text += "\r\n";
    for (const auto& [key, member] : kinds)
      text += join(std::string_view(&letters[axis], 1), joystick_text(key), format_int(values[axis].*member), ", ");
  }
  return text;
}

// The marker size is taken off the area so that the marker at full deflection still ends inside
// it. The Z marker only moves horizontally and is centred vertically.
MarkerSpot xy_marker_spot(const MarkerArea& area, int x, int y) {
  return {area.left + marker_offset(x, area.width - kMarkerSize),
          area.top + marker_offset(y, area.height - kMarkerSize)};
}

MarkerSpot z_marker_spot(const MarkerArea& area, int z) {
  return {area.left + marker_offset(z, area.width - kMarkerSize), area.top + (area.height - kMarkerSize) / 2};
}

}  // namespace tunewright
