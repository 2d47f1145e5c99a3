// One axis of the simulated controller together with the piece of machine it
// drives. The controller's side: the plan, the pulse output and command
// counter, the position loop, the limit inputs, homing, soft limits. The
// machine's side: the true position (moved by the pulses through the motor
// wiring and the drive's lag, held by the hard stops), the scale and the
// switches.
//
// Owned by the Model, which calls it under the model lock with the physics
// advanced to the time it passes. Settings come fresh from the parameters on
// every advance, so a parameter write acts at once (k9 only when a motion
// starts: the controller latches the motor direction then).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "movaris/protocol/status_bits.h"
#include "movaris/sim/clock.h"
#include "movaris/sim/machine.h"
#include "movaris/sim/parameters.h"
#include "movaris/sim/profile.h"

namespace movaris::sim {

namespace axis_status = protocol::axis_status;

// What the controller takes from the axis's parameters (nonsense values
// replaced by harmless ones, so no parameter can make the model misbehave).
struct AxisSettings {
  double resolution = 0.0005;                            // k0, mm per count
  double pulses_per_mm = 1000.0;                         // k3
  double acceleration = 500.0;                           // k4
  bool closed_loop = false;                              // k17 = 1
  double kp = 20.0;                                      // k10, 1/s
  double kvff = 1.0;                                     // k13
  double following_error_limit = 1.0;                    // k18, mm
  double inpos_window = 0.002;                           // k23, mm
  double decel_distance = 1.0;                           // k35, mm
  std::uint32_t limit_polarity = 3;                      // k34
  bool scale_reversed = false;                           // k1 != 1
  bool motor_reversed = false;                           // k9 = -1
  bool limit_homing = false;                             // k70 = 1, and always for U
  std::int32_t home_offset = 0;                          // k38
  std::int32_t home_preset = 0;                          // k39
  std::int32_t soft_positive = 0;                        // k36
  std::int32_t soft_negative = 0;                        // k37
  SimTime homing_time_limit = std::chrono::seconds(60);  // P89

  static AxisSettings from(const ParameterWords& words, int axis);
};

enum class Activity : std::uint8_t { idle, jog, move, homing, brake, test };

// What a physics step tells the controller.
enum class AxisEvent : std::uint8_t { none, following_error, limit_hit, homing_limit, homing_time_out };

// Limit sides, for the switch helpers.
enum class Side : std::uint8_t { positive, negative };

class Axis {
 public:
  explicit Axis(int index = 0) : index_(index) {}

  // Controller power-up: the machine stays where it is (at `start` the first
  // time); counters read 0, nothing homed, no error.
  void power_up(SimTime t, const AxisSettings& s, const AxisMachine& m, bool first);

  // ---- Commands. A false result means refused: the axis keeps what it did.
  bool jog(SimTime t, const AxisSettings& s, double velocity);
  void jog_stop(SimTime t, const AxisSettings& s);
  // `target` in mm of the controller (scale counts x k0).
  bool move(SimTime t, const AxisSettings& s, double target, double speed);
  bool may_move_to(SimTime t, const AxisSettings& s, double target) const;
  bool home(SimTime t, const AxisSettings& s, double speed);
  void stop(SimTime t, const AxisSettings& s, bool immediate);
  // Runs a plan (the caller's for straight-line moves and ramp tests).
  void follow(const AxisSettings& s, const Profile& plan, Activity activity);
  // Where a new plan starts: the running plan, or the axis's position at rest.
  Profile::State start_state(SimTime t, const AxisSettings& s) const;
  // Emergency stop: the drive switches off at once; and back on.
  void halt(SimTime t, const AxisSettings& s);
  void release(SimTime t, const AxisSettings& s);
  void clear_error(SimTime t, const AxisSettings& s);
  void set_scale(SimTime t, const AxisSettings& s, std::int64_t counts);
  void set_command_count(double pulses) { command_count_ = pulses; }

