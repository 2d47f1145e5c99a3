/*
 * Movaris: the controller library (libmovaris.so), a flat C interface.
 *
 * The library finds the controller on USB (libusb 0.1) or, failing that, over
 * UDP (MOVARIS_NET_ADDRESS : MOVARIS_NET_PORT, default 127.0.0.1 : 9001, read
 * when the socket is set up), exchanges 64-byte checksummed frames with it and
 * keeps all of its state in one process-global record that lives until the
 * process ends. Callers own every buffer they pass; the library hands no
 * memory across and never throws. Any thread may call any export.
 *
 * Locking. One call lock serialises the exports that talk to the controller:
 * every exchanging export below, and movaris_super_command also for its
 * library-side registers. Such an export waits at most 5000 ms for the lock
 * and then gives up with MOVARIS_RC_LOCK_TIMEOUT (-3; movaris_super_command:
 * MOVARIS_RC_SUPER_LOCK_TIMEOUT, 197). The lock exists from the first
 * movaris_initial on; before that they return MOVARIS_RC_NO_LINK (31;
 * movaris_super_command: MOVARIS_RC_NET_SETUP_FAILED, 131) without I/O.
 * The cache reads (marked "cache" below) take no lock and do no I/O: they
 * fill their outputs from what movaris_initial and the setters cached and
 * return 31 when the link is not connected, else 0.
 * movaris_initial and movaris_close take no lock themselves (the calls they
 * make do); running movaris_initial while another thread is inside an export
 * is the caller's responsibility.
 *
 * Results. 0 is success. Exchanging exports return the exchange result when
 * the exchange failed, else the controller's result byte (reply byte 0);
 * movaris_super_command returns the exchange result, else the reply's status
 * byte when it is not 0, else its result byte. The library's own codes:
 *     0  MOVARIS_RC_OK                  reply received
 *     1  MOVARIS_RC_EXCHANGE_FAILED     USB write incomplete / no network reply after the last attempt
 *     4  MOVARIS_RC_BAD_CHECKSUM        USB reply checksum wrong after the last attempt
 *    31  MOVARIS_RC_NO_LINK             not initialised, no transport, or a failed read
 *   100  MOVARIS_RC_LINK_LOST           the link was lost (or closed); call movaris_initial again
 * 100+64n MOVARIS_RC_SHORT_READ         USB bulk read returned n bytes instead of 64 (n may be negative)
 *   131  MOVARIS_RC_NET_SETUP_FAILED    network set-up failed; movaris_super_command before movaris_initial
 *    -2  MOVARIS_RC_INVALID_ARGUMENT    an argument was refused (bad length, null buffer); nothing was sent
 *    -3  MOVARIS_RC_LOCK_TIMEOUT        call lock not free within 5000 ms
 *   197  MOVARIS_RC_SUPER_LOCK_TIMEOUT  the same for movaris_super_command
 * Any other value comes from the controller.
 *
 * Units: positions in millimetres, speeds in millimetres per second, axes
 * numbered 0 X, 1 Y, 2 Z, 3 U.
 */
#ifndef MOVARIS_H
#define MOVARIS_H

#include <stdint.h>

#if defined(__GNUC__)
#define MOVARIS_API __attribute__((visibility("default")))
#else
#define MOVARIS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum movaris_result {
  MOVARIS_RC_OK = 0,
  MOVARIS_RC_EXCHANGE_FAILED = 1,
  MOVARIS_RC_BAD_CHECKSUM = 4,
  MOVARIS_RC_NO_LINK = 31,
  MOVARIS_RC_LINK_LOST = 100,
  MOVARIS_RC_SHORT_READ = 100, /* plus 64 x the number of bytes read */
  MOVARIS_RC_NET_SETUP_FAILED = 131,
  MOVARIS_RC_SUPER_LOCK_TIMEOUT = 197,
  MOVARIS_RC_INVALID_ARGUMENT = -2,
  MOVARIS_RC_LOCK_TIMEOUT = -3
};

