// A tool window of the program (the guide sheet, the demo window, the
// joystick-box window): a window of its own with a caption, minimise and
// close buttons, deleted when it is closed. While it is open theApp's registry
// holds one pointer to it, and the button that opens it brings that window
// forward instead of making a second (open_or_raise). User-interface thread
// only.
#pragma once

#include <QDialog>
#include <QPointer>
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
  std::unordered_map<int, QWidget*> controls_;
};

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
