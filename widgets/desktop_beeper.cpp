#include "tunewright/widgets/desktop_beeper.h"

#include <QApplication>
#include <QThread>

namespace tunewright {

namespace {

class DesktopBeeper final : public Beeper {
 public:
  void beep(int, std::chrono::milliseconds) override {
    // A poll that waits off the window's thread beeps from there: the
    // desktop is asked from the user-interface thread.
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    if (QThread::currentThread() == application->thread()) {
      QApplication::beep();
      return;
    }
    QMetaObject::invokeMethod(
        application, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
};

}  // namespace

Beeper& desktop_beeper() {
  static DesktopBeeper beeper;
  return beeper;
}

}  // namespace tunewright
