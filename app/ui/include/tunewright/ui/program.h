// The program as a whole: what main runs.
#pragma once

class QTranslator;

namespace tunewright {

// Qt's own translations (standard buttons, file dialogs, edit menus) for the
// language that Language.ini names under "Qt language", installed in the
// application, which owns them; null when none is named or Qt has none.
QTranslator* install_qt_translations();

// Single-instance check, "data.txt", settings, the main window run modally;
// returns the exit code.
int run_tunewright(int argc, char** argv);

}  // namespace tunewright
