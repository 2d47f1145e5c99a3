// The main window's conversation with the controller, without the window:
// the start-up (connection, controller report, stops and lights off, the
// emergency-stop check), the reads of the 100 ms poll (last error, raw
// joystick), the reconnection after an outage and the close sequence. The
// window only shows what it returns.
//
// Ownership and threads: the main window owns one session. The start-up and
// the close run on the user-interface thread; poll and reconnect run on the
// window's poll worker, one call at a time. It reaches the controller only
// through its Controller port and waits only through its Clock; the library
// serialises its calls against the maintenance workers.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tunewright/clock.h"
#include "tunewright/controller.h"
#include "tunewright/controller_report.h"
#include "tunewright/error_poll.h"
#include "tunewright/login.h"

namespace tunewright {

enum class ConnectResult {
  connected,
  no_link,        // the controller could not be reached at all: "Can not connect"
  power_failure,  // the controller reports a power failure: "Power failt"
  other_error,    // anything else: "Other Error" and the result
};

// What movaris_initial's result means. reachable answers whether the
// controller can be reached now; it is asked only for the exchange failure
// (1), which a missing controller and a controller that refused the first
// read both give.
ConnectResult classify_initial_result(int result, const std::function<bool()>& reachable);

struct StartUpOutcome {
  ConnectResult result = ConnectResult::no_link;
  int initial_result = 0;            // of movaris_initial
  std::string status;                // the status text (line breaks "\r\n")
  std::int32_t controller_kind = 0;  // P1918; read only when connected
  ReportReadings readings;           // connected: what the report was built from
  ControllerReport report;           // connected

  bool connected() const { return result == ConnectResult::connected; }
};

// One tick of the poll.
struct PollReading {
  int result = 0;          // of the last-error read
  int code = 0;            // the last error; 0 when the read failed
  bool link_lost = false;  // the controller is gone: nothing further was read
  // Read when the error rules wanted it: X, Y, Z as unsigned 16-bit values.
  std::optional<std::array<int, 3>> joystick;
};

class ControllerSession {
 public:
  ControllerSession(Controller& controller, Clock& clock) : controller_(controller), clock_(clock) {}

  // Connects; when connected reads P1918 and the controller report over the
  // earlier readings (a failed read keeps what they hold).
  StartUpOutcome start(const ReportReadings& earlier);
  // After the report is shown: a decelerating stop of every axis and every
  // light off. True when the emergency stop is active.
  bool stop_axes_and_lights();

  // One tick of the poll: the last error and, when the rules (a copy of the
  // window's, which applies the code to its own) go on to it, the joystick.
  // A failed read that leaves the library without a link ends the tick.
  PollReading poll(ErrorPoll rules);
  // After an outage: the link set up again (reinitialise) and, when the
  // controller answers, the report read again, as start does. The FAE login
  // (password and access code) is renewed when one is given, for a controller
  // that forgot it in a power cycle.
  StartUpOutcome reconnect(const ReportReadings& earlier,
                           std::optional<std::pair<std::int32_t, AccessCode>> fae_login = std::nullopt);

  // The poll's last-error read: the code, 0 when the read failed.
  int last_error();
  // The poll's raw joystick read: X, Y, Z as unsigned 16-bit values. A failed
  // read decodes the previous reply again.
  std::array<int, 3> read_joystick();

  // Locks the controller again (the all-zero access code), closes the
  // library, then waits pause. Results are not examined.
  void close(std::chrono::milliseconds pause);

 private:
  StartUpOutcome report(StartUpOutcome outcome, const ReportReadings& earlier);

  Controller& controller_;
  Clock& clock_;
  std::array<std::uint8_t, 64> joystick_reply_{};
};

}  // namespace tunewright
