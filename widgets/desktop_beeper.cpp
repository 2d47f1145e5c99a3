#include "tunewright/widgets/desktop_beeper.h"

#include <QApplication>

namespace tunewright {

namespace {

class DesktopBeeper final : public Beeper {
 public:
  void beep(int, std::chrono::milliseconds) override { QApplication::beep(); }
};

}  // namespace

Beeper& desktop_beeper() {
  static DesktopBeeper beeper;
  return beeper;
}

}  // namespace tunewright
