/*
 * Searches every descendant of root recursively for a widget whose "controlId" property equals id,
 * returning the first in findChildren order, or null when root is null or nothing matches.
 */
#include "tunewright/ui/control_id.h"

#include <QVariant>

namespace tunewright {

QWidget* find_control(const QWidget* root, int id) {
  if (root == nullptr) return nullptr;
  const auto widgets = root->findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    const QVariant value = widget->property("controlId");
    if (value.isValid() && value.toInt() == id) return widget;
  }
  return nullptr;
}

}  // namespace tunewright
