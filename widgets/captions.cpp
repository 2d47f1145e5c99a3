/*
 * Sets the captions of a window's numbered controls from looked-up text, and shows or hides
 * controls by number. The id-to-widget map is built once per call and is then shared by all rows.
 */
#include "tunewright/widgets/captions.h"

#include <string>

#include "tunewright/text_lookup.h"
#include "tunewright/widgets/control_id.h"
#include "tunewright/widgets/display_text.h"

namespace tunewright {

void set_captions(const QWidget* window, std::string_view section, std::span<const CaptionRow> rows) {
  const auto controls = numbered_controls(window);
  for (const CaptionRow& row : rows) {
    const std::string text = lookup_text(section, row.key);
    // Each id gets the row's text. A row with axis letters prefixes the letter at the same
    // position: ids {11,12,13} with letters "XY" give "X text", "Y text" and plain "text".
    for (std::size_t i = 0; i < row.ids.size(); ++i) {
      const auto control = controls.find(row.ids[i]);
      // An id with no control in this window is skipped without complaint.
      if (control == controls.end()) continue;
      const std::string prefix = i < row.axis_letters.size() ? std::string(1, row.axis_letters[i]) + " " : "";
      set_caption(control->second, to_display(prefix + text));
    }
  }
}

void set_captions(const QWidget* window, std::string_view section, std::initializer_list<CaptionRow> rows) {
  set_captions(window, section, std::span<const CaptionRow>(rows.begin(), rows.size()));
}

void set_controls_visible(const QWidget* window, std::initializer_list<int> ids, bool visible) {
  for (const int id : ids)
    if (QWidget* control = find_control(window, id)) control->setVisible(visible);
}

}  // namespace tunewright
