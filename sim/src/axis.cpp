/*
 * Simulates one axis of the controller: a settings block decoded from parameter words, commands
 * that replace the axis's motion plan, and a physics step that turns that plan into motor pulses,
 * machine position, scale counts and limit inputs. AxisSettings::from reads the words; power_up
 * must run before commands or steps, since it sets the scale offset, the motor sign and a holding
 * plan. Commands go through start_state and follow, or set plan_ and activity_ directly. step
 * advances one interval and returns an AxisEvent. Homing runs as a phase machine inside step, and
 * status() packs inputs, activity, homed and following error into status bits.
 */
#include "movaris/sim/axis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace movaris::sim {

using namespace protocol;

namespace {

// Longest time a closed loop may take to settle into its window after a
// plan has ended: then the axis reports motion complete all the same.
constexpr SimTime kSettleLimit = std::chrono::seconds(1);
// Creep speed of a limit-switch homing, as a part of the homing speed.
constexpr double kCreepPart = 0.1;
// Below this the drive has stopped (mm/s).
constexpr double kStillSpeed = 1e-6;
// Upper bound for brake()'s deceleration, equal to the highest acceleration AxisSettings::from
// accepts.
constexpr double kMaxDeceleration = 1e7;

// Bits of inputs_, already corrected for polarity; status() maps them to the axis_status limit
// bits.
constexpr std::uint8_t kPositiveInput = 1;
constexpr std::uint8_t kNegativeInput = 2;

// Reads the word as a float; NaN, infinity or anything outside lo..hi gives the fallback. For
// example, a resolution word holding 0 falls below 1e-9 and yields 0.001.
double float_param(const ParameterWords& w, int number, double fallback, double lo, double hi) {
  const double v = as_float(w[static_cast<std::size_t>(number)]);
  return std::isfinite(v) && v >= lo && v <= hi ? v : fallback;
}

// Reinterprets the raw word as signed, so 0xFFFFFFFF reads as -1, the value motor_reversed tests
// for.
std::int32_t int_param(const ParameterWords& w, int number) {
  return static_cast<std::int32_t>(w[static_cast<std::size_t>(number)]);
}

}  // namespace

// Each per-axis number comes from axis_param(axis, offset). Integer flags compare exact values:
// closed loop only on 1, a reversed motor only on -1, and a reversed scale on anything but 1,
// including 0.
AxisSettings AxisSettings::from(const ParameterWords& w, int axis) {
  const auto k = [axis](int offset) { return axis_param(axis, offset); };
  AxisSettings s;
  s.resolution = float_param(w, k(axis_offset::kResolution), 0.001, 1e-9, 1.0);
  s.pulses_per_mm = float_param(w, k(axis_offset::kMappingFactor), 0.0, -1e7, 1e7);
  s.acceleration = float_param(w, k(axis_offset::kAcceleration), 1000.0, 1e-3, 1e7);
  s.closed_loop = int_param(w, k(axis_offset::kLoopMode)) == 1;
  s.kp = float_param(w, k(axis_offset::kKp), 0.0, 0.0, 1000.0);
  s.kvff = float_param(w, k(axis_offset::kKvff), 0.0, 0.0, 10.0);
  s.following_error_limit = float_param(w, k(axis_offset::kFollowingErrorLimit), 1.0, 1e-6, 1e9);
  s.inpos_window = float_param(w, k(axis_offset::kInposWindow), 0.002, 0.0, 1e6);
  s.decel_distance = float_param(w, k(axis_offset::kDecelDistance), 1.0, 1e-6, 1e6);
  s.limit_polarity = w[static_cast<std::size_t>(k(axis_offset::kLimitPolarity))];
  s.scale_reversed = int_param(w, k(axis_offset::kScaleDirection)) != 1;
  s.motor_reversed = int_param(w, k(axis_offset::kMotorDirection)) == -1;
  // Axis 3 homes on its limit switches whatever its homing-signal word says.
  s.limit_homing = axis == 3 || int_param(w, k(axis_offset::kHomingSignal)) == 1;
  s.home_offset = int_param(w, k(axis_offset::kHomeOffset));
  s.home_preset = int_param(w, k(axis_offset::kHomePreset));
  s.soft_positive = int_param(w, k(axis_offset::kSoftLimitPositive));
  s.soft_negative = int_param(w, k(axis_offset::kSoftLimitNegative));
  // One global parameter shared by all axes; zero or a negative value keeps the default
  // homing_time_limit.
  const std::int32_t limit_ms = int_param(w, param::kHomingTimeLimit);
  if (limit_ms > 0) s.homing_time_limit = std::chrono::milliseconds(limit_ms);
  return s;
}

