// The loops a window runs while a step of its code waits on the stack: a
// message box or file dialog, a wait dialog, a wait for the controller off
// the window's thread. Each is counted for as long as it runs, program-wide,
// so that nothing deletes a window whose step is still waiting under it: the
// main window's close goes on only once every loop has returned.
//
// wait_off_thread runs a call that may wait for the controller on a thread of
// its own while the window's thread goes on with its events (repaints,
// timers, posted calls); clicks and keys are held until the call has
// returned, so no handler of the window starts under the waiting step.
// Called on any other thread it simply runs the call.
//
//   const int result = wait_off_thread([&] { return controller.go_home(axis, speed); });
//
// User-interface thread only, but for the calls handed to wait_off_thread.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace tunewright {

class ModalLoops : public QObject {
  Q_OBJECT
 public:
  // How many loops run now.
  int running() const { return running_; }

 signals:
  // The last loop running has returned (posted: the step that ran it has
  // returned too by the time this arrives, unless another loop began).
  void all_returned();

 private:
  friend class ModalLoop;
  int running_ = 0;
};

// The program's one instance.
ModalLoops& modal_loops();

// Counts one loop for its lifetime.
class ModalLoop {
 public:
  ModalLoop();
  ~ModalLoop();
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
};

// Runs work on a thread of its own and returns once it has ended; on the
// user-interface thread its events run meanwhile in a counted loop.
void run_off_thread(const std::function<void()>& work);

template <class Work>
auto wait_off_thread(Work&& work) -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<Result>) {
    run_off_thread(work);
  } else {
    std::optional<Result> result;
    run_off_thread([&] { result.emplace(work()); });
    return std::move(*result);
  }
}

}  // namespace tunewright
