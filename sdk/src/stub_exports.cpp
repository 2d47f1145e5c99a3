// The exports of the full interface that this controller does not offer:
// each returns its fixed value without lock, I/O or state change, and ignores
// its arguments (unnamed here).
#include "movaris.h"

namespace {
// Returned by every stub except the four moves. It is the same for every argument, so it says
// nothing about the values passed.
constexpr int kNotOffered = 1;
// The moves return 0 for any target, radius or axis, and command nothing.
constexpr int kNoMove = 0;  // the linear and arc moves
}  // namespace

// Axis, speed and the target pointer are never read, so a null pointer is never dereferenced.
extern "C" int movaris_linear_move_to(int, double, const double*) { return kNoMove; }
// The arc moves in the three planes take four values each and use none of them.
extern "C" int movaris_arc_move_xy(double, double, double, double) { return kNoMove; }
extern "C" int movaris_arc_move_yz(double, double, double, double) { return kNoMove; }
extern "C" int movaris_arc_move_zx(double, double, double, double) { return kNoMove; }
// Clear and reset calls: nothing is cleared and no state changes.
extern "C" int movaris_clear_auto_touch_err(void) { return kNotOffered; }
extern "C" int movaris_reset(void) { return kNotOffered; }
// Single-integer setters: the value is neither checked nor stored, so a matching getter below
// still returns 1 and writes nothing.
extern "C" int movaris_clear_MDSP_param(int) { return kNotOffered; }
extern "C" int movaris_clear_motion_err(int) { return kNotOffered; }
extern "C" int movaris_enable_Error_Log(int) { return kNotOffered; }
extern "C" int movaris_enable_pulse_output(int) { return kNotOffered; }
// Getters with a pointer output never write through it: the caller's variable keeps whatever it
// held before the call, and a null pointer is accepted.
extern "C" int movaris_get_INP_time(double*) { return kNotOffered; }
extern "C" int movaris_get_INP_time_3D(double*) { return kNotOffered; }
extern "C" int movaris_get_IO_config(int*) { return kNotOffered; }
extern "C" int movaris_get_RI_mode(int*) { return kNotOffered; }
extern "C" int movaris_get_control_panel_type(int*) { return kNotOffered; }
extern "C" int movaris_get_count_dir(int*) { return kNotOffered; }
extern "C" int movaris_get_design_max_speed(double*) { return kNotOffered; }
// No message is written; the buffer is not even terminated, so its prior contents stay.
extern "C" int movaris_get_err_msg(char*) { return kNotOffered; }
extern "C" int movaris_get_follow_err(double*) { return kNotOffered; }
extern "C" int movaris_get_joystick_ID(int*) { return kNotOffered; }
extern "C" int movaris_get_joystick_calibration(int*) { return kNotOffered; }
extern "C" int movaris_get_light_current(int*) { return kNotOffered; }
extern "C" int movaris_get_light_property(int*) { return kNotOffered; }
extern "C" int movaris_get_limit_brake_distance(double*) { return kNotOffered; }
extern "C" int movaris_get_machine_type(int*) { return kNotOffered; }
extern "C" int movaris_get_movaris_ID(int*) { return kNotOffered; }
extern "C" int movaris_get_power_voltage(double*) { return kNotOffered; }
extern "C" int movaris_get_probe_brake_distance(double*) { return kNotOffered; }
extern "C" int movaris_get_pulse_dir(int*) { return kNotOffered; }
extern "C" int movaris_get_trig_debounce(int*) { return kNotOffered; }
// Setters taking an array read none of it, so the values are not checked, cached or saved;
// movaris_get_inposition_precision still reports the cached windows.
extern "C" int movaris_set_function_describe(const int*) { return kNotOffered; }
extern "C" int movaris_set_inposition_precision_3D(const double*) { return kNotOffered; }
extern "C" int movaris_set_inposition_precision_3D_save(const double*) { return kNotOffered; }
extern "C" int movaris_set_inposition_precision_save(const double*) { return kNotOffered; }
extern "C" int movaris_set_joystick_ID(int) { return kNotOffered; }
extern "C" int movaris_set_lens_type(int) { return kNotOffered; }
extern "C" int movaris_set_machine_type(int) { return kNotOffered; }
extern "C" int movaris_set_measure_mode(int) { return kNotOffered; }
extern "C" int movaris_set_movaris_ID(int) { return kNotOffered; }
// Setting the scale resolution changes nothing that movaris_get_scale_resolution reads from the
// cache.
extern "C" int movaris_set_scale_resolution(const double*) { return kNotOffered; }
extern "C" int movaris_set_scale_resolution_save(const double*) { return kNotOffered; }
extern "C" int movaris_set_trig_debounce(int) { return kNotOffered; }
extern "C" int movaris_zoom(int) { return kNotOffered; }
// Two-argument forms: neither argument is range-checked, and the pointer outputs stay unwritten.
extern "C" int movaris_close_loop(int, int) { return kNotOffered; }
extern "C" int movaris_get_CPLD16(int, int*) { return kNotOffered; }
extern "C" int movaris_get_CPLD32(int, int*) { return kNotOffered; }
extern "C" int movaris_get_GP_inport(int, int*) { return kNotOffered; }
extern "C" int movaris_get_GP_outport(int, int*) { return kNotOffered; }
extern "C" int movaris_get_PID_tunning(int, int*) { return kNotOffered; }
extern "C" int movaris_get_SD_speed(int, double*) { return kNotOffered; }
extern "C" int movaris_get_auto_enable(int, int*) { return kNotOffered; }
extern "C" int movaris_get_controller_msg(int, int*) { return kNotOffered; }
extern "C" int movaris_get_inposition_mode(int, int*) { return kNotOffered; }
extern "C" int movaris_get_max_En(int, int*) { return kNotOffered; }
extern "C" int movaris_get_offset(int, double*) { return kNotOffered; }
// Both outputs stay unwritten.
extern "C" int movaris_get_profile_ts(double*, double*) { return kNotOffered; }
extern "C" int movaris_get_pulse_scale_map(int, double*) { return kNotOffered; }
extern "C" int movaris_get_squash(int, double*) { return kNotOffered; }
extern "C" int movaris_get_sum_max(int, double*) { return kNotOffered; }
// Servo enabling and the setters after it reach no controller; the state they name is left as it
// was.
extern "C" int movaris_servo_enable(int, int) { return kNotOffered; }
extern "C" int movaris_set_CPLD16(int, int) { return kNotOffered; }
extern "C" int movaris_set_CPLD32(int, int) { return kNotOffered; }
extern "C" int movaris_set_GP_outport(int, int) { return kNotOffered; }
extern "C" int movaris_set_INP_time(double) { return kNotOffered; }
extern "C" int movaris_set_INP_time_3D(double) { return kNotOffered; }
extern "C" int movaris_set_INP_time_3D_save(double) { return kNotOffered; }
extern "C" int movaris_set_INP_time_save(double) { return kNotOffered; }
extern "C" int movaris_set_IO_config(int, int) { return kNotOffered; }
extern "C" int movaris_set_RI_function(int, int) { return kNotOffered; }
extern "C" int movaris_set_RI_mode(int, int) { return kNotOffered; }
extern "C" int movaris_set_auto_enable(int, int) { return kNotOffered; }
extern "C" int movaris_set_channel_light(int, int) { return kNotOffered; }
extern "C" int movaris_set_control_panel_type(int, int) { return kNotOffered; }
extern "C" int movaris_set_count_dir(int, int) { return kNotOffered; }
extern "C" int movaris_set_design_max_speed(int, int) { return kNotOffered; }
extern "C" int movaris_set_follow_err(int, int) { return kNotOffered; }
extern "C" int movaris_set_inposition_mode(int, int) { return kNotOffered; }
extern "C" int movaris_set_inposition_mode_save(int, int) { return kNotOffered; }
extern "C" int movaris_set_joystick_calibration(int, int) { return kNotOffered; }
extern "C" int movaris_set_limit_brake_distance(int, int) { return kNotOffered; }
extern "C" int movaris_set_pulse_dir(int, int) { return kNotOffered; }
// Capture reads leave all three coordinates unwritten, unlike movaris_get_probe_capture, which
// exchanges a frame.
extern "C" int movaris_get_MOF_capture(double*, double*, double*) { return kNotOffered; }
extern "C" int movaris_get_SD_position(double*, double*, double*) { return kNotOffered; }
extern "C" int movaris_get_footswitch_capture(double*, double*, double*) { return kNotOffered; }
extern "C" int movaris_light_doubling(int, int, int) { return kNotOffered; }
// Axis-and-value setters: the double is ignored whatever its sign or magnitude, NaN included.
extern "C" int movaris_set_offset(int, double) { return kNotOffered; }
extern "C" int movaris_set_output_voltage(int, double) { return kNotOffered; }
extern "C" int movaris_set_probe(int, double) { return kNotOffered; }
extern "C" int movaris_set_probe_brake_distance(int, double) { return kNotOffered; }
extern "C" int movaris_set_profile(int, double) { return kNotOffered; }
extern "C" int movaris_set_profile_ts(int, double) { return kNotOffered; }
extern "C" int movaris_set_pulse_scale_map(int, double) { return kNotOffered; }
extern "C" int movaris_set_sum_max(int, double) { return kNotOffered; }
// The three PID outputs stay unwritten.
extern "C" int movaris_get_PID(int, int*, int*, int*) { return kNotOffered; }
// Three-argument setters, ignored like the rest.
extern "C" int movaris_set_SD_speed(int, double, int) { return kNotOffered; }
extern "C" int movaris_set_squash(int, double, int) { return kNotOffered; }
extern "C" int movaris_set_PID(int, int, int, int, int) { return kNotOffered; }
// Nothing is saved, and movaris_get_soft_limit keeps reporting the cached limits.
extern "C" int movaris_set_soft_limit_save(int, double, double) { return kNotOffered; }
// The last stub: the three coordinates are not sent, so no axis moves to them.
extern "C" int movaris_set_SD_position(double, double, double) { return kNotOffered; }