// When first is false, position_ survives a power cycle, while counts, motion and flags restart.
void Axis::power_up(SimTime t, const AxisSettings& s, const AxisMachine& m, bool first) {
  if (first) position_ = m.start;
  velocity_ = 0.0;
  scale_sign_ = m.scale_sign * (s.scale_reversed ? -1 : 1);
  scale_raw_ = static_cast<std::int64_t>(std::floor(position_ / m.resolution));
  // Makes offset + sign * raw zero. For example, raw 1500 with sign -1 gives an offset of 1500 and
  // a reading of 0.
  scale_offset_ = -scale_sign_ * scale_raw_;
  command_count_ = 0.0;
  activity_ = Activity::idle;
  motor_sign_ = s.motor_reversed ? -1 : 1;
  following_error_ = false;
  halted_ = false;
  homed = false;
  update_scale(s, m);
  // The command count was just reset, so a counter-based axis holds 0; a scale-based axis holds
  // its feedback, so the servo sees no error at power-up.
  plan_ = Profile::hold(t, counter_based() ? 0.0 : feedback(s));
  update_inputs(s, m);
}

// ---- Commands.

Profile::State Axis::start_state(SimTime t, const AxisSettings& s) const {
  // A moving axis continues from its plan, velocity included. An idle axis starts at rest from
  // where it actually stands: the command count in mm (the plan position when pulses_per_mm is 0),
  // or the feedback.
  if (activity_ != Activity::idle) return plan_.at(t);
  if (counter_based()) return {s.pulses_per_mm != 0.0 ? command_count_ / s.pulses_per_mm : plan_.at(t).position, 0.0};
  return {feedback(s), 0.0};
}

// With the drive off, every direction is blocked, 0 included; otherwise only motion towards an
// active limit input is blocked.
bool Axis::blocked(int direction) const {
  if (!drive_on()) return true;
  return (direction > 0 && (inputs_ & kPositiveInput)) || (direction < 0 && (inputs_ & kNegativeInput));
}

void Axis::follow(const AxisSettings& s, const Profile& plan, Activity activity) {
  if (activity_ == Activity::idle) motor_sign_ = s.motor_reversed ? -1 : 1;  // k9 counts from a standing start
  plan_ = plan;
  activity_ = activity;
}

bool Axis::jog(SimTime t, const AxisSettings& s, double velocity) {
  const Profile::State from = start_state(t, s);
  if (velocity == 0.0) {
    if (activity_ == Activity::jog) plan_ = Profile::brake(t, from, s.acceleration);
    return true;  // a jog start: nothing moves yet
  }
  const int direction = velocity > 0 ? 1 : -1;
  if (blocked(direction)) return false;
  // Soft limits are counts times resolution. For example, 50000 counts at 0.001 mm gives 50 mm. A
  // jog that already stands at or past the limit is refused.
  if (soft_limits(s)) {
    const double limit = (direction > 0 ? s.soft_positive : s.soft_negative) * s.resolution;
    if ((direction > 0 && from.position >= limit) || (direction < 0 && from.position <= limit)) return false;
    // A jog towards a soft limit ends there.
    follow(s, Profile::move(t, from, limit, std::fabs(velocity), s.acceleration), Activity::jog);
    return true;
  }
  follow(s, Profile::run(t, from, velocity, s.acceleration), Activity::jog);
  return true;
}

// Only a jog brakes; activity stays jog until step finds the plan done and settled.
void Axis::jog_stop(SimTime t, const AxisSettings& s) {
  if (activity_ == Activity::jog) plan_ = Profile::brake(t, plan_.at(t), s.acceleration);
}

bool Axis::may_move_to(SimTime t, const AxisSettings& s, double target) const {
  const Profile::State from = start_state(t, s);
  const int direction = target > from.position ? 1 : target < from.position ? -1 : 0;
  if (blocked(direction)) return false;
  // The target is checked against both soft limits whatever the direction, so a target outside
  // them is refused even when moving back towards the range.
  if (soft_limits(s) && (target > s.soft_positive * s.resolution || target < s.soft_negative * s.resolution))
    return false;
  return true;
}

