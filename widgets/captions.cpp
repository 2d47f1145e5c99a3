#include "page_controls.h"

#include "tunewright/text_lookup.h"
#include "tunewright/ui/control_id.h"
#include "tunewright/ui/display_text.h"

namespace tunewright {

void set_control_text(const QWidget* page, int id, const QString& text) { set_caption(find_control(page, id), text); }

void set_control_texts(const QWidget* page, std::string_view section,
                       std::initializer_list<std::pair<const char*, int>> texts) {
  for (const auto& [key, id] : texts) set_control_text(page, id, to_display(lookup_text(section, key)));
}

void set_controls_visible(const QWidget* page, std::initializer_list<int> ids, bool visible) {
  for (const int id : ids)
    if (QWidget* control = find_control(page, id)) control->setVisible(visible);
}

}  // namespace tunewright
