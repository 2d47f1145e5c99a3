/*
 * Wraps a controller (target_) so that each call reaches it through wait_off_thread: every method
 * builds a lambda that makes the same call on target_ with its arguments unchanged, and returns
 * the int that wait_off_thread gives back. The lambdas capture by reference, so no argument is
 * copied into them; pointers and arrays handed in are the caller's own buffers and must stay valid
 * until the method returns. No method checks or changes an argument, so ranges, buffer sizes and
 * result codes are whatever target_ accepts and returns.
 */
#include "tunewright/widgets/off_thread_controller.h"

#include "tunewright/widgets/modal_loops.h"

namespace tunewright {

// in_len and out_len go to target_ as given; nothing here checks them against the buffers in and
// out.
int OffThreadController::super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) {
  return wait_off_thread([&] { return target_.super_command(code, in_len, out_len, in, out); });
}

int OffThreadController::initial() {
  return wait_off_thread([&] { return target_.initial(); });
}

int OffThreadController::close() {
  return wait_off_thread([&] { return target_.close(); });
}

int OffThreadController::get_count_status(int* word) {
  return wait_off_thread([&] { return target_.get_count_status(word); });
}

int OffThreadController::get_motion_status(int* flags) {
  return wait_off_thread([&] { return target_.get_motion_status(flags); });
}

// An array parameter is a pointer in C++: the 4 is not checked, and the caller supplies at least
// four elements.
int OffThreadController::get_axis_status(int status[4]) {
  return wait_off_thread([&] { return target_.get_axis_status(status); });
}

int OffThreadController::get_input(int* word) {
  return wait_off_thread([&] { return target_.get_input(word); });
}

int OffThreadController::get_output(int* word) {
  return wait_off_thread([&] { return target_.get_output(word); });
}

int OffThreadController::get_last_err(int* code) {
  return wait_off_thread([&] { return target_.get_last_err(code); });
}

int OffThreadController::get_scale(double* x, double* y, double* z) {
  return wait_off_thread([&] { return target_.get_scale(x, y, z); });
}

int OffThreadController::get_all_scale(double position[4]) {
  return wait_off_thread([&] { return target_.get_all_scale(position); });
}

int OffThreadController::get_pulse_count(int count[4]) {
  return wait_off_thread([&] { return target_.get_pulse_count(count); });
}

int OffThreadController::get_probe_capture_ijk(double* x, double* y, double* z, double* i, double* j, double* k) {
  return wait_off_thread([&] { return target_.get_probe_capture_ijk(x, y, z, i, j, k); });
}

// As with the other array parameters, kJoystickMessageSize states the size the caller must supply;
// the compiler does not enforce it.
int OffThreadController::get_joystick_Msg(int message[kJoystickMessageSize]) {
  return wait_off_thread([&] { return target_.get_joystick_Msg(message); });
}

int OffThreadController::get_MDSP_param(int group, int words[kMonitorWordsPerGroup]) {
  return wait_off_thread([&] { return target_.get_MDSP_param(group, words); });
}

// No length is passed with text, so its size is left between the caller and target_.
int OffThreadController::get_firmware(char* text) {
  return wait_off_thread([&] { return target_.get_firmware(text); });
}

int OffThreadController::get_function_describe(int config[kFunctionConfigSize]) {
  return wait_off_thread([&] { return target_.get_function_describe(config); });
}

int OffThreadController::get_max_speed(double speed[4]) {
  return wait_off_thread([&] { return target_.get_max_speed(speed); });
}

int OffThreadController::get_inposition_precision(double window[4]) {
  return wait_off_thread([&] { return target_.get_inposition_precision(window); });
}

int OffThreadController::get_soft_limit(int axis, double* positive, double* negative) {
  return wait_off_thread([&] { return target_.get_soft_limit(axis, positive, negative); });
}

int OffThreadController::go_home(int axis, double speed) {
  return wait_off_thread([&] { return target_.go_home(axis, speed); });
}

// Here target is the destination passed in; target_ is the wrapped controller.
int OffThreadController::single_move_to(int axis, double speed, double target) {
  return wait_off_thread([&] { return target_.single_move_to(axis, speed, target); });
}

// target names the destination array here, not the member target_; it must point at two values.
int OffThreadController::XY_move_to(double speed, const double target[2]) {
  return wait_off_thread([&] { return target_.XY_move_to(speed, target); });
}

int OffThreadController::XYZ_move_to(double speed, const double target[3]) {
  return wait_off_thread([&] { return target_.XYZ_move_to(speed, target); });
}

int OffThreadController::jog_start(int axis, double max_speed) {
  return wait_off_thread([&] { return target_.jog_start(axis, max_speed); });
}

int OffThreadController::change_speed(int axis, double speed) {
  return wait_off_thread([&] { return target_.change_speed(axis, speed); });
}

int OffThreadController::jog_stop() {
  return wait_off_thread([&] { return target_.jog_stop(); });
}

// axis and mode are passed through unchanged; their meanings are target_'s.
int OffThreadController::stop(int axis, int mode) {
  return wait_off_thread([&] { return target_.stop(axis, mode); });
}

int OffThreadController::clear_status(int axis) {
  return wait_off_thread([&] { return target_.clear_status(axis); });
}

int OffThreadController::set_scale(double x, double y, double z) {
  return wait_off_thread([&] { return target_.set_scale(x, y, z); });
}

int OffThreadController::set_scale2(int axis, double position) {
  return wait_off_thread([&] { return target_.set_scale2(axis, position); });
}

int OffThreadController::set_pulse_count(const int count[4]) {
  return wait_off_thread([&] { return target_.set_pulse_count(count); });
}

int OffThreadController::set_output(int word) {
  return wait_off_thread([&] { return target_.set_output(word); });
}

// levels has no declared length, so how many values it needs is up to target_.
int OffThreadController::set_light(const int levels[]) {
  return wait_off_thread([&] { return target_.set_light(levels); });
}

// Each speed array is expected to hold three values; the sizes are not checked.
int OffThreadController::enable_joystick(const double low_speed[3], const double high_speed[3]) {
  return wait_off_thread([&] { return target_.enable_joystick(low_speed, high_speed); });
}

int OffThreadController::disable_joystick() {
  return wait_off_thread([&] { return target_.disable_joystick(); });
}

}  // namespace tunewright