  // ---- Physics.
  // Nothing would change over the next steps: no step needed.
  bool quiet(SimTime t, const AxisSettings& s) const;
  AxisEvent step(SimTime t, SimTime dt, const AxisSettings& s, const AxisMachine& m);
  // Inputs and scale after a change outside a step (settings, machine, a test).
  void refresh(const AxisSettings& s, const AxisMachine& m);
  // Puts the axis physically at a position, at rest; its plan follows.
  void place(SimTime t, const AxisSettings& s, const AxisMachine& m, double position);

  // ---- Reading.
  std::uint16_t status() const;
  std::int64_t scale_count() const { return scale_reading_; }
  double command_count() const { return command_count_; }
  double feedback(const AxisSettings& s) const { return static_cast<double>(scale_reading_) * s.resolution; }
  double following_error(SimTime t, const AxisSettings& s) const { return plan_.at(t).position - feedback(s); }
  Profile::State planned(SimTime t) const { return plan_.at(t); }
  Activity activity() const { return activity_; }
  double true_position() const { return position_; }
  double true_velocity() const { return velocity_; }
  bool in_following_error() const { return following_error_; }
  // The scale's count rate, counts per second.
  double scale_rate(const AxisMachine& m) const;

  // ---- Test hooks.
  bool homed = false;
  std::uint16_t scripted_bits = 0;  // ORed into the status word
  // A switch pressed (true) or released (false) whatever the position; empty: by position.
  std::array<std::optional<bool>, 2> forced_switch{};  // [Side]

 private:
  struct Homing {
    bool limit_mode = false;
    int direction = 1;
    double speed = 0.0;
    SimTime started{0};
    enum Phase : std::uint8_t { search, to_home, on_switch, creep, finish } phase = search;
    std::int64_t latched_scale = 0;
    double latched_counter = 0.0;
  };

  bool counter_based() const { return index_ == 3; }
  bool servo_active(const AxisSettings& s) const { return s.closed_loop || activity_ == Activity::test; }
  bool drive_on() const { return !following_error_ && !halted_; }
  bool blocked(int direction) const;
  bool soft_limits(const AxisSettings& s) const { return homed && s.soft_positive > s.soft_negative; }
  bool settled(SimTime t, const AxisSettings& s) const;
  void brake(SimTime t, const AxisSettings& s);
  void update_inputs(const AxisSettings& s, const AxisMachine& m);
  void update_scale(const AxisSettings& s, const AxisMachine& m);
  AxisEvent homing_step(SimTime t, const AxisSettings& s, const AxisMachine& m, double from, std::uint8_t rising,
                        std::uint8_t falling);
  // Homing onto the scale's reference mark (k70 = 0): a limit ends it.
  AxisEvent mark_homing_step(SimTime t, const AxisSettings& s, const AxisMachine& m, double from, std::uint8_t rising);
  // Homing onto the switch (k70 = 1, and U): onto it, creep off, home where it lets go.
  AxisEvent switch_homing_step(SimTime t, const AxisSettings& s, std::uint8_t rising, std::uint8_t falling);

  int index_;
  // Machine side.
  double position_ = 0.0;       // mm
  double velocity_ = 0.0;       // mm/s
  std::int64_t scale_raw_ = 0;  // counts of the scale itself
  std::int64_t scale_offset_ = 0;
  int scale_sign_ = 1;  // scale wiring times k1, as latched
  std::int64_t scale_reading_ = 0;
  bool scale_none_ = false;
  // Controller side.
  double command_count_ = 0.0;
  Profile plan_;
  Activity activity_ = Activity::idle;
  int motor_sign_ = 1;  // k9, latched when a motion starts
  bool following_error_ = false;
  bool halted_ = false;
  std::uint8_t inputs_ = 0;  // bit 0 positive, bit 1 negative limit input active
  Homing homing_;
};

}  // namespace movaris::sim
