#include "tunewright/widgets/modal_loops.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <thread>

namespace tunewright {

ModalLoops& modal_loops() {
  static ModalLoops loops;
  // all_returned is posted to the instance's thread: it lives on the
  // windows' thread whichever thread asked for it first, or a first call
  // from a thread that then ends would leave every later close waiting.
  [[maybe_unused]] static const bool on_windows_thread = [] {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) loops.moveToThread(application->thread());
    return true;
  }();
  return loops;
}

ModalLoop::ModalLoop() { ++modal_loops().running_; }

ModalLoop::~ModalLoop() {
  ModalLoops& loops = modal_loops();
  if (--loops.running_ != 0) return;
  // Posted: whoever acts on it must not run inside the step that is still
  // returning from this loop.
  QMetaObject::invokeMethod(
      &loops,
      [&loops] {
        if (loops.running_ == 0) emit loops.all_returned();
      },
      Qt::QueuedConnection);
}

void run_off_thread(const std::function<void()>& work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || QThread::currentThread() != application->thread()) {
    work();
    return;
  }
  const ModalLoop counted;
  QEventLoop loop;
  std::jthread worker([&] {
    work();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tunewright
