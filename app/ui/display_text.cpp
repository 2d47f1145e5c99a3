/*
 * Converts between the core's UTF-8 std::string texts, which may use CR LF or lone CR breaks, and
 * Qt's QString, and sets a caption on whichever widget kind takes one.
 */
#include "tunewright/ui/display_text.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace tunewright {

// CR LF is replaced before lone CR, so "a\r\nb" gets one break, not two.
QString to_display(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// Breaks are removed rather than turned into spaces, so "a\r\nb" becomes "ab".
QString to_single_line(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.remove(QLatin1Char('\r'));
  shown.remove(QLatin1Char('\n'));
  return shown;
}

std::string to_utf8(const QString& text) { return text.toStdString(); }

void set_caption(QWidget* control, const QString& text) {
  // Widgets other than group boxes, buttons and labels are left unchanged.
  if (auto* group = qobject_cast<QGroupBox*>(control))
    group->setTitle(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(text);
}

}  // namespace tunewright
