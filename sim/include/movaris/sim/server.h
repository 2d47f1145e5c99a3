// movaris-sim: a simulated Movaris controller speaking the controller's side
// of the 64-byte frame protocol over UDP on 127.0.0.1.
//
// Ownership: a Server owns its clock, its Model (the controller state), the
// journal and the fault table, and one thread that receives frames, lets the
// model handle them and sends the replies from the bound socket. Tests call
// with_model / journal / inject from any thread; each takes the lock of what
// it touches. Destroying the Server stops and joins its thread.
//
// In virtual time every frame received costs the controller frame_cost of
// its clock, so a status poll that waits for motion always comes to an end;
// the clock is thread-safe, so a test's own waits may advance it meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "movaris/sim/clock.h"
#include "movaris/sim/fault.h"
#include "movaris/sim/journal.h"
#include "movaris/sim/machine.h"
#include "movaris/sim/model.h"

namespace movaris::sim {

struct ServerOptions {
  std::uint16_t port = 0;  // 0: an ephemeral port, see Server::port()
  double time_scale = 1.0;
  std::string config_path;   // settings file with the FAE password and access code
  std::string journal_path;  // one line per received frame, when set
  std::uint64_t seed = 1;    // for faults that fire with a probability
  // Silence after CMD_RESTART, in controller time.
  std::chrono::milliseconds boot_time{1000};
  // Start with the clock standing still (advance it with clock().advance).
  bool virtual_time = false;
  // Controller time each received frame costs while the clock is virtual.
  std::chrono::nanoseconds frame_cost = std::chrono::milliseconds(1);
  // The machine behind the controller (checked: std::invalid_argument).
  Machine machine = default_machine();
  // Factory value of the administrator password (area-1 P16).
  std::uint32_t admin_password = 123456;
  // Run first on each thread that serves frames (one per power-on); tests
  // raise its priority so a loaded machine does not starve the replies.
  std::function<void()> on_thread_start;
};

class Server {
 public:
  // Binds 127.0.0.1 and starts serving. Throws std::system_error when the
  // port cannot be bound, std::runtime_error for a bad settings file.
  explicit Server(ServerOptions options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const;

  // Runs fn(Model&) with the model locked and its machine advanced to the
  // present; the server handles no frame meanwhile.
  template <class F>
  decltype(auto) with_model(F&& fn) {
    std::lock_guard lock(model_mutex_);
    model_->advance();
    return std::forward<F>(fn)(*model_);
  }

  SimClock& clock() { return *clock_; }

  std::vector<JournalEntry> journal() const;
  void clear_journal();
  // Frames received so far (journal entries, including cleared ones).
  std::size_t frames_received() const;

  void inject(const Fault& fault);
  void clear_faults();

  // The controller taken away and brought back (thread-safe; not from a
  // model callback). power_off closes the port: the thread ends, replies
  // still held back are lost, and a request finds a closed port. power_on
  // binds the same port again with the controller as after a power cycle
  // (Model::power_cycle: parameters from flash, the boot silence first);
  // the model, clock, journal and faults are the same objects throughout.
  void power_off();
  void power_on();
  bool powered() const;
  // A cut link (a pulled cable): while set, requests reach no one. Nothing is
  // executed, answered or journaled, and no late reply goes out; they are
  // only counted.
  void cut_link(bool cut);
  bool link_cut() const;
  std::size_t frames_lost() const;

 private:
  class Worker;
  friend class Worker;

  std::unique_ptr<SimClock> clock_;
  std::chrono::nanoseconds frame_cost_;
  std::mutex model_mutex_;
  std::unique_ptr<Model> model_;
  mutable std::mutex power_mutex_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace movaris::sim
