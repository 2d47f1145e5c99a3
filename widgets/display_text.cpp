/*
 * Converts UTF-8 text to QString for display, either with its line ends normalised or with all
 * line breaks removed.
 */
#include "tunewright/widgets/display_text.h"

namespace tunewright {

QString to_display(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // CRLF pairs go first so that each becomes a single newline; lone CRs follow. For example,
  // "a\r\nb\rc" becomes "a\nb\nc".
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

QString to_single_line(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Breaks vanish with no space left in their place, so "a\r\nb" becomes "ab".
  shown.remove(QLatin1Char('\r'));
  shown.remove(QLatin1Char('\n'));
  return shown;
}

std::string to_utf8(const QString& text) { return text.toStdString(); }

}  // namespace tunewright
