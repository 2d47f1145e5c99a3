// Every control of a window keeps its dialog-template number as the dynamic
// property "controlId"; tests and the windows find controls by it.
#pragma once

#include <QString>
#include <QWidget>
#include <unordered_map>

namespace tunewright {

// The first descendant of root whose controlId is id, or null.
QWidget* find_control(const QWidget* root, int id);

// Every descendant of root that carries a controlId, by number: what a
// window looks its controls up in.
std::unordered_map<int, QWidget*> numbered_controls(const QWidget* root);

template <class T>
T* control(const QWidget* root, int id) {
  return qobject_cast<T*>(find_control(root, id));
}

// The caption of a group box, button or label (nothing for other controls
// or null).
void set_caption(QWidget* control, const QString& text);

}  // namespace tunewright
