#include "movaris/chart/painted_runs.h"

#include <algorithm>

namespace movaris::chart {

PaintedRuns PaintedRuns::of_drawing(const QImage& like, const QRect& clip, QPen pen,
                                    const std::function<void(QPainter&)>& draw) {
  constexpr QRgb kBlank = 0xFF000000;
  constexpr QRgb kPainted = 0xFFFFFFFF;
  PaintedRuns painted;
  const QRect area = clip & like.rect();
  if (area.isEmpty()) return painted;
  QImage blank(like.size(), like.format());
  blank.fill(kBlank);
  {
    QPainter painter(&blank);
    painter.setClipRect(clip);
    pen.setColor(QColor::fromRgba(kPainted));
    painter.setPen(pen);
    draw(painter);
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(blank.constScanLine(y));
    for (int x = area.left(); x <= area.right();) {
      if (row[x] != kPainted) {
        ++x;
        continue;
      }
      const int start = x;
      while (x <= area.right() && row[x] == kPainted) ++x;
      painted.runs_.push_back({y, start, x - start});
    }
  }
  return painted;
}

void PaintedRuns::write(QImage& image, QRgb colour) const {
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for (const Run& run : runs_) {
    QRgb* pixel = reinterpret_cast<QRgb*>(bits + run.y * stride) + run.x;
    std::fill(pixel, pixel + run.length, colour);
  }
}

}  // namespace movaris::chart
