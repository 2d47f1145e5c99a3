// Factory parameter set of the simulated controller. Float parameters hold
// float bits; every other number an int32.
#include <cstdint>

#include "movaris/sim/parameters.h"

namespace movaris::sim {

namespace {

struct AxisDefaults {
  float resolution;     // mm per scale count
  float acceleration;   // mm/s^2
  float max_speed;      // mm/s
  float homing_speed;   // mm/s
  float travel;         // mm from the reference mark to the positive soft limit
  float joystick_high;  // mm/s
  float joystick_low;   // mm/s
};

// X, Y, Z and U of a mid-size vision measuring machine.
constexpr AxisDefaults kAxes[4] = {
    {0.0005f, 500.0f, 200.0f, 20.0f, 300.0f, 50.0f, 5.0f},
    {0.0005f, 500.0f, 200.0f, 20.0f, 200.0f, 50.0f, 5.0f},
    {0.0005f, 300.0f, 100.0f, 10.0f, 150.0f, 20.0f, 2.0f},
    {0.001f, 100.0f, 50.0f, 5.0f, 100.0f, 10.0f, 1.0f},
};

void set_i(ParameterWords& p, int number, std::int32_t value) { p[number] = static_cast<std::uint32_t>(value); }
void set_f(ParameterWords& p, int number, float value) { p[number] = float_bits(value); }

void global_defaults(ParameterWords& p) {
  set_i(p, 25, 20240101);  // last change date
  set_i(p, 26, 120000);    // last change time
  set_i(p, 30, -1);
  set_i(p, 31, 50);
  set_i(p, 32, 1);
  set_f(p, 33, 0.1f);  // 2D in-position time, s
  set_i(p, 34, -1);    // scale unit mm
  set_i(p, 35, 6);
  set_i(p, 38, 100);
  set_i(p, 39, 1);
  set_i(p, 43, 0);
  set_i(p, 44, 25);
  set_i(p, 45, 20);
  set_i(p, 46, 60000);
  set_i(p, 47, 3);
  set_i(p, 48, 0);
  set_i(p, 49, 0);
  set_f(p, 50, 1000.0f);  // interpolation frequency
  set_i(p, 51, 20000);    // PWM frequency
  set_f(p, 52, 0.2f);     // 3D in-position time
  set_i(p, 54, 1);
  set_i(p, 55, 1);
  set_i(p, 56, -1);
  set_i(p, 57, 200);
  set_i(p, 59, -1);
  set_i(p, 60, 8);
  set_i(p, 61, 8);
  set_i(p, 62, 8);
  set_i(p, 63, 3);  // light solution
  set_i(p, 64, 7);  // joystick solution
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
  set_f(p, 80, 0.5f);   // probe braking distance
  set_f(p, 81, 5.0f);   // automatic touch speed
  set_f(p, 82, 10.0f);  // automatic comeback speed
  set_f(p, 83, 2.0f);   // approach distance
  set_f(p, 84, 1.0f);   // comeback distance
  set_f(p, 85, 5.0f);   // search range
  set_f(p, 86, 5.0f);   // joystick comeback speed
  set_f(p, 87, 0.5f);   // joystick comeback distance
  set_i(p, 89, 60000);
  set_i(p, 90, 100);
  set_f(p, 91, 0.1f);  // trigger depth
  set_i(p, 94, 0);     // library trace log off
  set_i(p, 95, 20);    // thread period
  set_f(p, 96, 1.0f);
  set_f(p, 97, 0.5f);
}

void axis_defaults(ParameterWords& p, int axis) {
  const AxisDefaults& a = kAxes[axis];
  auto k = [axis](int offset) { return axis_param(axis, offset); };
  set_f(p, k(K_RESOLUTION), a.resolution);
  set_i(p, k(1), 1);
  set_i(p, k(2), 0);
  set_f(p, k(3), 1.0f);
  set_f(p, k(K_ACCELERATION), a.acceleration);
  set_f(p, k(K_MAX_SPEED), a.max_speed);
  set_i(p, k(7), 30);
  set_i(p, k(9), 1);
  set_f(p, k(10), 20.0f);
  set_f(p, k(11), 0.5f);
  set_f(p, k(12), 50.0f);
  set_f(p, k(13), 1.0f);
  set_f(p, k(14), 0.0f);
  set_i(p, k(15), 1000);
  set_i(p, k(K_SHORT_MOVE_FLOOR), 10);
  set_f(p, k(18), 2000.0f);  // following-error limit, counts
  set_f(p, k(20), 5.0f);
  set_i(p, k(21), static_cast<std::int32_t>(a.travel / a.resolution));
  set_f(p, k(K_INPOS_WINDOW), 0.002f);
  set_i(p, k(24), 4000);
  set_i(p, k(25), 100);
  set_i(p, k(26), 2048);
  set_i(p, k(27), 1);
  set_i(p, k(28), 5);
  set_f(p, k(29), a.joystick_high);
  set_f(p, k(30), a.joystick_low);
  set_f(p, k(K_HOMING_SPEED), a.homing_speed);
  set_i(p, k(34), 12);
  set_f(p, k(35), 1.0f);
  set_i(p, k(K_SOFT_LIMIT_POSITIVE), static_cast<std::int32_t>(a.travel / a.resolution));
  set_i(p, k(K_SOFT_LIMIT_NEGATIVE), static_cast<std::int32_t>(-1.0f / a.resolution));
  set_f(p, k(41), 10.0f);
  set_f(p, k(42), 24.0f);
  set_f(p, k(43), 3000.0f);
  set_i(p, k(44), 1);
  set_i(p, k(45), -1);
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
  set_i(p, 1900, 1);  // scale pins
  set_i(p, 1901, 1);  // contour light
  set_i(p, 1902, 8);  // surface light channels
  set_i(p, 1903, 1);  // joystick
  set_i(p, 1904, 1);  // touch measure
  set_i(p, 1905, 1);  // auto zoom
  set_i(p, 1906, 1);  // I/O port
  set_i(p, 1907, 1);  // MOF
  set_i(p, 1908, 1);  // fourth scale
  set_i(p, 1909, 1);  // handwheel
  set_i(p, 1912, 1);  // travel range
  set_i(p, 1913, 1);  // battery
  set_i(p, 1918, 0);

  set_i(p, 1925, 1);
  set_i(p, 1926, 10);
  set_i(p, 1927, 100);
  set_i(p, 1930, -1);
  set_i(p, 1932, -1);
  set_i(p, 1933, 25);
  set_i(p, 1934, -1);
  set_i(p, 1935, 1);
  set_i(p, 1936, 1);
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
  for (int axis = 0; axis < 4; ++axis) axis_defaults(p, axis);
  option_defaults(p);
  return p;
}

}  // namespace movaris::sim
