// A window's periodic poll run off the user-interface thread.
//
// The window's timer stays where it is; each tick hands run() the reads to
// make. They run on a worker while the window goes on answering, and what
// they return is called back on the window's thread (posted, queued), where
// it may touch the window. One poll is out at a time: a tick that comes while
// one is out is skipped (run() returns false), so a controller that is slow
// to answer delays the poll instead of piling it up.
//
//   poll_.run([inputs] {                       // user-interface thread
//     Reading reading = read_controller(inputs);  // worker: no window here
//     return [this, reading] { show(reading); };   // back on the window's thread
//   });
//
// Owned by the window. drop() and the destructor wait for a poll that is out
// to end and throw its result away, so nothing arrives at a window that has
// gone.
#pragma once

#include <QObject>
#include <functional>

#include "tunewright/worker.h"

namespace tunewright {

class PollWorker {
 public:
  // What a poll hands back to the window's thread.
  using Apply = std::function<void()>;

  PollWorker() = default;
  PollWorker(const PollWorker&) = delete;
  PollWorker& operator=(const PollWorker&) = delete;
  ~PollWorker() { drop(); }

  // On the window's thread. False (nothing started) while a poll is out.
  bool run(std::function<Apply()> reads);
  // A poll is out: started and its result not applied yet.
  bool busy() const { return busy_; }
  // Waits for a poll that is out and forgets its result.
  void drop();

 private:
  // Receives the results; its posted calls go with it.
  QObject context_;
  bool busy_ = false;
  unsigned generation_ = 0;
  // Last: joined before the rest goes.
  Worker worker_;
};

}  // namespace tunewright
