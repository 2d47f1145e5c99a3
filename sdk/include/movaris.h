/*
 * Movaris: the controller library (libmovaris.so), a flat C interface.
 *
 * The library finds the controller on USB (libusb 0.1) or, failing that, over
 * UDP (MOVARIS_NET_ADDRESS : MOVARIS_NET_PORT, default 127.0.0.1 : 9001, read
 * when a socket is set up), exchanges 64-byte checksummed frames with it and
 * keeps all of its state in one process-global record that lives until the
 * process ends. Over UDP a reply is one datagram of exactly 64 bytes that
 * reaches the port the request left from; every exchange sends from a port of
 * its own, so a late or copied reply to an earlier request answers nothing.
 * Callers own every buffer they pass; the library hands no memory across and
 * never throws. Any thread may call any export.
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
 *    -2  MOVARIS_RC_INVALID_ARGUMENT    an argument was refused (see below); nothing was sent, nothing changed
 *    -3  MOVARIS_RC_LOCK_TIMEOUT        call lock not free within 5000 ms
 *   197  MOVARIS_RC_SUPER_LOCK_TIMEOUT  the same for movaris_super_command
 * Any other value comes from the controller.
 *
 * Units: positions in millimetres, speeds in millimetres per second, axes
 * numbered 0 X, 1 Y, 2 Z, 3 U. Moves carry speeds and positions as 32-bit
 * floats; positions that are set become int32 scale counts as mm divided by
 * the axis's resolution (controller parameter P(100(a+1)+0), cached at
 * movaris_initial), the quotient taken in single precision and truncated
 * toward zero; positions that are read are counts x resolution.
 *
 * Refused arguments (MOVARIS_RC_INVALID_ARGUMENT: no frame sent, no cache
 * changed; checked before the lock, except conversions through the cached
 * resolutions, which exist from movaris_initial on):
 *   - a null pointer where the export reads or writes values;
 *   - an axis outside 0..3 (0..2 for movaris_single_move_to_rel);
 *   - a speed, position, distance, window or display value that is not a
 *     finite number or does not fit the frame (float range; int32 counts,
 *     which also refuses a zero, tiny or unread resolution);
 *   - a planned speed that is not a finite number (axis parameters that give
 *     none);
 *   - a stop mode other than 0 and 1.
 * movaris_super_command keeps its own rules (below). The stubs never look at
 * their arguments.
 *
 * Export table. The program binds these exports by ordinal where the
 * platform has ordinals; here every export is reached by name. Kept for
 * reference:
 *     1 movaris_initial                  27 movaris_get_function_describe
 *     2 movaris_close                    31 movaris_get_max_speed
 *     3 movaris_get_count_status         59 movaris_set_scale
 *     4 movaris_get_scale                63 movaris_clear_status
 *     5 movaris_set_light                64 movaris_get_pulse_count
 *     6 movaris_get_joystick_Msg         65 movaris_set_pulse_count
 *     7 movaris_go_home                  70 movaris_XYZ_move_to
 *     8 movaris_single_move_to           71 movaris_change_speed
 *     9 movaris_XY_move_to               73 movaris_get_firmware
 *    10 movaris_jog_start                78 movaris_get_MDSP_param
 *    11 movaris_jog_stop                 80 movaris_get_inposition_precision
 *    12 movaris_disable_joystick         91 movaris_get_last_err
 *    13 movaris_enable_joystick         133 movaris_super_command
 *    14 movaris_get_motion_status       148 movaris_get_all_scale
 *    15 movaris_get_axis_status         149 movaris_set_scale2
 *    16 movaris_stop                    150 movaris_get_output
 *    23 movaris_get_input               152 movaris_get_probe_capture_ijk
 *    24 movaris_set_output
 * The library exports 155 functions: the 56 working ones declared first
 * below and 99 stubs (at the end) kept so that callers written against the
 * full interface still load and run.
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

/* Values of MOVARIS_DLL_REG_TRANSPORT. USB is also the automatic choice: with
 * no USB device open yet the next exchange looks for one and, finding none,
 * goes on over the network. */
