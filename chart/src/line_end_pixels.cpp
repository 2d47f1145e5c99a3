/*
 * Saves and restores the device pixels around a line's last vertex on a raster QImage whose only
 * transform is a whole-number pixel ratio. save copies the square around the vertex, cut to the
 * clip and the image. ends_at checks that a later drawing goes on from that vertex on the same
 * image buffer. put_back copies the saved rows straight into the image and returns the logical
 * area they cover.
 */
#include "line_end_pixels.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace movaris::chart {

QImage* scaled_image_target(QPainter& painter) {
  if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
      painter.device()->devType() != QInternal::Image) {
    return nullptr;
  }
  auto* image = static_cast<QImage*>(painter.device());
  const qreal ratio = image->devicePixelRatio();
  // A ratio of 2 with a painter scale of 2 passes, while 1.5 or any other transform gives null.
  // Depth 32 lets put_back copy four bytes per pixel, and a shared image would detach on its first
  // write.
  if (ratio < 1 || ratio != std::floor(ratio) || painter.deviceTransform() != QTransform::fromScale(ratio, ratio) ||
      image->depth() != 32 || !image->isDetached()) {
    return nullptr;
  }
  return image;
}

void LineEndPixels::save(const QImage& image, QPoint at, int reach, const QRect& clip) {
  ratio_ = static_cast<int>(image.devicePixelRatio());
  // For example, at (10,10) with reach 3 the logical square runs from 7,7 to 13,13 before the clip
  // cuts it.
  area_ = QRect(at - QPoint(reach, reach), at + QPoint(reach, reach)) & clip;
  const QRect pixels = QRect(area_.topLeft() * ratio_, area_.size() * ratio_) & image.rect();
  if (pixels.isEmpty()) {
    forget();
    return;
  }
  // This maps back to logical pixels after the cut to the image. With ratio 2, device columns 14
  // to 27 give logical 7 to 13.
  area_ = QRect(pixels.topLeft() / ratio_, pixels.size() / ratio_);
  saved_ = image.copy(QRect(area_.topLeft() * ratio_, area_.size() * ratio_));
  // The buffer address, size and ratio identify the image, so ends_at rejects a reallocated or
  // resized one.
  bits_ = image.constBits();
  size_ = image.size();
  at_ = at;
}

bool LineEndPixels::ends_at(const QImage& image, QPoint from) const {
  return !saved_.isNull() && from == at_ && image.constBits() == bits_ && image.size() == size_ &&
         static_cast<int>(image.devicePixelRatio()) == ratio_;
}

QRect LineEndPixels::put_back(QImage& image) const {
  const QPoint corner = area_.topLeft() * ratio_;
  const auto bytes = static_cast<std::size_t>(saved_.width()) * 4;
  for (int y = 0; y < saved_.height(); ++y) {
    // Rows are copied without bounds checks, four bytes per pixel, so this belongs only after
    // ends_at held for this image.
    std::memcpy(image.scanLine(corner.y() + y) + static_cast<std::size_t>(corner.x()) * 4, saved_.constScanLine(y),
                bytes);
  }
  return area_;
}

}  // namespace movaris::chart