bool Axis::move(SimTime t, const AxisSettings& s, double target, double speed) {
  if (!may_move_to(t, s, target)) return false;
  follow(s, Profile::move(t, start_state(t, s), target, speed, s.acceleration), Activity::move);
  return true;
}

bool Axis::home(SimTime t, const AxisSettings& s, double speed) {
  // A speed of 0 counts as negative, so it searches in the negative direction at speed 0.
  const int direction = speed > 0 ? 1 : -1;
  const std::uint8_t watched = direction > 0 ? kPositiveInput : kNegativeInput;
  if (!drive_on()) return false;
  // Searching a reference mark into an active limit goes nowhere; a limit
  // homing that already stands on its switch starts by creeping off it.
  const bool on_switch = (inputs_ & watched) != 0;
  if (on_switch && !s.limit_homing) return false;
  homed = false;
  homing_ = Homing{};
  homing_.limit_mode = s.limit_homing;
  homing_.direction = direction;
  homing_.speed = std::fabs(speed);
  homing_.started = t;
  const Profile::State from = start_state(t, s);
  // The creep runs away from the switch at kCreepPart of the speed; a homing speed of 20 mm/s
  // creeps at 2 mm/s.
  if (on_switch) {
    homing_.phase = Homing::creep;
    follow(s, Profile::run(t, from, -direction * homing_.speed * kCreepPart, s.acceleration), Activity::homing);
  } else {
    follow(s, Profile::run(t, from, direction * homing_.speed, s.acceleration), Activity::homing);
  }
  return true;
}

// Sets activity to brake, which ends a homing or jog; callers that must stay in homing set
// activity back afterwards.
void Axis::brake(SimTime t, const AxisSettings& s) {
  const Profile::State now = plan_.at(t);
  // To rest within half the decelerating distance k35 (the drive's lag takes
  // some of the rest), and never more gently than k4.
  const double decel =
      std::min(kMaxDeceleration, std::max(s.acceleration, now.velocity * now.velocity / s.decel_distance));
  plan_ = Profile::brake(t, now, decel);
  activity_ = Activity::brake;
}

// Both branches leave activity brake, so step reports motion complete only once the plan is done
// and settled. An immediate stop freezes the plan at its position and leaves the drive lag and
// servo to stop the motor.
void Axis::stop(SimTime t, const AxisSettings& s, bool immediate) {
  if (activity_ == Activity::idle) return;
  if (immediate) {
    plan_ = Profile::hold(t, plan_.at(t).position);
    activity_ = Activity::brake;
  } else {
    plan_ = Profile::brake(t, plan_.at(t), s.acceleration);
    activity_ = Activity::brake;
  }
}

void Axis::halt(SimTime t, const AxisSettings& s) {
  halted_ = true;
  velocity_ = 0.0;
  // activity_ goes idle before start_state runs, so the hold is taken from the feedback or command
  // count, not from the abandoned plan.
  activity_ = Activity::idle;
  plan_ = Profile::hold(t, start_state(t, s).position);
}

void Axis::release(SimTime t, const AxisSettings& s) {
  if (!halted_) return;
  halted_ = false;
  // Holding at the present position keeps the servo from pulling the axis back to where the plan
  // stood when it halted.
  plan_ = Profile::hold(t, start_state(t, s).position);
}

void Axis::clear_error(SimTime t, const AxisSettings& s) {
  if (!following_error_) return;
  following_error_ = false;
  plan_ = Profile::hold(t, start_state(t, s).position);
}

// Picks the offset so that offset + sign * raw equals counts; an axis without a scale still reads
// 0.
void Axis::set_scale(SimTime t, const AxisSettings& s, std::int64_t counts) {
  const std::int64_t before = scale_reading_;
  scale_offset_ = counts - scale_sign_ * scale_raw_;
  scale_reading_ = scale_none_ ? 0 : counts;
  // The plan moves with the scale, so the position loop does not jump.
  if (!counter_based()) plan_.shift(static_cast<double>(scale_reading_ - before) * s.resolution);
  (void)t;
}

