// What the joystick-box window shows every 100 ms, without the window: the
// two reads of a tick (the box's status words, the joystick message), the
// texts made of them, and where the deflection markers go. The window keeps
// the texts it loads once (JoystickTexts) and applies what a tick read;
// user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tunewright/controller.h"
#include "tunewright/demo/joystick_settings.h"

namespace tunewright {

inline constexpr std::string_view kJoystickSection = "Joystick";

// lookup_text of section "Joystick".
std::string joystick_text(std::string_view key);

// The texts a tick uses, loaded when the window opens.
struct JoystickTexts {
  std::string title;                // "Joystick title"
  std::string voltage_adc;          // "Voltage ADC"
  std::string xy_offset;            // "X_Y Offset"
  std::string z_offset;             // "Z Offset"
  std::string communication_error;  // "Communication error" of section "Start Page"

  static JoystickTexts load();
};

struct JoystickReadings {
  // The box's supply as a percentage, when its status words were read.
  std::optional<int> supply_level;
  // Of movaris_get_joystick_Msg; when not 0 the values below are zero.
  int message_result = 0;
  std::array<int, 3> deflection{};  // X, Y, Z
  int key_word = 0;
  int second_key_word = 0;
};

// Word 3 of the box's status (signed) as a percentage of 1024, at least 5.
int supply_level_of(std::uint16_t word3);

// One tick's reads: CMD_READ_JOYBOX_STATUS, then movaris_get_joystick_Msg.
JoystickReadings read_joystick_box(Controller& controller);

// Caption of the direction group: "<text>(<level>)".
std::string direction_caption(std::string_view text, int level);
// "<X_Y Offset>(x,y)" and "<Z Offset>z".
std::string xy_deflection_text(const JoystickTexts& texts, int x, int y);
std::string z_deflection_text(const JoystickTexts& texts, int z);
// "KeyCode:0x" and the key word in upper-case hex, at least four wide.
std::string key_code_text(int key_word);
// The window caption: the title, the "Voltage ADC" text and the raw values,
// each seven wide.
std::string raw_values_caption(const JoystickTexts& texts, const std::array<int, 3>& raw);
// What "Look calibration data" shows: the heading, then per axis X, Y, Z the
// maximum, minimum and centre, one line per axis.
std::string calibration_data_text(const CalibrationValues& values);

// Markers are 32 x 32 and move inside an area (a group box, in the window's
// co-ordinates): a deflection of +-420 puts the marker at the area's edge;
// larger ones are not held back.
inline constexpr int kMarkerSize = 32;
inline constexpr int kFullDeflection = 420;

struct MarkerArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
struct MarkerSpot {
  int left = 0;
  int top = 0;

  friend bool operator==(const MarkerSpot&, const MarkerSpot&) = default;
};

// The XY marker for deflections x and y.
MarkerSpot xy_marker_spot(const MarkerArea& area, int x, int y);
// The Z marker moves sideways only, centred in height.
MarkerSpot z_marker_spot(const MarkerArea& area, int z);

}  // namespace tunewright
