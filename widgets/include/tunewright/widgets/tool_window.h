// A tool window of the program (the guide sheet, the demo window, the
// joystick-box window): a window with a caption, minimise and close buttons,
// owned by the main window (its parent) and deleted when it is closed. While
// it is open theApp's registry holds one pointer to it, and the button that
// opens it brings that window forward instead of making a second
// (open_or_raise). It opens whole on the screen its owner is on
// (place_on_owner_screen). User-interface thread only.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <unordered_map>
#include <utility>

class QKeyEvent;

namespace tunewright {

// What Enter and Escape do to a tool window.
enum class DialogKeys {
  keep_open,  // nothing: the window ends only by its close box or its own code
  standard,   // a dialog's: Escape closes the window (the guide sheet)
};

class ToolWindow : public QDialog {
  Q_OBJECT
 protected:
  explicit ToolWindow(QWidget* parent, DialogKeys keys = DialogKeys::keep_open);

  void keyPressEvent(QKeyEvent* event) override;
  // The first show places the window.
  void setVisible(bool visible) override;

  // Once the controls exist (after setupUi): finds the numbered ones.
  void index_controls();
  // The control of a template number, or null.
  QWidget* control_widget(int id) const;
  template <class T>
  T* ctl(int id) const {
    return qobject_cast<T*>(control_widget(id));
  }

 private:
  DialogKeys keys_;
  bool placed_ = false;
  std::unordered_map<int, QWidget*> controls_;
};

// Room for what a window manager puts around a window that it has not
// decorated yet: a title bar and a border. Qt learns a window's real frame
// only once it is on the screen.
inline constexpr int kReservedTitleBar = 32;
inline constexpr int kReservedBorder = 2;

// Where the frame of a window of client size opens: centred over the owner's
// frame, then moved inside available so that the whole frame (the window
// grown by frame) shows; a frame larger than available opens at its top-left
// corner, never above or left of it. Returns the frame's top-left corner.
QPoint opening_position(QSize size, QMargins frame, QRect owner_frame, QRect available);

// The frame margins to allow for around a new window: the owner's own, as the
// window manager drew them, but at least the reserved title bar and border.
QMargins frame_allowance(const QWidget* owner);

// Sizes a top-level window that was not shown yet and moves it where it opens
// whole on the screen of its owner (the window of its parent; without one, its
// own screen). Called before the first show, while the position still names
// the frame's corner: the window manager then puts the frame there.
void place_on_owner_screen(QWidget& window);

// An open window restored, raised and activated.
void bring_forward(QWidget& window);

// Opens a tool window or brings the open one forward. registered is its
// pointer in theApp's registry; make builds, shows and registers a new window
// and returns it. Returns the window that is open afterwards.
template <class Window, class Make>
Window* open_or_raise(const QPointer<QWidget>& registered, Make&& make) {
  if (auto* open = qobject_cast<Window*>(registered.data())) {
    bring_forward(*open);
    return open;
  }
  return std::forward<Make>(make)();
}

}  // namespace tunewright