enum movaris_transport { MOVARIS_TRANSPORT_USB = 0, MOVARIS_TRANSPORT_NETWORK = 1, MOVARIS_TRANSPORT_NONE = 2 };

/*
 * Controller types (identity word 3). The alternative type reports its motion
 * flags in a layout of its own, which movaris_get_motion_status maps to the
 * common one. The default is what the library assumes before the first
 * identity read.
 */
enum movaris_controller_type { MOVARIS_CONTROLLER_TYPE_DEFAULT = 0, MOVARIS_CONTROLLER_TYPE_ALTERNATIVE = 3 };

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
 * movaris_super_command chooses again (200 ms); other frame types with these
 * command numbers wait 200 ms. Over the network a controller
 * that stays silent to 18, 91 or 97 (it may be busy storing) keeps the link;
 * the result is then the untouched pending status 0x11 (17) and out is not
 * written. */
MOVARIS_API int movaris_super_command(int code, int in_len, int out_len, const uint8_t* in, uint8_t* out);

/* ---- Motion (locked) ---------------------------------------------------- */

/*
 * Results: MOVARIS_RC_INVALID_ARGUMENT, the lock results, a failed read's
 * result (moves that read first), else the exchange result or the
 * controller's result byte.
 *
 * Speed planning. A move of distance d on axis a (X, Y, Z) is given at most
 *   L = max(min(d / T x 0.66, V), F x V / 100)
 * with T = max speed / acceleration (at least 0.01 s, as at movaris_initial),
 * V the maximum speed and F the short-move floor in percent, both read from
 * the parameter cache (P(100(a+1)+6), P(100(a+1)+16); a write to cache
 * register 356 + 100a takes effect with the next move). U moves at the
 * requested speed.
 * movaris_XY_move_to and movaris_XYZ_move_to cap the speed at 2000 mm/s and
 * shrink it by 0.9 until each axis's share fits max(1, its L); the first of
 * them after any movaris_go_home runs axis by axis instead (X, Y, Z, 50 ms
 * apart), and an XY move in which at most one axis travels 0.01 mm or more is
 * sent as two single moves. A two-axis interpolated frame carries the present
 * Z position in its Z field.
 */
MOVARIS_API int movaris_go_home(int axis, double speed);
MOVARIS_API int movaris_single_move_to(int axis, double speed, double target);
MOVARIS_API int movaris_XY_move_to(double speed, const double target[2]);
MOVARIS_API int movaris_XYZ_move_to(double speed, const double target[3]);
/* Relative moves read X, Y, Z first (their result when that fails), then
 * move to position + delta. */
MOVARIS_API int movaris_single_move_to_rel(int axis, double speed, double delta);
MOVARIS_API int movaris_XY_move_to_rel(double speed, const double delta[2]);
MOVARIS_API int movaris_XYZ_move_to_rel(double speed, const double delta[3]);
/* Remembers max_speed per axis; movaris_change_speed sends it again. */
MOVARIS_API int movaris_jog_start(int axis, double max_speed);
/* speed is signed: its sign is the direction. */
MOVARIS_API int movaris_change_speed(int axis, double speed);
MOVARIS_API int movaris_jog_stop(void);
/* mode 0 decelerate, 1 immediate; any other mode is refused. */
MOVARIS_API int movaris_stop(int axis, int mode);
MOVARIS_API int movaris_touch_move(double touch_speed, double comeback_speed, double search_radius,
                                   const double target[3]);
MOVARIS_API int movaris_clear_status(int axis);
/* cache: maximum speeds of X, Y, Z, U. */
MOVARIS_API int movaris_get_max_speed(double speed[4]);
/* cache: acceleration time (max speed / acceleration) and maximum speed per axis. */
MOVARIS_API int movaris_get_profile(double time[4], double speed[4]);

/* ---- Status, position, probe and time ------------------------------------ */

