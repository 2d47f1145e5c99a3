// Texts and visibility of a page's controls by their template numbers.
#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>
#include <utility>

class QWidget;

namespace tunewright {

// The caption of a label, button or group box.
void set_control_text(const QWidget* page, int id, const QString& text);
// Each (key, control) of a Language.ini section.
void set_control_texts(const QWidget* page, std::string_view section,
                       std::initializer_list<std::pair<const char*, int>> texts);
void set_controls_visible(const QWidget* page, std::initializer_list<int> ids, bool visible);

}  // namespace tunewright