// Moves the machine directly, clamped to the hard stops, and leaves the axis idle, holding the new
// position.
void Axis::place(SimTime t, const AxisSettings& s, const AxisMachine& m, double position) {
  position_ = std::clamp(position, m.hard_min, m.hard_max);
  velocity_ = 0.0;
  update_scale(s, m);
  update_inputs(s, m);
  activity_ = Activity::idle;
  plan_ = Profile::hold(t, start_state(t, s).position);
}

// ---- Physics.

void Axis::update_scale(const AxisSettings& s, const AxisMachine& m) {
  const int sign = m.scale_sign * (s.scale_reversed ? -1 : 1);
  // Only a fitted scale follows the position; any other kind keeps its last raw count. The clamp
  // at ±4e18 keeps the cast inside int64.
  if (m.scale == ScaleKind::fitted) {
    constexpr double kMaxCounts = 4e18;
    scale_raw_ = static_cast<std::int64_t>(std::clamp(std::floor(position_ / m.resolution), -kMaxCounts, kMaxCounts));
  }
  // The reading stays continuous: with raw 100 and offset 0, a sign change from 1 to -1 makes the
  // offset 200, and 200 - 100 still reads 100.
  if (sign != scale_sign_) {
    // A reversed k1 (or wiring) keeps the count and counts the other way from now on.
    scale_offset_ += (scale_sign_ - sign) * scale_raw_;
    scale_sign_ = sign;
  }
  scale_none_ = m.scale == ScaleKind::none;
  scale_reading_ = scale_none_ ? 0 : scale_offset_ + scale_sign_ * scale_raw_;
}

void Axis::update_inputs(const AxisSettings& s, const AxisMachine& m) {
  // A forced switch overrides the position test; a normally closed switch gives the inverse of
  // pressed.
  const auto level = [](const LimitSwitch& sw, bool by_position, const std::optional<bool>& forced) {
    if (!sw.fitted) return false;  // an open circuit
    const bool pressed = forced.value_or(by_position);
    return sw.type == SwitchType::normally_open ? pressed : !pressed;
  };
  bool positive = level(m.positive, position_ >= m.positive.trigger, forced_switch[0]);
  bool negative = level(m.negative, position_ <= m.negative.trigger, forced_switch[1]);
  if (m.switches_swapped) std::swap(positive, negative);
  // k34 bit set: the input is active while its circuit is open.
  const bool positive_active = positive != ((s.limit_polarity & protocol::limit_polarity::kPositive) != 0);
  const bool negative_active = negative != ((s.limit_polarity & protocol::limit_polarity::kNegative) != 0);
  inputs_ = static_cast<std::uint8_t>((positive_active ? kPositiveInput : 0) | (negative_active ? kNegativeInput : 0));
}

void Axis::refresh(const AxisSettings& s, const AxisMachine& m) {
  update_scale(s, m);
  // A moving axis sees input changes in its next step, as edges.
  if (activity_ == Activity::idle) update_inputs(s, m);
}

// A servo axis with its drive on is settled within its in-position window, or kSettleLimit after
// its plan ended; any other axis only once velocity is exactly zero.
bool Axis::settled(SimTime t, const AxisSettings& s) const {
  if (servo_active(s) && drive_on())
    return std::fabs(following_error(t, s)) <= s.inpos_window || t - plan_.end() >= kSettleLimit;
  return velocity_ == 0.0;
}

// Stricter than settled: idle, at rest, plan finished, and a servo error below one count.
bool Axis::quiet(SimTime t, const AxisSettings& s) const {
  if (activity_ != Activity::idle || velocity_ != 0.0 || !plan_.done(t)) return false;
  if (!servo_active(s) || !drive_on()) return true;
  return std::fabs(following_error(t, s)) < s.resolution;
}

// Scale counts per second in the scale's own sign; 0 when no scale is fitted.
double Axis::scale_rate(const AxisMachine& m) const {
  if (m.scale != ScaleKind::fitted) return 0.0;
  return scale_sign_ * velocity_ / m.resolution;
}

