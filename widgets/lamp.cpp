/*
 * Draws round lamp pixmaps and puts them on labels: a Lamp builds its grey off look and its lit
 * look once, and show gives a label one of them.
 */
#include "tunewright/widgets/lamp.h"

#include <QLabel>
#include <QPainter>

namespace tunewright {

namespace {

const QColor kLampOff(150, 150, 150);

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

}  // namespace

Lamp::Lamp(const QColor& lit) : off_(lamp_pixmap(kLampOff)), lit_(lamp_pixmap(lit)) {}

void Lamp::show(QLabel* label, bool lit) const {
  const QPixmap& pixmap = look(lit);
  // The same cache key means the label already shows this pixmap, so it is not set again.
  if (label->pixmap().cacheKey() != pixmap.cacheKey()) label->setPixmap(pixmap);
}

}  // namespace tunewright
