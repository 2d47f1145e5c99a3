// A Controller that passes every call on to another one (the library, as a
// test names it): a test double overrides just the calls it wants to pause,
// fail or record.
#pragma once

#include "tunewright/controller.h"

namespace tunewright::testing {

// Every Controller override forwards unchanged to the target and returns the target's result. A
// subclass overrides only the calls it wants to change and forwards the rest.
class ForwardingController : public Controller {
 public:
  // Only a pointer is kept, so the target must outlive this object.
  explicit ForwardingController(Controller& target) : target_(&target) {}

  // Both buffers and lengths pass through untouched. A subclass can act before or after this call
  // and still reach the target.
  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override {
    return target_->super_command(code, in_len, out_len, in, out);
  }
  int initial() override { return target_->initial(); }
  int close() override { return target_->close(); }
  int get_count_status(int* word) override { return target_->get_count_status(word); }
  int get_motion_status(int* flags) override { return target_->get_motion_status(flags); }
  // The array parameters here, and in the other overrides, decay to pointers. The target therefore
  // writes straight into the caller's array, with no copy made in between.
  int get_axis_status(int status[4]) override { return target_->get_axis_status(status); }
  int get_input(int* word) override { return target_->get_input(word); }
  int get_output(int* word) override { return target_->get_output(word); }
  int get_last_err(int* code) override { return target_->get_last_err(code); }
  int get_scale(double* x, double* y, double* z) override { return target_->get_scale(x, y, z); }
  int get_all_scale(double position[4]) override { return target_->get_all_scale(position); }
  int get_pulse_count(int count[4]) override { return target_->get_pulse_count(count); }
  int get_probe_capture_ijk(double* x, double* y, double* z, double* i, double* j, double* k) override {
    return target_->get_probe_capture_ijk(x, y, z, i, j, k);
  }
  // The size constants are taken from Controller. The target fills as many entries as it writes,
  // which this class does not check.
  int get_joystick_Msg(int message[kJoystickMessageSize]) override { return target_->get_joystick_Msg(message); }
  int get_MDSP_param(int group, int words[kMonitorWordsPerGroup]) override {
    return target_->get_MDSP_param(group, words);
  }
  int get_firmware(char* text) override { return target_->get_firmware(text); }
  int get_function_describe(int config[kFunctionConfigSize]) override { return target_->get_function_describe(config); }
  int get_max_speed(double speed[4]) override { return target_->get_max_speed(speed); }
  int get_inposition_precision(double window[4]) override { return target_->get_inposition_precision(window); }
  int get_soft_limit(int axis, double* positive, double* negative) override {
    return target_->get_soft_limit(axis, positive, negative);
  }
  int go_home(int axis, double speed) override { return target_->go_home(axis, speed); }
  int single_move_to(int axis, double speed, double target) override {
    return target_->single_move_to(axis, speed, target);
  }
  // The target arrays are read by the target, not by this class.
  int XY_move_to(double speed, const double target[2]) override { return target_->XY_move_to(speed, target); }
  int XYZ_move_to(double speed, const double target[3]) override { return target_->XYZ_move_to(speed, target); }
  int jog_start(int axis, double max_speed) override { return target_->jog_start(axis, max_speed); }
  int change_speed(int axis, double speed) override { return target_->change_speed(axis, speed); }
  int jog_stop() override { return target_->jog_stop(); }
  int stop(int axis, int mode) override { return target_->stop(axis, mode); }
  int clear_status(int axis) override { return target_->clear_status(axis); }
  int set_scale(double x, double y, double z) override { return target_->set_scale(x, y, z); }
  int set_scale2(int axis, double position) override { return target_->set_scale2(axis, position); }
  int set_pulse_count(const int count[4]) override { return target_->set_pulse_count(count); }
  int set_output(int word) override { return target_->set_output(word); }
  // The levels array has no declared size here, so its length is whatever the target reads.
  int set_light(const int levels[]) override { return target_->set_light(levels); }
  int enable_joystick(const double low_speed[3], const double high_speed[3]) override {
    return target_->enable_joystick(low_speed, high_speed);
  }
  int disable_joystick() override { return target_->disable_joystick(); }

 private:
  // A pointer rather than a reference, so the member stays reassignable in principle. The target
  // is never null, because the constructor takes a reference.
  Controller* target_;
};

}  // namespace tunewright::testing
