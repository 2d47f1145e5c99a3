/*
 * Finds widgets by their integer "controlId" dynamic property among all descendants of a root, and
 * writes a caption into whichever kind of captioned widget a control turns out to be.
 */
#include "tunewright/widgets/control_id.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QVariant>

namespace tunewright {

// A null root gives null. Otherwise the first match in findChildren order wins.
QWidget* find_control(const QWidget* root, int id) {
  if (root == nullptr) return nullptr;
  const auto widgets = root->findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    const QVariant value = widget->property("controlId");
    if (value.isValid() && value.toInt() == id) return widget;
  }
  return nullptr;
}

std::unordered_map<int, QWidget*> numbered_controls(const QWidget* root) {
  std::unordered_map<int, QWidget*> controls;
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    bool numbered = false;
    // A widget whose property is absent or not numeric is left out of the map.
    const int id = widget->property("controlId").toInt(&numbered);
    // When two widgets share an id, emplace keeps the first one found.
    if (numbered) controls.emplace(id, widget);
  }
  return controls;
}

// A widget that is not a group box, button or label keeps its text unchanged.
void set_caption(QWidget* control, const QString& text) {
  if (auto* group = qobject_cast<QGroupBox*>(control))
    group->setTitle(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(text);
}

}  // namespace tunewright