/*
 * Locked reads return the exchange result (the probe reads: the controller's
 * result byte, or 31 when the exchange fails). On a failed read the outputs
 * are: motion flags and count status 0; the input word last read (0xFFFF
 * before any); axis status, positions and counters 0; last error 31; probe
 * capture unchanged; time split from the last clock read (the controller's
 * clock from movaris_initial before any).
 * Motion flags: for MOVARIS_CONTROLLER_TYPE_ALTERNATIVE bits 0..7 are kept and
 * bits 21, 14, 20, 17, 29, 18 become 9, 10, 11, 13, 15, 18 (all others 0);
 * for every type bits 4..7 all set also set bit 0.
 */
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
/* The word of the last successful movaris_set_output (0xFFFF before any). */
MOVARIS_API int movaris_get_output(int* word);

/* ---- Outputs, lights, joystick, probe and counters (locked) -------------- */

/*
 * Results: the exchange result or the controller's result byte, except where
 * noted "31 on failure": those return the result byte, or 31 whenever the
 * exchange failed.
 */
/* Bits 0..2: outputs 1..3, active low. 31 on failure (the word last set is
 * kept for movaris_get_output). */
MOVARIS_API int movaris_set_output(int word);
/* levels: LightLevels, at least 43 values (40 surface channels, bottom,
 * coaxial, laser); the low byte of each is sent. */
MOVARIS_API int movaris_set_light(const int levels[]);
/* The speeds only appear in the trace. Holds the lock 200 ms after the frame. */
MOVARIS_API int movaris_enable_joystick(const double low_speed[3], const double high_speed[3]);
MOVARIS_API int movaris_disable_joystick(void);
/* X, Y, Z deflection, key word, second key word; zeros on failure. */
MOVARIS_API int movaris_get_joystick_Msg(int message[5]);
/* Raw converter values X, Y, Z through movaris_super_command (its result);
 * zeros on failure. */
MOVARIS_API int movaris_get_joystick_ADC(int adc[3]);
/* 31 on failure, flag unchanged. */
MOVARIS_API int movaris_get_joystick_touch_flag(int* flag);
MOVARIS_API int movaris_get_auto_touch_flag(int* flag);
MOVARIS_API int movaris_set_joystick_comeback(double speed, double distance);
/* 31 on failure, position unchanged. */
MOVARIS_API int movaris_get_joy_comeback_position(double position[3]);
MOVARIS_API int movaris_set_motion_probe(int mode);
/* Command counters X, Y, Z, U. */
MOVARIS_API int movaris_set_pulse_count(const int count[4]);
/* Scale positions of X, Y, Z (mm). */
MOVARIS_API int movaris_set_scale(double x, double y, double z);
MOVARIS_API int movaris_set_scale2(int axis, double position);
/* 31 on failure; the cached soft limits are not changed. */
MOVARIS_API int movaris_set_soft_limit(int axis, double positive, double negative);
/* Also caches the windows (as floats) for movaris_get_inposition_precision,
 * whatever the exchange brings. */
MOVARIS_API int movaris_set_inposition_precision(const double window[4]);
/* The hand controller's X, Y, Z display: value x 10000 truncated toward zero.
 * 0, or 31 on failure. */
MOVARIS_API int movaris_send_coordinate_to_Pavik(const double value[3]);
/* Target-memory words: a (low byte) and b address them. 31 on failure,
 * outputs unchanged. */
MOVARIS_API int movaris_ums_read(int a, int b, int* first, int* second);
MOVARIS_API int movaris_ums_write(int a, int b, int c, int d);
/* Fourteen words of monitor group `group`; zeros on failure. */
MOVARIS_API int movaris_get_MDSP_param(int group, int words[14]);

/* ---- Versions ------------------------------------------------------------- */

/* "Ver4.91" into text (at least 8 bytes); no lock, no I/O; 0. */
MOVARIS_API int movaris_get_dll_version(char* text);
/* locked: "Com:%d FPGA:%d MDSP:%d" into text (at least 50 bytes): the
 * communication firmware (0 when the exchange failed) and the FPGA and MDSP
 * versions of the last identity read. Returns the exchange result; text is
 * not written when the lock refuses the call. */
MOVARIS_API int movaris_get_firmware(char* text);

