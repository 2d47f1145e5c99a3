// The program's Beeper: the desktop's bell (QApplication::beep), which
// ignores pitch and length; nothing sounds on a headless machine.
#pragma once

#include "tunewright/beeper.h"

namespace tunewright {

Beeper& desktop_beeper();

}  // namespace tunewright