AxisEvent Axis::step(SimTime t, SimTime dt_ns, const AxisSettings& s, const AxisMachine& m) {
  const double dt = seconds(dt_ns);
  const SimTime t1 = t + dt_ns;
  const Profile::State a = plan_.at(t);
  const Profile::State b = plan_.at(t1);
  // The average plan speed over this step, taken from the plan positions at both ends.
  const double plan_speed = (b.position - a.position) / dt;

  // The speed the controller asks of the motor, in its millimetres.
  double command = 0.0;
  if (drive_on()) {
    if (servo_active(s)) {
      double error = a.position - feedback(s);
      if (plan_speed == 0.0 && std::fabs(error) < s.resolution) error = 0.0;  // within a count at rest
      // Example: kvff 1, plan speed 20 mm/s, kp 50 and an error of 0.01 mm command 20.5 mm/s.
      command = s.kvff * plan_speed + s.kp * error;
    } else {
      command = plan_speed;
    }
  }
  const double rate = command * s.pulses_per_mm;  // pulses per second, with the commanded sign
  // command_count_ integrates the commanded pulses whether or not the machine can follow them.
  command_count_ += rate * dt;

  // The machine: pulses through the motor wiring and the drive's lag.
  const double target = rate / m.pulses_per_mm * m.motor_sign * motor_sign_;
  const double from = position_;
  if (m.drive_lag > 0.0) {
    // The closed-form solution of a first-order lag, which stays exact for any dt. With a lag of
    // 0.01 s and dt = 0.01 s, k is about 0.37, so velocity covers about 63% of the way to target.
    const double k = std::exp(-dt / m.drive_lag);
    position_ += target * dt + (velocity_ - target) * m.drive_lag * (1.0 - k);
    velocity_ = target + (velocity_ - target) * k;
  } else {
    position_ += target * dt;
    velocity_ = target;
  }
  // Snaps the lag's residual speed to exactly zero, which settled() and quiet() need when there is
  // no servo.
  if (target == 0.0 && std::fabs(velocity_) < kStillSpeed) velocity_ = 0.0;
  // At a hard stop the axis only keeps velocity that leads away from it.
  if (position_ <= m.hard_min) {
    position_ = m.hard_min;
    velocity_ = std::max(velocity_, 0.0);
  } else if (position_ >= m.hard_max) {
    position_ = m.hard_max;
    velocity_ = std::min(velocity_, 0.0);
  }
  update_scale(s, m);

  // The error is judged against the plan's end-of-step position. The axis then holds there, idle,
  // and the inputs are refreshed before the early return so status stays current.
  if (servo_active(s) && drive_on() && std::fabs(b.position - feedback(s)) > s.following_error_limit) {
    following_error_ = true;
    velocity_ = 0.0;
    activity_ = Activity::idle;
    plan_ = Profile::hold(t1, b.position);
    update_inputs(s, m);
    return AxisEvent::following_error;
  }

  const std::uint8_t before = inputs_;
  update_inputs(s, m);
  // Only newly active inputs count, so an input that was already active when the motion started
  // does not stop it.
  const auto rising = static_cast<std::uint8_t>(inputs_ & ~before);
  const auto falling = static_cast<std::uint8_t>(before & ~inputs_);

  AxisEvent event = AxisEvent::none;
  switch (activity_) {
    case Activity::jog:
    case Activity::move:
    case Activity::test:
      if (rising != 0) {
        // A jog stops silently at a limit, while moves and tests also report limit_hit.
        if (activity_ != Activity::jog) event = AxisEvent::limit_hit;
        brake(t1, s);
      }
      break;
    case Activity::homing:
      // Homing returns its own event and skips the idle check below; its phases set idle
      // themselves.
      return homing_step(t1, s, m, from, rising, falling);
    case Activity::idle:
    case Activity::brake:
      break;
  }
  // Going idle here is what sets kMotionComplete in status().
  if (activity_ != Activity::idle && plan_.done(t1) && settled(t1, s)) activity_ = Activity::idle;
  return event;
}

AxisEvent Axis::homing_step(SimTime t, const AxisSettings& s, const AxisMachine& m, double from, std::uint8_t rising,
                            std::uint8_t falling) {
  Homing& h = homing_;
  // The time limit does not apply in the finish and to_home phases. A timeout brakes, which ends
  // the homing.
  if (h.phase != Homing::finish && h.phase != Homing::to_home && t - h.started > s.homing_time_limit) {
    brake(t, s);
    return AxisEvent::homing_time_out;
  }
  return h.limit_mode ? switch_homing_step(t, s, rising, falling) : mark_homing_step(t, s, m, from, rising);
}