/*
 * Library registers reached through movaris_super_command; they never reach
 * the controller.
 * 230..249: info registers, 4-byte values little-endian. For these codes the
 *   caller always supplies 4 bytes of out (filled even when out_len is 0).
 * 250..2250: the parameter cache, P<code - 250>, 4-byte values big-endian;
 *   2250 is the same slot as 230.
 */
enum movaris_register {
  MOVARIS_DLL_INFO_REG_FIRST = 230,
  MOVARIS_DLL_REG_VERSION = 230,      /* 491 */
  MOVARIS_DLL_REG_BUILD_DATE = 231,   /* 20230906 */
  MOVARIS_DLL_REG_PC_DATE = 232,      /* YYYYMMDD at the last movaris_initial */
  MOVARIS_DLL_REG_PC_TIME = 233,      /* HHMMSS at the last movaris_initial */
  MOVARIS_DLL_REG_TRANSPORT = 247,    /* 0 USB, 1 network, 2 none; selects the next exchange's transport */
  MOVARIS_DLL_REG_KEEP_NETWORK = 248, /* non-zero: a failure during movaris_initial keeps the network */
  MOVARIS_DLL_INFO_REG_LAST = 249,
  MOVARIS_DLL_PARAM_REG_FIRST = 250,
  MOVARIS_DLL_PARAM_REG_LAST = 2250
};

/* ---- Connection -------------------------------------------------------- */

/* Connects (USB, else UDP), reads identity, 96 parameters and monitor group 0,
 * stops axes X, Y, Z. 0 connected; else the identity read's result, or 1 when
 * a parameter read failed. Creates the call lock on first use. */
MOVARIS_API int movaris_initial(void);
/* Stops the axes, disables the joystick, switches the lights off (only when
 * the first stop succeeds) and marks the link closed. Always 0. */
MOVARIS_API int movaris_close(void);

/* ---- Raw commands and library registers (locked) ------------------------ */

/* code 0..200: frame type 2, command = code; 201..229: frame type 3, command
 * = code - 200; above 2250: frame type 1, command = code - 2250; 230..2250:
 * library registers (see above).
 * in_len and out_len must be 0..60 (at most 58 request bytes fit in the frame;
 * declared lengths 59 and 60 are sent with the checksum over the last two).
 * Register codes take exactly 4 bytes (in_len / out_len 0 or 4..60).
 * in may be null only when in_len is 0; out only when nothing is written to it.
 * Anything else: MOVARIS_RC_INVALID_ARGUMENT, no frame, no register touched.
 * Command 87 (restart) is sent without awaiting a reply and returns in_len.
 * Commands 18, 91, 97 wait up to 4000 ms for the reply; that time-out then
 * stays in force for the exchanges of the other exports until the next
 * movaris_super_command chooses again (200 ms). Over the network a controller
 * that stays silent to 18, 91 or 97 (it may be busy storing) keeps the link;
 * the result is then the untouched pending status 0x11 (17) and out is not
 * written. */
MOVARIS_API int movaris_super_command(int code, int in_len, int out_len, const uint8_t* in, uint8_t* out);

/* ---- Motion (locked) ---------------------------------------------------- */

MOVARIS_API int movaris_go_home(int axis, double speed);
MOVARIS_API int movaris_single_move_to(int axis, double speed, double target);
MOVARIS_API int movaris_XY_move_to(double speed, const double target[2]);
MOVARIS_API int movaris_XYZ_move_to(double speed, const double target[3]);
MOVARIS_API int movaris_single_move_to_rel(int axis, double speed, double delta);
MOVARIS_API int movaris_XY_move_to_rel(double speed, const double delta[2]);
MOVARIS_API int movaris_XYZ_move_to_rel(double speed, const double delta[3]);
MOVARIS_API int movaris_jog_start(int axis, double max_speed);
/* speed is signed: its sign is the direction. */
MOVARIS_API int movaris_change_speed(int axis, double speed);
MOVARIS_API int movaris_jog_stop(void);
/* mode 0 decelerate, 1 immediate. */
MOVARIS_API int movaris_stop(int axis, int mode);
MOVARIS_API int movaris_touch_move(double touch_speed, double comeback_speed, double search_radius,
                                   const double target[3]);