/* ---- Stubs ------------------------------------------------------------------
 * Functions of the full interface that this controller does not offer. They
 * take no lock, do no I/O, change nothing and ignore their arguments; they
 * return 1, except movaris_linear_move_to and the three arc moves, which
 * return 0. Their parameter types follow the number of 32-bit argument words
 * each takes on the original platform: a pointer or an int is one word, a
 * double two (used only where a single value in mm, mm/s or s is the natural
 * argument); the names of the parameters are a reading of the export's name,
 * nothing more. */

/* 0, four words. */
MOVARIS_API int movaris_linear_move_to(int axes, double speed, const double target[]);
/* 0, eight words. */
MOVARIS_API int movaris_arc_move_xy(double speed, double center_1, double center_2, double angle);
MOVARIS_API int movaris_arc_move_yz(double speed, double center_1, double center_2, double angle);
MOVARIS_API int movaris_arc_move_zx(double speed, double center_1, double center_2, double angle);

/* 1, no arguments. */
MOVARIS_API int movaris_clear_auto_touch_err(void);
MOVARIS_API int movaris_reset(void);

/* 1, one word. */
MOVARIS_API int movaris_clear_MDSP_param(int group);
MOVARIS_API int movaris_clear_motion_err(int axis);
/* Does not switch the trace log: only controller parameter P94 does. */
MOVARIS_API int movaris_enable_Error_Log(int enable);
MOVARIS_API int movaris_enable_pulse_output(int enable);
MOVARIS_API int movaris_get_INP_time(double* time);
MOVARIS_API int movaris_get_INP_time_3D(double* time);
MOVARIS_API int movaris_get_IO_config(int* config);
MOVARIS_API int movaris_get_RI_mode(int* mode);
MOVARIS_API int movaris_get_control_panel_type(int* type);
MOVARIS_API int movaris_get_count_dir(int direction[4]);
MOVARIS_API int movaris_get_design_max_speed(double speed[4]);
MOVARIS_API int movaris_get_err_msg(char* text);
MOVARIS_API int movaris_get_follow_err(double error[4]);
MOVARIS_API int movaris_get_joystick_ID(int* id);
MOVARIS_API int movaris_get_joystick_calibration(int* calibration);
MOVARIS_API int movaris_get_light_current(int* current);
MOVARIS_API int movaris_get_light_property(int* property);
MOVARIS_API int movaris_get_limit_brake_distance(double distance[4]);
MOVARIS_API int movaris_get_machine_type(int* type);
MOVARIS_API int movaris_get_movaris_ID(int* id);
MOVARIS_API int movaris_get_power_voltage(double* voltage);
MOVARIS_API int movaris_get_probe_brake_distance(double* distance);
MOVARIS_API int movaris_get_pulse_dir(int direction[4]);
MOVARIS_API int movaris_get_trig_debounce(int* debounce);
MOVARIS_API int movaris_set_function_describe(const int config[20]);
MOVARIS_API int movaris_set_inposition_precision_3D(const double* precision);
MOVARIS_API int movaris_set_inposition_precision_3D_save(const double* precision);
MOVARIS_API int movaris_set_inposition_precision_save(const double window[4]);
MOVARIS_API int movaris_set_joystick_ID(int id);
MOVARIS_API int movaris_set_lens_type(int type);
MOVARIS_API int movaris_set_machine_type(int type);
MOVARIS_API int movaris_set_measure_mode(int mode);
MOVARIS_API int movaris_set_movaris_ID(int id);
MOVARIS_API int movaris_set_scale_resolution(const double resolution[3]);
MOVARIS_API int movaris_set_scale_resolution_save(const double resolution[3]);
MOVARIS_API int movaris_set_trig_debounce(int debounce);
MOVARIS_API int movaris_zoom(int step);

