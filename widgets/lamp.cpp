#include "tunewright/ui/lamp.h"

#include <QLabel>
#include <QPainter>

namespace tunewright {

QPixmap lamp_pixmap(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour.darker(160), 1));
  painter.setBrush(colour);
  painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return pixmap;
}

void show_lamp(QLabel* lamp, const QPixmap& pixmap) {
  if (lamp->pixmap().cacheKey() != pixmap.cacheKey()) lamp->setPixmap(pixmap);
}

}  // namespace tunewright
