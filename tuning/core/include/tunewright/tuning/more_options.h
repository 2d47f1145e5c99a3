// The options page's controller options and its reserve-parameter box.
//
// MoreOptions holds the machine options the controller keeps in global
// parameters (IO module, power-on order, backlash mode and values, switches,
// handwheel ratios, VelunarPro sensitivity, light sleep, customer code). Each
// switch is a parameter shown as a check box or a radio pair, with its own
// encoding both ways (the tables below). The reserve box reads and writes any
// parameter by number. Window-less; called on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tunewright/controller.h"
#include "tunewright/notice.h"
#include "tunewright/param_access.h"
#include "tunewright/write_outcome.h"

namespace tunewright {

// A parameter shown as on or off.
struct SwitchOption {
  enum class Test { equals, differs };
  int number;
  Test test;  // on when the word equals (differs from) `word`
  std::int32_t word;
  std::int32_t on_word;   // written when on
  std::int32_t off_word;  // written when off

  constexpr bool read(std::int32_t value) const { return test == Test::equals ? value == word : value != word; }
  constexpr std::int32_t write(bool on) const { return on ? on_word : off_word; }
};

// Radio pairs: on is the second button. IO module, power-on order, backlash mode.
extern const std::array<SwitchOption, 3> kRadioOptions;
// Check boxes: probe IJK inverse, limit rebound, double Y scale, speed knob,
// F1 joystick switch, free homing speed, short-move rebound.
extern const std::array<SwitchOption, 7> kCheckOptions;

struct MoreOptions {
  std::array<std::int32_t, 3> radios{};  // index of the checked button, by kRadioOptions
  std::array<float, 4> backlash{};       // k73 of X, Y, Z, U in mm
  std::array<bool, 7> checks{};          // by kCheckOptions
  std::array<std::int32_t, 3> handwheel_ratios{};
  std::int32_t sensitivity = 0;  // VelunarPro, -1..100
  std::int32_t light_sleep = 0;  // s
  std::int32_t customer_code = 0;
};

// A value whose read failed keeps what options held before and is listed in
// failed.
struct OptionsRead {
  MoreOptions options;
  UnreadParams failed;
};

// Every option parameter, in the page's order.
OptionsRead read_more_options(Controller& controller, const MoreOptions& before = {});
// Every option parameter, the customer code back as read, each going out
// whatever the ones before returned; the failures are noted for the page to
// tell after its store. The parameters in skip (values nobody read or
// typed) are not written.
WriteOutcome write_more_options(Controller& controller, const MoreOptions& options, const std::vector<int>& skip = {});

// The reserve box. The number typed: a whole decimal number (blanks around
// it and a sign allowed) in 0..1999.
struct ReserveNumber {
  std::optional<int> number;
  Notice refusal;  // when there is no number
};
ReserveNumber reserve_number(std::string_view text);

// A read fills the integer text ("%d") and then the float text ("%f" of the
// same bits); it stops at the first failing read with a notice.
struct ReserveRead {
  std::optional<std::string> integer_text;
  std::optional<std::string> real_text;
  std::optional<Notice> failure;
};
ReserveRead reserve_read(Controller& controller, int number);

enum class ReserveKind { integer, real };
// Writes the value text as that kind: a text that is a number (blanks around
// it allowed) goes in with the box's conversion, the leading decimal integer
// for the integer kind ("12.7" writes 12), the number as a float for the
// real kind. The notice reports the result, or refuses an empty text or one
// that is not a number, before anything is written.
Notice reserve_set(Controller& controller, int number, ReserveKind kind, std::string_view value_text);

}  // namespace tunewright
