// Jogging from the demo window's twenty press-and-hold buttons: which button
// has which mode, and what a press and a release send. Window-less; the
// buttons call it on the user-interface thread.
#pragma once

#include <array>
#include <string_view>

#include "tunewright/axis_claims.h"
#include "tunewright/controller.h"

namespace tunewright {

// X, Y, Z, U jog speeds and the lift jog speed, as the buttons hold them.
struct JogSpeeds {
  double x = 50.0;
  double y = 50.0;
  double z = 50.0;
  double u = 50.0;
  double lift = 12800.0;
};

struct JogButtonSpec {
  int id;
  int mode;
  // Axis buttons keep this caption; the lift buttons show the Demo text of
  // this key instead.
  std::string_view caption;
  bool lift;
};

// Per axis: slow +, fast +, slow -, fast -. Lift + is up.
// clang-format off
inline constexpr std::array<JogButtonSpec, 20> kJogButtons{{
    {1224, -1, "Z + >", false},        {1219, 0, "Z + >>", false},       {1228, 1, "< - Z", false},           {1241, 2, "<< - Z", false},
    {1223, 3, "Y + >", false},         {1218, 4, "Y + >>", false},       {1227, 5, "< - Y", false},           {1240, 6, "<< - Y", false},
    {1222, 7, "X + >", false},         {1217, 8, "X + >>", false},       {1226, 9, "< - X", false},           {1239, 10, "<< - X", false},
    {1225, 11, "W + >", false},        {1220, 12, "W + >>", false},      {1238, 13, "< - W", false},          {1242, 14, "<< - W", false},
    {1232, 15, "Lift up slow", true},  {1231, 16, "Lift up fast", true}, {1243, 17, "Lift down slow", true}, {1244, 18, "Lift down fast", true},
}};
// clang-format on

// What a press of a button of that mode sends.
struct JogAction {
  enum class Kind { none, axis, lift };
  Kind kind = Kind::none;
  int axis = 0;
  double start_speed = 0.0;  // axis jogs: v or v/10
  double speed = 0.0;        // axis jogs: +start_speed or -start_speed, the sign is the direction
  int lift_speed = 0;        // lift jogs: signed
};

// Modes -1..2 jog Z, 3..6 Y, 7..10 X, 11..14 U (slow uses a tenth of the
// speed), 15..18 the lift (L/5, L, L/-5, -L, truncated toward zero); any
// other mode does nothing.
JogAction jog_action(int mode, const JogSpeeds& speeds);

// Press: movaris_jog_start with the start speed, then movaris_change_speed
// with the signed one; or lift_jog. An axis jog claims its axis first
// (axis_claims.h) and holds it while the claim returned lives; refused
// (another job holds the axis), it sends nothing, and its release must send
// nothing either: the jog stop would end the other job's jog.
ClaimOutcome jog_press(Controller& controller, int mode, const JogSpeeds& speeds);
// Release, whatever the mode: movaris_jog_stop, then lift_jog(0).
void jog_release(Controller& controller);

}  // namespace tunewright
