// Texts between the program's strings (UTF-8, Windows line breaks "\r\n" as
// Language.ini gives them) and Qt widgets, which break lines
// at "\n" alone.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tunewright {

// "\r\n" and a lone "\r" become "\n".
QString to_display(std::string_view text);
// One line for a single-line edit: line breaks dropped.
QString to_single_line(std::string_view text);
std::string to_utf8(const QString& text);

}  // namespace tunewright
