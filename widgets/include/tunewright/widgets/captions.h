// Captions and visibility of a window's controls by their template numbers.
//
// A caption table names, per Language.ini key, the controls that show the
// text; a control may get its axis letter in front ("X " ..):
//
//   set_captions(this, "Demo", {{"Homing start", {1190, 1191}},
//                               {"Jog speed", {1295, 1296, 1297, 1298}, "XYZU"},
//                               {"Clear", 1081}});
//
// User-interface thread only.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

class QWidget;

namespace tunewright {

struct CaptionRow {
  CaptionRow(const char* text_key, int id) : key(text_key), ids{id} {}
  CaptionRow(const char* text_key, std::initializer_list<int> control_ids, std::string_view letters = {})
      : key(text_key), ids(control_ids), axis_letters(letters) {}

  const char* key;
  std::vector<int> ids;
  // The i-th control's caption starts with the i-th letter and a blank.
  std::string_view axis_letters;
};

// Each row's text from the section onto its controls (group box titles,
// button and label texts).
void set_captions(const QWidget* window, std::string_view section, std::span<const CaptionRow> rows);
void set_captions(const QWidget* window, std::string_view section, std::initializer_list<CaptionRow> rows);

void set_controls_visible(const QWidget* window, std::initializer_list<int> ids, bool visible);

}  // namespace tunewright
