#include <algorithm>

#include "movaris.h"
#include "tunewright/controller.h"

namespace tunewright {

// ---- What a stand-in answers for the calls it does not script.

int Controller::get_motion_status(int* flags) {
  *flags = 0;
  return kNoLinkResult;
}
int Controller::get_axis_status(int status[4]) {
  // All four status words are zeroed, so a caller that reads them after a failure sees no status
  // bits set.
  std::fill_n(status, 4, 0);
  return kNoLinkResult;
}
int Controller::get_input(int* word) {
  *word = 0xFFFF;
  return kNoLinkResult;
}
int Controller::get_output(int* word) {
  *word = 0xFFFF;
  return kNoLinkResult;
}
// The error code reports the same no-link value that the call returns.
int Controller::get_last_err(int* code) {
  *code = kNoLinkResult;
  return kNoLinkResult;
}
int Controller::get_scale(double* x, double* y, double* z) {
  *x = *y = *z = 0.0;
  return kNoLinkResult;
}
int Controller::get_all_scale(double position[4]) {
  std::fill_n(position, 4, 0.0);
  return kNoLinkResult;
}
int Controller::get_pulse_count(int count[4]) {
  std::fill_n(count, 4, 0);
  return kNoLinkResult;
}
// The capture outputs are left untouched. Callers must check the result before using them.
int Controller::get_probe_capture_ijk(double*, double*, double*, double*, double*, double*) { return kNoLinkResult; }
int Controller::get_joystick_Msg(int message[kJoystickMessageSize]) {
  std::fill_n(message, kJoystickMessageSize, 0);
  return kNoLinkResult;
}
int Controller::get_MDSP_param(int, int words[kMonitorWordsPerGroup]) {
  std::fill_n(words, kMonitorWordsPerGroup, 0);
  return kNoLinkResult;
}
int Controller::get_function_describe(int config[kFunctionConfigSize]) {
  std::fill_n(config, kFunctionConfigSize, 0);
  return kNoLinkResult;
}
int Controller::get_max_speed(double speed[4]) {
  std::fill_n(speed, 4, 0.0);
  return kNoLinkResult;
}
int Controller::get_inposition_precision(double window[4]) {
  std::fill_n(window, 4, 0.0);
  return kNoLinkResult;
}
// Both limits are zeroed. machine_travel checks the result first, so these zeroes never become a
// travel.
int Controller::get_soft_limit(int, double* positive, double* negative) {
  *positive = *negative = 0.0;
  return kNoLinkResult;
}
// The motion and setting commands below do nothing and only report no link.
int Controller::go_home(int, double) { return kNoLinkResult; }
int Controller::single_move_to(int, double, double) { return kNoLinkResult; }
int Controller::XY_move_to(double, const double[2]) { return kNoLinkResult; }
int Controller::XYZ_move_to(double, const double[3]) { return kNoLinkResult; }
int Controller::jog_start(int, double) { return kNoLinkResult; }
int Controller::change_speed(int, double) { return kNoLinkResult; }
int Controller::jog_stop() { return kNoLinkResult; }
int Controller::stop(int, int) { return kNoLinkResult; }
int Controller::clear_status(int) { return kNoLinkResult; }
int Controller::set_scale(double, double, double) { return kNoLinkResult; }
int Controller::set_scale2(int, double) { return kNoLinkResult; }
int Controller::set_pulse_count(const int[4]) { return kNoLinkResult; }
int Controller::set_output(int) { return kNoLinkResult; }
int Controller::set_light(const int[]) { return kNoLinkResult; }
int Controller::enable_joystick(const double[3], const double[3]) { return kNoLinkResult; }
int Controller::disable_joystick() { return kNoLinkResult; }

namespace {

// A stateless adaptor. The buffers, lengths and results pass between the caller and the library
// unchanged.
class LibraryController final : public Controller {
 public:
  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    return movaris_super_command(code, in_len, out_len, in, out);
  }
  int initial() override { return movaris_initial(); }
  int close() override { return movaris_close(); }

  int get_count_status(int* word) override { return movaris_get_count_status(word); }
  int get_motion_status(int* flags) override { return movaris_get_motion_status(flags); }
  int get_axis_status(int status[4]) override { return movaris_get_axis_status(status); }
  int get_input(int* word) override { return movaris_get_input(word); }
  int get_output(int* word) override { return movaris_get_output(word); }
  int get_last_err(int* code) override { return movaris_get_last_err(code); }
  int get_scale(double* x, double* y, double* z) override { return movaris_get_scale(x, y, z); }
  int get_all_scale(double position[4]) override { return movaris_get_all_scale(position); }
  int get_pulse_count(int count[4]) override { return movaris_get_pulse_count(count); }
  int get_probe_capture_ijk(double* x, double* y, double* z, double* i, double* j, double* k) override {
    return movaris_get_probe_capture_ijk(x, y, z, i, j, k);
  }
  int get_joystick_Msg(int message[kJoystickMessageSize]) override { return movaris_get_joystick_Msg(message); }
  int get_MDSP_param(int group, int words[kMonitorWordsPerGroup]) override {
    return movaris_get_MDSP_param(group, words);
  }
  int get_firmware(char* text) override { return movaris_get_firmware(text); }

  int get_function_describe(int config[kFunctionConfigSize]) override { return movaris_get_function_describe(config); }
  int get_max_speed(double speed[4]) override { return movaris_get_max_speed(speed); }
  int get_inposition_precision(double window[4]) override { return movaris_get_inposition_precision(window); }
  int get_soft_limit(int axis, double* positive, double* negative) override {
    return movaris_get_soft_limit(axis, positive, negative);
  }

  int go_home(int axis, double speed) override { return movaris_go_home(axis, speed); }
  int single_move_to(int axis, double speed, double target) override {
    return movaris_single_move_to(axis, speed, target);
  }
  int XY_move_to(double speed, const double target[2]) override { return movaris_XY_move_to(speed, target); }
  int XYZ_move_to(double speed, const double target[3]) override { return movaris_XYZ_move_to(speed, target); }
  int jog_start(int axis, double max_speed) override { return movaris_jog_start(axis, max_speed); }
  int change_speed(int axis, double speed) override { return movaris_change_speed(axis, speed); }
  int jog_stop() override { return movaris_jog_stop(); }
  int stop(int axis, int mode) override { return movaris_stop(axis, mode); }
  int clear_status(int axis) override { return movaris_clear_status(axis); }

  int set_scale(double x, double y, double z) override { return movaris_set_scale(x, y, z); }
  int set_scale2(int axis, double position) override { return movaris_set_scale2(axis, position); }
  int set_pulse_count(const int count[4]) override { return movaris_set_pulse_count(count); }
  int set_output(int word) override { return movaris_set_output(word); }
  int set_light(const int levels[]) override { return movaris_set_light(levels); }
  int enable_joystick(const double low_speed[3], const double high_speed[3]) override {
    return movaris_enable_joystick(low_speed, high_speed);
  }
  int disable_joystick() override { return movaris_disable_joystick(); }
};

}  // namespace

// Any non-zero result counts as a broken link. The count word that is read is thrown away.
bool link_is_working(Controller& controller) {
  int word = 0;
  return controller.get_count_status(&word) == 0;
}

Controller& library_controller() {
  // A function-local static: it is built on the first call, the language makes that start-up safe
  // across threads, and it lives until the program exits. Every caller shares this one object.
  static LibraryController controller;
  return controller;
}

}  // namespace tunewright
