// The buttons of a window's caption. Call on the user-interface thread before
// the window is first shown.
#pragma once

class QWidget;

namespace tunewright {

// Asks the window manager for a caption without close, minimise or maximise
// buttons. Qt's window flags cannot say this on X11: without any button hint
// it leaves every window function to the window manager, which then draws
// the buttons of a dialog that ignores them. Here the window's Motif hints
// allow moving only. On other platforms the window flags alone decide.
void hide_window_buttons(QWidget& window);

// A window of its own whose caption has the system menu, minimise and close
// buttons and no maximise button: the main window and the tool windows.
void show_caption_buttons(QWidget& window);

}  // namespace tunewright