AxisEvent Axis::mark_homing_step(SimTime t, const AxisSettings& s, const AxisMachine& m, double from,
                                 std::uint8_t rising) {
  Homing& h = homing_;
  // Evaluated before any phase change, against the plan in force at t.
  const bool done = plan_.done(t) && settled(t, s);
  if (rising != 0) {
    brake(t, s);
    return AxisEvent::homing_limit;
  }
  if (h.phase == Homing::search) {
    // A product of signed distances at or below zero means the mark lies between the old and new
    // position. The test from != position_ keeps a standstill on the mark from counting.
    const bool crossed = m.reference_mark && m.scale == ScaleKind::fitted && from != position_ &&
                         (from - *m.reference_mark) * (position_ - *m.reference_mark) <= 0.0;
    if (crossed) {
      // The scale's index: latch the count at the mark, then go to the home position.
      const auto mark = static_cast<std::int64_t>(std::floor(*m.reference_mark / m.resolution));
      h.latched_scale = scale_offset_ + scale_sign_ * mark;
      const double home_counts = static_cast<double>(h.latched_scale) + s.home_offset;
      const Profile::State now = plan_.at(t);
      const double target = servo_active(s)
                                ? home_counts * s.resolution
                                : now.position + (home_counts - static_cast<double>(scale_reading_)) * s.resolution;
      plan_ = Profile::move(t, now, target, h.speed, s.acceleration);
      h.phase = Homing::to_home;
    }
  } else if (h.phase == Homing::to_home && done) {
    set_scale(t, s, s.home_preset);
    homed = true;
    activity_ = Activity::idle;
  }
  return AxisEvent::none;
}

AxisEvent Axis::switch_homing_step(SimTime t, const AxisSettings& s, std::uint8_t rising, std::uint8_t falling) {
  Homing& h = homing_;
  const std::uint8_t watched = h.direction > 0 ? kPositiveInput : kNegativeInput;
  const bool done = plan_.done(t) && settled(t, s);
  switch (h.phase) {
    case Homing::search:
      // Braking sets activity to brake, so homing is restored to keep this phase machine running.
      if (rising & watched) {
        brake(t, s);
        activity_ = Activity::homing;
        h.phase = Homing::on_switch;
      } else if (rising != 0) {
        brake(t, s);
        return AxisEvent::homing_limit;
      }
      break;
    case Homing::on_switch:
      // Waits only for the braking plan to finish, not for the axis to settle, before creeping
      // back.
      if (plan_.done(t)) {
        plan_ = Profile::run(t, plan_.at(t), -h.direction * h.speed * kCreepPart, s.acceleration);
        h.phase = Homing::creep;
      }
      break;
    case Homing::creep:
      if (falling & watched) {
        // Home is where the switch lets go.
        h.latched_scale = scale_reading_;
        h.latched_counter = command_count_;
        brake(t, s);
        activity_ = Activity::homing;
        h.phase = Homing::finish;
      } else if (rising != 0) {
        brake(t, s);
        return AxisEvent::homing_limit;
      }
      break;
    case Homing::finish:
      if (done) {
        // A counter-based axis counts 0 at the release point. A scale axis reads the preset plus
        // the counts travelled since the latch: latched 1000, now 1030 and preset 0 give 30.
        if (counter_based())
          command_count_ -= h.latched_counter;
        else
          set_scale(t, s, s.home_preset + (scale_reading_ - h.latched_scale));
        homed = true;
        activity_ = Activity::idle;
      }
      break;
    case Homing::to_home:
      break;
  }
  return AxisEvent::none;
}

std::uint16_t Axis::status() const {
  // scripted_bits are ORed in unchanged, so the simulated state can only add bits to them.
  std::uint16_t bits = scripted_bits;
  if (inputs_ & kPositiveInput) bits |= axis_status::kPositiveLimit;
  if (inputs_ & kNegativeInput) bits |= axis_status::kNegativeLimit;
  if (activity_ == Activity::idle) bits |= axis_status::kMotionComplete;
  if (homed) bits |= axis_status::kHomed;
  if (following_error_) bits |= axis_status::kFollowingError;
  return bits;
}

}  // namespace movaris::sim
