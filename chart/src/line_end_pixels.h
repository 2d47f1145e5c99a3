// The pixels around the last vertex of a line that the painter drew, as
// they were before the line was drawn there. The painter ends a line with
// a cap that one drawing of a longer line would not paint, and cannot take
// it back: points appended later put these pixels back and draw the line
// around that vertex again from its points.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace movaris::chart {

// The painter's image where its only transform is the image's whole-number
// pixel ratio; else null.
QImage* scaled_image_target(QPainter& painter);

class LineEndPixels {
 public:
  // Notes the pixels within `reach` logical pixels of `at` that lie in
  // `clip` (logical, as the painter's clip).
  void save(const QImage& image, QPoint at, int reach, const QRect& clip);
  // Whether a drawing on `image` that goes on from `from` can put them back.
  bool ends_at(const QImage& image, QPoint from) const;
  // Puts the pixels back; the logical area they cover.
  QRect put_back(QImage& image) const;
  void forget() { saved_ = QImage(); }

 private:
  const uchar* bits_ = nullptr;
  QSize size_;
  int ratio_ = 1;
  QPoint at_;
  QRect area_;
  QImage saved_;
};

}  // namespace movaris::chart
