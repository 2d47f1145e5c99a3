// The library calls the program makes, behind one port.
//
// The program wires libmovaris in through library_controller(); every call
// into the core takes the Controller first, so a test hands any sequence or
// window the library or a scripted stand-in. The methods are the library
// exports the program uses, with the library's names, arguments and result
// codes (movaris.h). The library serialises its calls itself, so one
// Controller may be used from several threads at once.
//
// Only the calls that every stand-in must script are pure. The others answer
// "no link" (MOVARIS_RC_NO_LINK) with zeroed outputs unless a stand-in
// overrides them, so a test double scripts just the calls its sequence makes.
#pragma once

#include <cstdint>

#include "movaris.h"
#include "movaris/protocol/controller_params.h"

namespace tunewright {

inline constexpr int kFirmwareTextSize = 64;
// P1900..P1919.
inline constexpr int kFunctionConfigSize = movaris::protocol::kFunctionConfigCount;
inline constexpr int kJoystickMessageSize = 5;
inline constexpr int kMonitorWordsPerGroup = 14;
// What a stand-in answers for a call it does not script.
inline constexpr int kNoLinkResult = MOVARIS_RC_NO_LINK;

class Controller {
 public:
  virtual ~Controller() = default;

  // ---- Connection and raw commands.
  // movaris_super_command: raw controller command or library register.
  virtual int super_command(int code, int in_len, int out_len, const std::uint8_t* in, std::uint8_t* out) = 0;
  // movaris_initial: (re)connects; 0 when connected.
  virtual int initial() = 0;
  // movaris_close: stops the axes, switches the joystick and lights off, closes.
  virtual int close() { return kNoLinkResult; }

  // ---- Status reads.
  // movaris_get_count_status: also the connection probe (non-zero: no working link).
  virtual int get_count_status(int* word) = 0;
  virtual int get_motion_status(int* flags);
  virtual int get_axis_status(int status[4]);
  virtual int get_input(int* word);
  virtual int get_output(int* word);
  virtual int get_last_err(int* code);
  // X, Y, Z in mm.
  virtual int get_scale(double* x, double* y, double* z);
  // X, Y, Z, U in mm.
  virtual int get_all_scale(double position[4]);
  virtual int get_pulse_count(int count[4]);
  virtual int get_probe_capture_ijk(double* x, double* y, double* z, double* i, double* j, double* k);
  virtual int get_joystick_Msg(int message[kJoystickMessageSize]);
  // Fourteen words of a monitor group.
  virtual int get_MDSP_param(int group, int words[kMonitorWordsPerGroup]);
  // movaris_get_firmware: "Com:%d FPGA:%d MDSP:%d" into text (at least kFirmwareTextSize bytes).
  virtual int get_firmware(char* text) = 0;

  // ---- The library's caches.
  // Hardware function configuration (P1900..P1919).
  virtual int get_function_describe(int config[kFunctionConfigSize]);
  virtual int get_max_speed(double speed[4]);
  virtual int get_inposition_precision(double window[4]);
  // The axis's soft limits in mm.
  virtual int get_soft_limit(int axis, double* positive, double* negative);

  // ---- Motion.
  virtual int go_home(int axis, double speed);
  virtual int single_move_to(int axis, double speed, double target);
  virtual int XY_move_to(double speed, const double target[2]);
  virtual int XYZ_move_to(double speed, const double target[3]);
  virtual int jog_start(int axis, double max_speed);
  virtual int change_speed(int axis, double speed);
  virtual int jog_stop();
  // mode 0 decelerate, 1 immediate.
  virtual int stop(int axis, int mode);
  virtual int clear_status(int axis);

  // ---- Counters, outputs, lights and joystick.
  virtual int set_scale(double x, double y, double z);
  virtual int set_scale2(int axis, double position);
  virtual int set_pulse_count(const int count[4]);
  virtual int set_output(int word);
  // LightLevels: 40 surface channels, bottom, coaxial, laser.
  virtual int set_light(const int levels[]);
  virtual int enable_joystick(const double low_speed[3], const double high_speed[3]);
  virtual int disable_joystick();
};

// The process's libmovaris.
Controller& library_controller();

// The probe the maintenance buttons run first: movaris_get_count_status
// succeeding means a working link.
bool link_is_working(Controller& controller);

}  // namespace tunewright
