// Factory parameter set of the simulated controller, fitted to the default
// machine (machine.cpp): with it every window of the program opens without a
// complaint and every diagnosis finds what it looks for. Float parameters
// hold float bits; every other number an int32.
#include <cstdint>

#include "movaris/sim/parameters.h"

namespace movaris::sim {

using namespace protocol;

namespace {

struct AxisDefaults {
  float resolution;     // mm per scale count
  float pulses_per_mm;  // k3
  float acceleration;   // mm/s^2
  float max_speed;      // mm/s
  std::int32_t loop_mode;
  float homing_speed;  // mm/s
  float diagnosis_speed;
  float decel_distance;  // mm
  float inpos_window;    // mm
  float travel;          // mm usable; the switches lie 1 mm beyond either end
  float reference_mark;  // mm of the machine; the home preset makes the scale show it
  std::int32_t homing_signal;
  float joystick_high;  // mm/s
  float joystick_low;   // mm/s
};

// X, Y and Z of a 300 x 200 x 150 mm vision measuring machine; U a stepper
// zoom of 12 detent steps, one pulse per step, homed on its limit switch.
constexpr AxisDefaults kAxes[4] = {
    {0.0005f, 1000.0f, 500.0f, 200.0f, 1, 20.0f, 10.0f, 1.0f, 0.002f, 300.0f, 290.0f, 0, 50.0f, 5.0f},
    {0.0005f, 1000.0f, 500.0f, 200.0f, 1, 20.0f, 10.0f, 1.0f, 0.002f, 200.0f, 190.0f, 0, 50.0f, 5.0f},
    {0.0005f, 1000.0f, 300.0f, 100.0f, 1, 10.0f, 10.0f, 1.0f, 0.002f, 150.0f, 140.0f, 0, 50.0f, 5.0f},
    {0.001f, 1.0f, 100.0f, 50.0f, 0, 5.0f, 5.0f, 0.5f, 0.01f, 12.0f, 0.0f, 1, 10.0f, 1.0f},
};

// Soft limits half a millimetre beyond the switches, as the diagnosis sets them.
constexpr float kSoftLimitMargin = 1.5f;
// Soft limits as open as the diagnosis leaves them while it searches.
constexpr std::int32_t kOpenSoftLimit = 2000000000;

void set_i(ParameterWords& p, int number, std::int32_t value) { p[number] = static_cast<std::uint32_t>(value); }
void set_f(ParameterWords& p, int number, float value) { p[number] = float_bits(value); }
std::int32_t counts(float mm, float resolution) { return static_cast<std::int32_t>(mm / resolution); }

void global_defaults(ParameterWords& p) {
  set_i(p, param::kDateStamp, 20240101);
  set_i(p, param::kTimeStamp, 120000);
  set_i(p, 30, -1);
  set_i(p, 31, 50);
  set_i(p, 32, 1);
  set_f(p, 33, 0.1f);  // in-position time, s
  set_i(p, 34, -1);    // scale unit mm
  set_i(p, 35, 6);     // driver current 0.45 A
  set_i(p, 38, 100);
  set_i(p, 39, 1);
  set_i(p, 43, 0);
  set_i(p, 44, 25);  // jog acceleration
  set_i(p, 45, 20);
  set_i(p, 46, 60000);    // joystick sleep time, ms
  set_i(p, 47, 3);        // joystick non-linearity
  set_i(p, 48, 12);       // U detent steps
  set_i(p, 49, 1);        // U counted in detent steps
  set_f(p, 50, 1000.0f);  // interpolation frequency
  set_i(p, 51, 20000);    // PWM frequency
  set_f(p, 52, 0.2f);     // 3D in-position time
  set_i(p, 54, 1);
  set_i(p, 55, 1);  // joystick box powers on by itself
  set_i(p, 56, -1);
  set_i(p, 57, 200);
  set_i(p, 59, -1);  // no real-time closed loop
  set_i(p, 60, 8);
  set_i(p, 61, 8);
  set_i(p, 62, 8);
  set_i(p, 63, 1);  // light solution: 5 rings of 8
  set_i(p, param::kJoystickSolution, 6);
  set_i(p, 65, 2000);
  set_i(p, 66, 2000);
  set_i(p, 67, 320);
  set_i(p, 68, 20);
  set_i(p, 69, 30);
  set_i(p, 70, 2);
  set_i(p, 71, 20);
  set_i(p, 72, 50);
  set_i(p, 78, 5);
  set_i(p, 79, 2);
  set_f(p, 80, 0.5f);   // probe push depth
  set_f(p, 81, 5.0f);   // automatic touch speed
  set_f(p, 82, 10.0f);  // automatic comeback speed
  set_f(p, 83, 2.0f);   // approach distance
  set_f(p, 84, 1.0f);   // comeback distance
  set_f(p, 85, 5.0f);   // search range
  set_f(p, 86, 5.0f);   // joystick comeback speed
  set_f(p, 87, 0.5f);   // joystick comeback distance
  set_i(p, param::kHomingTimeLimit, 60000);
  set_i(p, 90, 100);
  set_f(p, 91, 0.1f);                // trigger depth
  set_i(p, param::kTraceSwitch, 0);  // library trace log off
  set_i(p, 95, 20);                  // thread period
  set_f(p, 96, 1.0f);
  set_f(p, 97, 0.5f);
}

void axis_defaults(ParameterWords& p, int axis) {
  const AxisDefaults& a = kAxes[axis];
  const auto k = [axis](int offset) { return axis_param(axis, offset); };
  set_f(p, k(axis_offset::kResolution), a.resolution);
  set_i(p, k(axis_offset::kScaleDirection), 1);
  set_i(p, k(axis_offset::kHomingDirection), 1);
  set_f(p, k(axis_offset::kMappingFactor), a.pulses_per_mm);
  set_f(p, k(axis_offset::kAcceleration), a.acceleration);
  set_f(p, k(axis_offset::kMaxSpeed), a.max_speed);
  set_i(p, k(axis_offset::kCommandFormat), 0);
  set_i(p, k(axis_offset::kMotorDirection), 1);
  set_f(p, k(axis_offset::kKp), 20.0f);
  set_f(p, k(axis_offset::kKvff), 1.0f);
  set_i(p, k(axis_offset::kShortMoveFloor), 10);
  set_i(p, k(axis_offset::kLoopMode), a.loop_mode);
  set_f(p, k(axis_offset::kFollowingErrorLimit), 1.0f);
  set_f(p, k(axis_offset::kInposWindow), a.inpos_window);
  set_i(p, k(axis_offset::kJoystickMax), 1000);
  set_i(p, k(axis_offset::kJoystickMin), 24);
  set_i(p, k(axis_offset::kJoystickCentre), 512);
  set_i(p, k(axis_offset::kJoystickDirection), 1);
  set_i(p, k(axis_offset::kJoystickDeadBand), 5);
  set_f(p, k(axis_offset::kJoystickHighSpeed), a.joystick_high);
  set_f(p, k(axis_offset::kJoystickLowSpeed), a.joystick_low);
  set_f(p, k(axis_offset::kHomingSpeed), a.homing_speed);
  set_i(p, k(axis_offset::kLimitPolarity), 15);  // normally closed switches
  set_f(p, k(axis_offset::kDecelDistance), a.decel_distance);
  if (axis < 3) {
    set_i(p, k(axis_offset::kSoftLimitPositive), counts(a.travel + kSoftLimitMargin, a.resolution));
    set_i(p, k(axis_offset::kSoftLimitNegative), counts(-kSoftLimitMargin, a.resolution));
  } else {
    // The zoom stops on its switches only.
    set_i(p, k(axis_offset::kSoftLimitPositive), kOpenSoftLimit);
    set_i(p, k(axis_offset::kSoftLimitNegative), -kOpenSoftLimit);
  }
  set_i(p, k(axis_offset::kHomeOffset), 0);
  set_i(p, k(axis_offset::kHomePreset), counts(a.reference_mark, a.resolution));
  set_f(p, k(axis_offset::kDiagnosisSpeed), a.diagnosis_speed);
  set_i(p, k(axis_offset::kFeedback), -1);
  set_i(p, k(axis_offset::kHomingSignal), a.homing_signal);
  set_f(p, k(axis_offset::kBacklash), 0.0f);

  // Further factory values the system shows and backs up but does not interpret.
  set_i(p, k(7), 30);
  set_f(p, k(11), 0.5f);
  set_f(p, k(12), 50.0f);
  set_f(p, k(14), 0.0f);
  set_i(p, k(15), 1000);
  set_f(p, k(20), 5.0f);
  set_i(p, k(21), counts(a.travel, a.resolution));
  set_f(p, k(42), 24.0f);
  set_f(p, k(43), 3000.0f);
  set_i(p, k(44), 1);
  set_i(p, k(48), 100);
  set_f(p, k(51), 1.2f);
  set_f(p, k(52), 2.0f);
  set_f(p, k(53), 0.05f);
  set_f(p, k(54), 0.1f);
  set_f(p, k(55), 1000.0f);
  set_f(p, k(56), 0.8f);
  set_f(p, k(57), 0.05f);
  set_f(p, k(59), 1.5f);
  set_f(p, k(60), 1000.0f);
  set_f(p, k(61), 5.0f);
  set_f(p, k(62), 0.1f);
  set_f(p, k(66), 1.0f);
  set_i(p, k(67), 10);
  set_i(p, k(71), 1);
  set_i(p, k(72), 1);
}

void option_defaults(ParameterWords& p) {
  static constexpr float kAmplifierGains[5] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
  for (int i = 0; i < 5; ++i) set_f(p, 1800 + i, kAmplifierGains[i]);

  // Function configuration P1900..P1919: every feature present, current
  // controller kind (P1918 = 0).
  constexpr int f = kFunctionConfigFirst;
  set_i(p, f + 0, 1);   // scale pins
  set_i(p, f + 1, 1);   // contour light
  set_i(p, f + 2, 8);   // surface light channels
  set_i(p, f + 3, 1);   // joystick
  set_i(p, f + 4, 1);   // touch measure
  set_i(p, f + 5, 1);   // auto zoom (the U axis)
  set_i(p, f + 6, 1);   // I/O port
  set_i(p, f + 7, 1);   // MOF
  set_i(p, f + 8, 1);   // fourth scale
  set_i(p, f + 9, 1);   // handwheel
  set_i(p, f + 12, 1);  // travel range
  set_i(p, f + 13, 1);  // battery
  set_i(p, f + 18, 0);

  set_i(p, 1925, 1);  // handwheel ratios
  set_i(p, 1926, 10);
  set_i(p, 1927, 100);
  set_i(p, 1930, -1);
  set_i(p, 1932, -1);
  set_i(p, 1933, 25);  // joystick acceleration
  set_i(p, 1934, -1);
  set_i(p, 1935, 1);
  set_i(p, 1936, -1);  // homing speed limited to a quarter of the maximum speed
  set_i(p, 1939, -1);
  set_i(p, 1940, 50);
  set_i(p, 1942, -1);
  set_i(p, 1943, -1);
  set_i(p, 1944, -1);
}

}  // namespace

ParameterWords default_parameters() {
  ParameterWords p{};
  global_defaults(p);
  for (int axis = 0; axis < kAxisCount; ++axis) axis_defaults(p, axis);
  option_defaults(p);
  return p;
}

}  // namespace movaris::sim