MOVARIS_API int movaris_clear_status(int axis);
/* cache: maximum speeds of X, Y, Z, U. */
MOVARIS_API int movaris_get_max_speed(double speed[4]);
/* cache: acceleration time (max speed / acceleration) and maximum speed per axis. */
MOVARIS_API int movaris_get_profile(double time[4], double speed[4]);

/* ---- Status, position, probe and time ------------------------------------ */

/* locked reads */
MOVARIS_API int movaris_get_motion_status(int* flags);
MOVARIS_API int movaris_get_count_status(int* word);
MOVARIS_API int movaris_get_input(int* word);
MOVARIS_API int movaris_get_axis_status(int status[4]);
MOVARIS_API int movaris_get_scale(double* x, double* y, double* z);
MOVARIS_API int movaris_get_all_scale(double position[4]);
MOVARIS_API int movaris_get_pulse_count(int count[4]);
MOVARIS_API int movaris_get_last_err(int* code);
MOVARIS_API int movaris_get_probe_capture(double* x, double* y, double* z);
MOVARIS_API int movaris_get_probe_capture_ijk(double* x, double* y, double* z, double* i, double* j, double* k);
MOVARIS_API int movaris_get_time(int* year, int* month, int* day, int* hour, int* minute, int* second, int* third);
/* cache reads */
MOVARIS_API int movaris_get_function_describe(int config[20]);
MOVARIS_API int movaris_get_scale_resolution(double resolution[3]);
MOVARIS_API int movaris_get_soft_limit(int axis, double* positive, double* negative);
MOVARIS_API int movaris_get_inposition_precision(double window[4]);
MOVARIS_API int movaris_get_output(int* word);

/* ---- Outputs, lights, joystick, probe and counters (locked) -------------- */

MOVARIS_API int movaris_set_output(int word);
/* levels: LightLevels, at least 43 values (40 surface channels, bottom,
 * coaxial, laser); the low byte of each is sent. */
MOVARIS_API int movaris_set_light(const int levels[]);
MOVARIS_API int movaris_enable_joystick(const double low_speed[3], const double high_speed[3]);
MOVARIS_API int movaris_disable_joystick(void);
MOVARIS_API int movaris_get_joystick_Msg(int message[5]);
MOVARIS_API int movaris_get_joystick_ADC(int adc[3]);
MOVARIS_API int movaris_get_joystick_touch_flag(int* flag);
MOVARIS_API int movaris_get_auto_touch_flag(int* flag);
MOVARIS_API int movaris_set_joystick_comeback(double speed, double distance);
MOVARIS_API int movaris_get_joy_comeback_position(double position[3]);
MOVARIS_API int movaris_set_motion_probe(int mode);
MOVARIS_API int movaris_set_pulse_count(const int count[4]);
MOVARIS_API int movaris_set_scale(double x, double y, double z);
MOVARIS_API int movaris_set_scale2(int axis, double position);
MOVARIS_API int movaris_set_soft_limit(int axis, double positive, double negative);
MOVARIS_API int movaris_set_inposition_precision(const double window[4]);
MOVARIS_API int movaris_send_coordinate_to_Pavik(const double value[3]);
MOVARIS_API int movaris_ums_read(int a, int b, int* first, int* second);
MOVARIS_API int movaris_ums_write(int a, int b, int c, int d);
MOVARIS_API int movaris_get_MDSP_param(int group, int words[14]);

/* ---- Versions ------------------------------------------------------------- */

/* "Ver4.91" into text (at least 8 bytes); no lock, no I/O; 0. */
MOVARIS_API int movaris_get_dll_version(char* text);
/* locked: "Com:%d FPGA:%d MDSP:%d" into text (at least 50 bytes). */
MOVARIS_API int movaris_get_firmware(char* text);

#ifdef __cplusplus
}
#endif

#endif /* MOVARIS_H */