/* 1, two words. */
MOVARIS_API int movaris_close_loop(int axis, int on);
MOVARIS_API int movaris_get_CPLD16(int address, int* value);
MOVARIS_API int movaris_get_CPLD32(int address, int* value);
MOVARIS_API int movaris_get_GP_inport(int port, int* value);
MOVARIS_API int movaris_get_GP_outport(int port, int* value);
MOVARIS_API int movaris_get_PID_tunning(int axis, int* values);
MOVARIS_API int movaris_get_SD_speed(int axis, double* speed);
MOVARIS_API int movaris_get_auto_enable(int axis, int* enable);
MOVARIS_API int movaris_get_controller_msg(int kind, int* message);
MOVARIS_API int movaris_get_inposition_mode(int axis, int* mode);
MOVARIS_API int movaris_get_max_En(int axis, int* value);
MOVARIS_API int movaris_get_offset(int axis, double* offset);
MOVARIS_API int movaris_get_profile_ts(double time[4], double speed[4]);
MOVARIS_API int movaris_get_pulse_scale_map(int axis, double* scale);
MOVARIS_API int movaris_get_squash(int axis, double* value);
MOVARIS_API int movaris_get_sum_max(int axis, double* value);
MOVARIS_API int movaris_servo_enable(int axis, int on);
MOVARIS_API int movaris_set_CPLD16(int address, int value);
MOVARIS_API int movaris_set_CPLD32(int address, int value);
MOVARIS_API int movaris_set_GP_outport(int port, int value);
MOVARIS_API int movaris_set_INP_time(double time);
MOVARIS_API int movaris_set_INP_time_3D(double time);
MOVARIS_API int movaris_set_INP_time_3D_save(double time);
MOVARIS_API int movaris_set_INP_time_save(double time);
MOVARIS_API int movaris_set_IO_config(int port, int config);
MOVARIS_API int movaris_set_RI_function(int axis, int function);
MOVARIS_API int movaris_set_RI_mode(int axis, int mode);
MOVARIS_API int movaris_set_auto_enable(int axis, int enable);
MOVARIS_API int movaris_set_channel_light(int channel, int level);
MOVARIS_API int movaris_set_control_panel_type(int type, int option);
MOVARIS_API int movaris_set_count_dir(int axis, int direction);
MOVARIS_API int movaris_set_design_max_speed(int axis, int speed);
MOVARIS_API int movaris_set_follow_err(int axis, int counts);
MOVARIS_API int movaris_set_inposition_mode(int axis, int mode);
MOVARIS_API int movaris_set_inposition_mode_save(int axis, int mode);
MOVARIS_API int movaris_set_joystick_calibration(int axis, int value);
MOVARIS_API int movaris_set_limit_brake_distance(int axis, int distance);
MOVARIS_API int movaris_set_pulse_dir(int axis, int direction);

/* 1, three words. */
MOVARIS_API int movaris_get_MOF_capture(double* x, double* y, double* z);
MOVARIS_API int movaris_get_SD_position(double* x, double* y, double* z);
MOVARIS_API int movaris_get_footswitch_capture(double* x, double* y, double* z);
MOVARIS_API int movaris_light_doubling(int channel, int factor, int save);
MOVARIS_API int movaris_set_offset(int axis, double offset);
MOVARIS_API int movaris_set_output_voltage(int channel, double voltage);
MOVARIS_API int movaris_set_probe(int axis, double value);
MOVARIS_API int movaris_set_probe_brake_distance(int axis, double distance);
MOVARIS_API int movaris_set_profile(int axis, double time);
MOVARIS_API int movaris_set_profile_ts(int axis, double time);
MOVARIS_API int movaris_set_pulse_scale_map(int axis, double scale);
MOVARIS_API int movaris_set_sum_max(int axis, double value);

/* 1, four words. */
MOVARIS_API int movaris_get_PID(int axis, int* proportional, int* integral, int* derivative);
MOVARIS_API int movaris_set_SD_speed(int axis, double speed, int mode);
MOVARIS_API int movaris_set_squash(int axis, double value, int on);

/* 1, five words. */
MOVARIS_API int movaris_set_PID(int axis, int proportional, int integral, int derivative, int limit);
MOVARIS_API int movaris_set_soft_limit_save(int axis, double positive, double negative);

/* 1, six words. */
MOVARIS_API int movaris_set_SD_position(double x, double y, double z);

#ifdef __cplusplus
}
#endif

#endif /* MOVARIS_H */
