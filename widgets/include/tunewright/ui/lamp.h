// The status lamps of the tool windows: a small round light of one colour,
// shown as a label's pixmap. User-interface thread only.
#pragma once

#include <QColor>
#include <QPixmap>

class QLabel;

namespace tunewright {

QPixmap lamp_pixmap(const QColor& colour);
// Sets the label's pixmap unless it already shows that one.
void show_lamp(QLabel* lamp, const QPixmap& pixmap);

}  // namespace tunewright
