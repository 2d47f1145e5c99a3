// The status lamps of the windows: a small round light, grey when off and
// in its own colour when lit, shown as a label's pixmap. User-interface
// thread only.
#pragma once

#include <QColor>
#include <QPixmap>

class QLabel;

namespace tunewright {

class Lamp {
 public:
  explicit Lamp(const QColor& lit);

  const QPixmap& look(bool lit) const { return lit ? lit_ : off_; }
  // Sets the label's pixmap unless it already shows that look.
  void show(QLabel* label, bool lit) const;

 private:
  QPixmap off_;
  QPixmap lit_;
};

}  // namespace tunewright
