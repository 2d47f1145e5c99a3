// The one rule of the program's long jobs (the ramp test, the burn-in, the
// demo's homing and moves, the joystick calibration, and the auto-diagnosis
// through its own watch): every wait for the controller ends
//   - when the awaited state comes (the job decides that itself),
//   - when the controller says why it cannot come: an axis of the job stopped
//     with a following error, an error code the controller flags, a limit
//     switch in the direction an axis travels,
//   - when an axis has had its time: twice its travel over its speed, plus a
//     margin (job_bound), the travel being the move's own or the machine's
//     (machine_travel, never opened soft limits),
//   - or when a read fails, the link to the controller above all.
// Whatever ended it, the job stops every axis (stop_every_axis), tells the
// reason in the user's language (job_end_text, section "Job end" of
// Language.ini) and ends through its normal stop path.
//
// A JobWatch decides which of these a look at the controller shows. It reads
// nothing itself: a job knows which reads its wait already makes and hands
// their results in, so a healthy wait costs no frame more. No window, no
// thread of its own; one watch per job, used on one thread at a time.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tunewright/controller.h"

namespace tunewright {

enum class JobEndReason {
  link_failed,       // a read failed and nothing reaches the controller any more
  read_failed,       // a read the job needs failed, the controller still there
  following_error,   // an axis of the job stopped with a following error
  controller_error,  // the controller flags an error code
  unexpected_limit,  // a limit switch in the direction an axis of the job travels
  no_progress,       // an axis did not arrive within its bound
};

struct JobEnd {
  JobEndReason reason = JobEndReason::link_failed;
  int axis = -1;                       // following error, limit, no progress
  int code = 0;                        // the error code, or the failed read's result
  std::string call;                    // the failed read ("movaris_get_scale")
  std::chrono::milliseconds bound{0};  // no progress: the time the axis had

  bool operator==(const JobEnd&) const = default;
};

// What an axis may take beyond twice its travel over its speed: acceleration,
// settling, the controller's own pauses.
inline constexpr std::chrono::milliseconds kJobBoundMargin{5000};
// The time for travel (mm, either sign) at speed (mm/s): twice travel over
// speed plus the margin; the margin alone for a speed that is no positive
// number, a day at most.
std::chrono::milliseconds job_bound(double travel, double speed);

// The travel of a machine whose soft limits tell nothing (opened for a
// search, or never set): generous for the machines this program serves.
inline constexpr double kUnknownMachineTravel = 2000.0;
// Soft limits further apart than this (mm) are open, not a machine's travel.
inline constexpr double kLargestMachineTravel = 10000.0;
// An axis's travel in mm between its soft limits as the library holds them
// (no frame), or kUnknownMachineTravel.
double machine_travel(Controller& controller, int axis);

// Which limit switch an axis may meet: the one it travels towards is
// unexpected; either may be part of a homing.
inline constexpr int kTravelEither = 0;
// +1 towards the positive end, -1 towards the negative one, kTravelEither
// when from and to are equal or not numbers.
int travel_direction(double from, double to);

class JobWatch {
 public:
  // Watches axis from now on (replacing an earlier watch of it): its travel
  // direction, its bound, and the error code the controller already flagged
  // when the job began (that one does not end the job; another one does).
  void watch(int axis, int direction, std::chrono::milliseconds bound, std::chrono::milliseconds now,
             std::optional<int> standing_error = std::nullopt);
  // The axis arrived (or the job let it go).
  void release(int axis);
  void release_all();
  // Releases the watched axes whose status reports motion complete.
  void release_complete(const std::array<int, 4>& axis_status);

  bool watching(int axis) const;
  bool any() const;

  // One look at the controller: the status words of the four axes, and the
  // error code when the controller flags one. Nothing while the wait goes
  // on, else why it ends, in this order: following error, limit, error code,
  // an axis past its bound.
  std::optional<JobEnd> check(const std::array<int, 4>& axis_status, std::optional<int> error_code,
                              std::chrono::milliseconds now) const;

 private:
  struct Entry {
    bool on = false;
    int direction = kTravelEither;
    std::chrono::milliseconds bound{0};
    std::chrono::milliseconds deadline{0};
    std::optional<int> standing_error;
  };
  std::array<Entry, 4> axes_{};
};

// The end of a job whose read call returned result: link_failed when the
// link is gone (link_lost), else read_failed. Costs no frame.
JobEnd failed_read(Controller& controller, int result, std::string_view call);

// One sentence in the user's language: what ended the job, that every axis
// was stopped, and the details (axis, error code and text, failed read).
std::string job_end_text(const JobEnd& end);

// A decelerating stop of X, Y, Z and U, then the jog stop; results are not
// examined (on a lost link they fail at once).
void stop_every_axis(Controller& controller);

}  // namespace tunewright
