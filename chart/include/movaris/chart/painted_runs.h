// The pixels a drawing paints onto an image, kept as one bit per pixel of
// the clip: the same drawing again writes them in its colour without the
// raster engine, and what is kept is bounded by the clip's pixels however
// much the drawing strokes. Drawn onto a blank image of the same size and
// format with the same pen in white, so the raster engine decides every
// pixel; valid for an opaque pen without antialiasing on a painter with no
// transform, clip or blending of its own (plain_image_target), on a 32-bit
// image. Used on the UI thread.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace movaris::chart {

class PaintedRuns {
 public:
  // What `draw` paints with a painter whose pen is `pen`, clipped to
  // `clip`, onto an image of the size and format of `like`; `draw` is
  // given the image under the painter too.
  static PaintedRuns of_drawing(const QImage& like, const QRect& clip, QPen pen,
                                const std::function<void(QPainter&, QImage&)>& draw);
  // Writes the pixels onto an image of that size and format.
  void write(QImage& image, QRgb colour) const;
  // How many pixels are painted.
  std::size_t count() const;

 private:
  // The clip's part of the image; a row of it takes words_per_row_ words.
  QRect area_;
  int words_per_row_ = 0;
  std::vector<std::uint64_t> bits_;
};

}  // namespace movaris::chart
