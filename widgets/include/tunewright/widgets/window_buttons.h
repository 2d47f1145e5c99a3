// The buttons of a window's caption. Call on the user-interface thread before
// the window is first shown.
#pragma once

#include <Qt>

class QWidget;

namespace tunewright {

// Asks the window manager for a caption without close, minimise or maximise
// buttons. Qt's window flags cannot say this on X11: without any button hint
// it leaves every window function to the window manager, which then draws
// the buttons of a dialog that ignores them. Here the window's Motif hints
// allow moving only. On other platforms the window flags alone decide.
void hide_window_buttons(QWidget& window);

// A window whose caption has the system menu, minimise and close buttons and
// no maximise button: the main window (kind Qt::Window) and the tool windows.
// A tool window is of kind Qt::Dialog with the main window as its parent: only
// such a window is owned by its parent on X (WM_TRANSIENT_FOR), so the window
// manager keeps it above the main window and places it as the program asks.
void show_caption_buttons(QWidget& window, Qt::WindowType kind = Qt::Window);

}  // namespace tunewright
