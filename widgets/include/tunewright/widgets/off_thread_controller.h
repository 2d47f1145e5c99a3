// A controller whose calls made on the user-interface thread wait off it
// (wait_off_thread, modal_loops.h): a window hands it to a job that calls the
// controller step by step between its boxes, so that a controller that stops
// answering holds the job, not the window. Calls from other threads go
// straight through. The frames are those of the controller it wraps.
#pragma once

#include "tunewright/controller.h"

namespace tunewright {

class OffThreadController final : public Controller {
 public:
  explicit OffThreadController(Controller& target) : target_(target) {}

  int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) override;
  int initial() override;
  int close() override;
  int get_count_status(int* word) override;
  int get_motion_status(int* flags) override;
  int get_axis_status(int status[4]) override;
  int get_input(int* word) override;
  int get_output(int* word) override;
  int get_last_err(int* code) override;
  int get_scale(double* x, double* y, double* z) override;
  int get_all_scale(double position[4]) override;
  int get_pulse_count(int count[4]) override;
  int get_probe_capture_ijk(double* x, double* y, double* z, double* i, double* j, double* k) override;
  int get_joystick_Msg(int message[kJoystickMessageSize]) override;
  int get_MDSP_param(int group, int words[kMonitorWordsPerGroup]) override;
  int get_firmware(char* text) override;
  int get_function_describe(int config[kFunctionConfigSize]) override;
  int get_max_speed(double speed[4]) override;
  int get_inposition_precision(double window[4]) override;
  int get_soft_limit(int axis, double* positive, double* negative) override;
  int go_home(int axis, double speed) override;
  int single_move_to(int axis, double speed, double target) override;
  int XY_move_to(double speed, const double target[2]) override;
  int XYZ_move_to(double speed, const double target[3]) override;
  int jog_start(int axis, double max_speed) override;
  int change_speed(int axis, double speed) override;
  int jog_stop() override;
  int stop(int axis, int mode) override;
  int clear_status(int axis) override;
  int set_scale(double x, double y, double z) override;
  int set_scale2(int axis, double position) override;
  int set_pulse_count(const int count[4]) override;
  int set_output(int word) override;
  int set_light(const int levels[]) override;
  int enable_joystick(const double low_speed[3], const double high_speed[3]) override;
  int disable_joystick() override;

 private:
  Controller& target_;
};

}  // namespace tunewright
